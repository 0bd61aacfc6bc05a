// The export's frames drawn by each back end: a shipped slide template showing a photo, the
// golden bokeh particle object with its title over it and the tint of its overlay, drawn by
// the projector camera into its render texture as an export draws them, frame after frame on
// the fixed clock, once with GL and once with the CPU compositor. The frames the recorder
// would be handed match within the goldens' tolerance (but for a few pixels where particles
// overlap), and the CPU compositor draws them without GL.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/asset_database.h"
#include "engine/content/content_source.h"
#include "engine/content/template.h"
#include "engine/core/random.h"
#include "engine/core/stage.h"
#include "engine/render/camera.h"
#include "engine/render/cpu_compositor.h"
#include "engine/render/pixel_readback.h"
#include "engine/render/render_system.h"
#include "engine/render/render_texture.h"
#include "engine/render/sprite.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "src/export/export_controller.h"
#include "src/shared/utility.h"
#include "src/slideshow/particle_effect_data.h"
#include "src/slideshow/slide_images.h"

namespace {

namespace fs = std::filesystem;

constexpr double kFrameTime = 1.0 / 30.0;
constexpr int kLayer = 8;
constexpr int kWidth = 180, kHeight = 320;  // a portrait export at a quarter of 720×1280
constexpr int kTolerance = 3;               // the goldens' own
// Where several particles overlap, each blend rounds to 8 bits in its own way on each back
// end: a few pixels of a frame (under 30 of 57,600 here) come out 4 or 5 apart.
constexpr int kOverlapTolerance = 6;
constexpr double kOverlapShare = 0.001;

class SetRenderer {
  public:
    explicit SetRenderer(const char* value) {
        if (const char* before = std::getenv("PULSEREEL_RENDERER")) before_ = before;
        ::setenv("PULSEREEL_RENDERER", value, 1);
    }
    ~SetRenderer() {
        if (before_)
            ::setenv("PULSEREEL_RENDERER", before_->c_str(), 1);
        else
            ::unsetenv("PULSEREEL_RENDERER");
    }

  private:
    std::optional<std::string> before_;
};

// A photo-like picture bigger than the frame, so that it is drawn shrunk through its mip
// levels as the photo loader's pictures are: smooth colour fields with fine stripes.
std::shared_ptr<stage::Texture> Photo() {
    const int w = 540, h = 720;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * w + x) * 4;
            p[0] = static_cast<std::uint8_t>(60 + 150 * x / w);
            p[1] = static_cast<std::uint8_t>(40 + 120 * y / h + ((x / 3 + y / 5) % 2) * 30);
            p[2] = static_cast<std::uint8_t>(200 - 120 * (x + y) / (w + h));
            p[3] = 255;
        }
    stage::TextureOptions options;
    options.filter = stage::FilterMode::Trilinear;
    options.mipmaps = stage::MipmapMode::Build;
    return stage::Texture::FromPixels({w, h, pixels.data(), 0}, stage::ColorSpace::Srgb, options,
                                      "photo");
}

struct Rendered {
    std::vector<stage::Picture> frames;
    std::uint64_t batchesToGl = 0, quadsOnCpu = 0, writeBacks = 0;
};

// `slide` and the particle object drawn by the back end `renderer`; every third frame of
// `frames` read back from the projector's render texture.
Rendered Export(const char* renderer, const std::string& slide, int frames) {
    SetRenderer set(renderer);
    // The same particles both times: auto-seeded systems take their seeds from here.
    stage::Random::InitState(2026);
    stage::Engine engine(std::make_unique<stage::FixedClock>(kFrameTime), stage::EngineOptions{1});
    stage::AssetDatabase database(std::make_shared<stage::DirectorySource>(
        (fs::path(PULSEREEL_SOURCE_DIR) / "content").string()));
    auto& render = engine.Service<stage::RenderSystem>();
    render.StartHeadless(16, 16);
    auto& record = stage::GameObject::Create("Export").AddComponent<ExportController>();
    record.currentCanvasMode = CanvasMode::P;

    auto target = stage::RenderTexture::Create(kWidth, kHeight, stage::DepthBuffer::Depth16,
                                               "Projector target");
    auto& cameraObject = stage::GameObject::Create("Projector Camera");
    cameraObject.transform().SetLocalPosition({0, 0, -10});
    auto& camera = cameraObject.AddComponent<stage::Camera>();
    camera.SetTargetTexture(target);
    camera.backgroundColor = stage::Color(0, 0, 0, 1);
    camera.cullingMask = 1 << kLayer;
    auto& composition = stage::GameObject::Create("Composition", stage::TransformKind::Rect);
    composition.SetLayer(kLayer);
    auto& canvas = composition.AddComponent<stage::Canvas>();
    canvas.renderMode = stage::CanvasRenderMode::ScreenCamera;
    canvas.worldCamera = camera;
    canvas.scaleMode = stage::CanvasScaleMode::ScaleWithScreenSize;
    canvas.referenceResolution = {1080, 1920};
    canvas.matchWidthOrHeight = 0.5f;
    auto parentOf = [&](const char* name) -> stage::GameObject& {
        auto& parent = stage::GameObject::Create(name, composition, stage::TransformKind::Rect);
        parent.SetLayer(kLayer);
        parent.rectTransform()->SetAnchorMin({0, 0});
        parent.rectTransform()->SetAnchorMax({1, 1});
        parent.rectTransform()->SetSizeDelta({0, 0});
        return parent;
    };

    auto slideTemplate = database.Load<stage::Template>(slide);
    stage::GameObject& slideObject = slideTemplate->Instantiate(&parentOf("Slides"));
    Utility::SetDefaultSettingToGo(*slideObject.rectTransform());
    auto* images = slideObject.GetComponent<SlideImages>();
    if (!images) throw std::runtime_error(slide + ": the slide's root has no SlideImages");
    auto photo = Photo();
    auto sprite = stage::Sprite::FromTexture(photo);
    for (auto& image : images->ImageList)
        if (stage::Image* shown = image.Get()) shown->SetSprite(sprite);

    auto particles = database.Load<stage::Template>("templates/particles/golden_bokeh.json");
    stage::GameObject& particleObject = particles->Instantiate(&parentOf("Particles"));
    Utility::SetDefaultSettingToGo(*particleObject.rectTransform());
    if (!particleObject.GetComponent<ParticleEffectData>())
        throw std::runtime_error("golden_bokeh: the root has no ParticleEffectData");

    Rendered run;
    for (int k = 1; k <= frames; ++k) {
        engine.Step(kFrameTime);
        if (k % 3 == 0) run.frames.push_back(stage::ReadPixels(target->target()));
    }
    if (stage::CpuCompositor* compositor = render.device().compositor()) {
        run.batchesToGl = compositor->batchesToGl();
        run.quadsOnCpu = compositor->quadsDrawn();
        run.writeBacks = compositor->writeBacks();
    }
    return run;
}

TEST(ExportBackends, EveryFrameMatchesBetweenGlAndTheCpuCompositor) {
    for (const char* slide :
         {"templates/transitions/zoom_punch.json", "templates/transitions/grey_flash.json"}) {
        SCOPED_TRACE(slide);
        const Rendered gl = Export("gl", slide, 36);
        const Rendered cpu = Export("cpu", slide, 36);
        ASSERT_EQ(gl.frames.size(), cpu.frames.size());
        EXPECT_GT(cpu.quadsOnCpu, 0u);
        EXPECT_EQ(cpu.batchesToGl, 0u) << "an export frame fell back to GL";
        // Only the frames read back here crossed to GL; the others stayed with the compositor.
        EXPECT_EQ(cpu.writeBacks, cpu.frames.size());
        for (std::size_t f = 0; f < gl.frames.size(); ++f) {
            const auto& a = gl.frames[f].pixels;
            const auto& b = cpu.frames[f].pixels;
            ASSERT_EQ(a.size(), b.size());
            int worst = 0, over = 0;
            for (std::size_t i = 0; i < a.size(); i += 4) {
                int pixel = 0;
                for (int c = 0; c < 3; ++c) pixel = std::max(pixel, std::abs(a[i + c] - b[i + c]));
                worst = std::max(worst, pixel);
                if (pixel > kTolerance) ++over;
            }
            EXPECT_LE(worst, kOverlapTolerance) << "frame " << (f + 1) * 3;
            EXPECT_LE(over, static_cast<int>(kOverlapShare * kWidth * kHeight))
                << "frame " << (f + 1) * 3 << ": " << over << " pixels differ by more than "
                << kTolerance << " (worst " << worst << ")";
        }
    }
}

}  // namespace
