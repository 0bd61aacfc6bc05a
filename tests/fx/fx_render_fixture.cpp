/*
 * Renders effects without a window and checks the pictures. StartScreen sets up the headless
 * target and the camera and has to run before Frame, which steps the engine once and reads the
 * pixels back. ExpectGolden compares such a picture with a stored PNG, or rewrites the PNG when
 * the environment asks for it.
 */
#include "fx_render_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/render/png_file.h"

namespace stage::testing {

void FxRenderTest::StartScreen(int width, int height, float viewHeight) {
    engine.Service<RenderSystem>().StartHeadless(width, height);
    camera = &GameObject::Create("camera").AddComponent<Camera>();
    // The camera takes half the height: a view 10 units tall gives 5.
    camera->orthographicSize = viewHeight / 2;
    camera->backgroundColor = Color::black();
}

PixelLevel FxRenderTest::Frame() {
    engine.Step(kFrame);
    return ReadPixels(engine.Service<RenderSystem>().screenTarget());
}

std::shared_ptr<Texture> FxRenderTest::WhiteTexture() {
    std::vector<std::uint8_t> pixels(4 * 4 * 4, 255);
    return Texture::FromPixels({4, 4, pixels.data(), 0}, ColorSpace::Srgb);
}

Rgba PixelAt(const PixelLevel& image, int x, int y) {
    // Rows follow one another at four bytes a pixel: at width 180, pixel (2, 1) starts at byte
    // 728. There is no range check, so x and y must lie inside the picture.
    const std::uint8_t* p = image.pixels.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

void ExpectGolden(const PixelLevel& image, const std::string& name, int tolerance) {
    namespace fs = std::filesystem;
    fs::path golden = fs::path(PULSEREEL_SOURCE_DIR) / "tests/fx/golden" / (name + ".png");
    const char* update = std::getenv("PULSEREEL_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        fs::create_directories(golden.parent_path());
        WritePngRgba(image, golden.string());
        std::printf("golden %s written\n", golden.c_str());
        return;
    }
    if (!fs::exists(golden)) {
        ADD_FAILURE() << "golden image " << golden << " is missing; run with PULSEREEL_UPDATE_GOLDEN=1 to create it";
        return;
    }
    PixelLevel expected = ReadPngRgba(golden.string());
    // Called only on a mismatch, so passing runs write no picture; it returns the path for the
    // message.
    auto writeActual = [&] {
        fs::path out = fs::path(PULSEREEL_BINARY_DIR) / "golden-failures" / ("fx-" + name + ".png");
        fs::create_directories(out.parent_path());
        WritePngRgba(image, out.string());
        return out;
    };
    // Sizes must match before the loop below, which uses one index for both pictures.
    if (expected.width != image.width || expected.height != image.height) {
        ADD_FAILURE() << "golden " << name << " has another size (picture written to " << writeActual() << ")";
        return;
    }
    std::size_t bad = 0;
    int worst = 0;
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        int d = std::abs(static_cast<int>(image.pixels[i]) - static_cast<int>(expected.pixels[i]));
        worst = std::max(worst, d);
        // A difference equal to the tolerance passes. Channels are counted, not pixels, so one
        // wrong pixel can add up to four.
        if (d > tolerance) ++bad;
    }
    if (bad > 0)
        ADD_FAILURE() << "golden " << name << ": " << bad << " channel values differ by more than " << tolerance
                      << " (largest " << worst << "); the picture is in " << writeActual();
}

}  // namespace stage::testing
