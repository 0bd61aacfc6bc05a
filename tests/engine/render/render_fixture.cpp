/*
 * Builds small UI scenes and procedural textures, renders a frame headlessly and checks the pixels
 * against stored PNG files. A test starts the screen, adds a canvas and rects, then asks for a
 * frame; the resulting picture goes to the single-pixel reader or to the golden comparison. The
 * texture builders fill RGBA bytes from the top row down and share one local helper that wraps
 * them as sRGB textures. Golden checks report through GoogleTest's non-fatal failures, so a test
 * carries on after a mismatch.
 */
#include "tests/engine/render/render_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/picture/png_codec.h"
#include "engine/ui/canvas.h"

namespace stage::testing {

void RenderTest::StartScreen(int width, int height) {
    render().StartHeadless(width, height);
}

GameObject& RenderTest::MakeCanvas(const std::string& name) {
    auto& object = GameObject::Create(name, TransformKind::Rect);
    object.AddComponent<Canvas>();
    return object;
}

GameObject& RenderTest::MakeRect(GameObject& parent, const std::string& name, Rect area) {
    auto& object = GameObject::Create(name, parent, TransformKind::Rect);
    auto* rt = object.rectTransform();
    // With both anchors and the pivot on the parent's corner, the anchored position is the rect's
    // own corner and the size delta is its full size: Rect(40, 40, 11, 11) covers 40 to 51 on both
    // axes.
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({0, 0});
    rt->SetPivot({0, 0});
    rt->SetAnchoredPosition(area.min());
    rt->SetSizeDelta(area.size());
    return object;
}

Picture RenderTest::Frame() {
    // The step equals the interval of the fixture's fixed clock. The screen is read after it, so
    // the picture holds what this step drew.
    engine.Step(1.0 / 30.0);
    return ReadPixels(render().screenTarget());
}

namespace {

std::shared_ptr<Texture> Make(int w, int h, const std::vector<std::uint8_t>& pixels,
                              FilterMode filter) {
    TextureOptions options;
    options.filter = filter;
    return Texture::FromPixels({w, h, pixels.data(), 0}, ColorSpace::Srgb, options);
}

}  // namespace

std::shared_ptr<Texture> RenderTest::QuadrantTexture(FilterMode filter) {
    std::vector<std::uint8_t> p(8 * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            std::uint8_t* o = p.data() + (y * 8 + x) * 4;
            bool top = y < 4, left = x < 4;
            std::uint8_t r = 0, g = 0, b = 0;
            if (top && left)
                r = 255;
            else if (top)
                g = 255;
            else if (left)
                b = 255;
            else
                r = g = b = 255;
            o[0] = r, o[1] = g, o[2] = b, o[3] = 255;
        }
    return Make(8, 8, p, filter);
}

std::shared_ptr<Texture> RenderTest::RampTexture(int w, int h) {
    std::vector<std::uint8_t> p(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* o = p.data() + (static_cast<std::size_t>(y) * w + x) * 4;
            // The divisor is at least 1, so a one-pixel-wide ramp doesn't divide by zero. A width
            // of 3 gives 0, 127, 255.
            o[0] = static_cast<std::uint8_t>(255 * x / std::max(1, w - 1));
            // Row 0 is the top, so the row is flipped to make green rise upwards: a height of 3
            // gives 255, 127, 0 going down.
            o[1] = static_cast<std::uint8_t>(255 * (h - 1 - y) / std::max(1, h - 1));
            o[2] = 128;
            o[3] = 255;
        }
    return Make(w, h, p, FilterMode::Bilinear);
}

std::shared_ptr<Texture> RenderTest::DiscTexture(int size) {
    std::vector<std::uint8_t> p(static_cast<std::size_t>(size) * size * 4);
    float c = size / 2.0f, radius = size / 2.0f - 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            std::uint8_t* o = p.data() + (static_cast<std::size_t>(y) * size + x) * 4;
            // Distance is measured from the pixel's centre. For size 8 the radius is 3.5, so pixel
            // (0, 3) at about 3.54 is outside and (1, 3) at about 2.55 is inside.
            float d = std::hypot(x + 0.5f - c, y + 0.5f - c);
            // Transparent pixels stay white too, so bilinear filtering across the edge blends
            // alpha without darkening the colour.
            o[0] = o[1] = o[2] = 255;
            o[3] = d <= radius ? 255 : 0;
        }
    return Make(size, size, p, FilterMode::Bilinear);
}

// The coordinates must lie inside the picture, as they go straight into the byte offset.
Rgba PixelAt(const Picture& image, int x, int y) {
    const std::uint8_t* p =
        image.pixels.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

void ExpectGolden(const Picture& image, const std::string& name, int tolerance) {
    ExpectGoldenIn("engine/render", image, name, tolerance);
}

void ExpectGoldenIn(const std::string& module, const Picture& image, const std::string& name,
                    int tolerance) {
    namespace fs = std::filesystem;
    fs::path golden =
        fs::path(PULSEREEL_SOURCE_DIR) / "tests" / module / "golden" / (name + ".png");
    const char* update = std::getenv("PULSEREEL_UPDATE_GOLDEN");
    // Only the exact value "1" rewrites goldens. That path returns without comparing, so such a
    // run says nothing about whether the picture was right.
    if (update && std::string(update) == "1") {
        fs::create_directories(golden.parent_path());
        WritePngFile(image, golden.string());
        std::printf("golden %s written\n", golden.c_str());
        return;
    }
    if (!fs::exists(golden)) {
        ADD_FAILURE() << "golden image " << golden
                      << " is missing; run with PULSEREEL_UPDATE_GOLDEN=1 to create it";
        return;
    }
    Picture expected = ReadPngFile(golden.string());
    // Called only while a failure message is being built, and returns the path so that it can be
    // streamed into it. A module such as "engine/render" contains a slash, so its first part
    // becomes a subfolder, which has to be created first.
    auto writeActual = [&] {
        fs::path out =
            fs::path(PULSEREEL_BINARY_DIR) / "golden-failures" / (module + "-" + name + ".png");
        fs::create_directories(out.parent_path());
        WritePngFile(image, out.string());
        return out;
    };
    // Sizes must match before the loop below, which uses one index for both pixel buffers.
    if (expected.width != image.width || expected.height != image.height) {
        ADD_FAILURE() << "golden " << name << " is " << expected.width << "×" << expected.height
                      << ", the picture is " << image.width << "×" << image.height
                      << " (written to " << writeActual() << ")";
        return;
    }
    std::size_t bad = 0;
    int worst = 0;
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        int d = std::abs(static_cast<int>(image.pixels[i]) - static_cast<int>(expected.pixels[i]));
        worst = std::max(worst, d);
        // This counts channels, not pixels: one pixel can add up to four. With a tolerance of 3, a
        // difference of 3 passes and 4 counts.
        if (d > tolerance) ++bad;
    }
    if (bad > 0)
        ADD_FAILURE() << "golden " << name << ": " << bad << " channel values differ by more than "
                      << tolerance << " (largest difference " << worst << "); the picture is in "
                      << writeActual();
}

}  // namespace stage::testing
