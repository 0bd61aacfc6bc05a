// `pulsereel particle-thumbnail TEMPLATE PHOTO OUT.png`: renders a particle object headless
// over a photo, as the composition shows it, and saves one frame. The particle catalogue's
// thumbnails are made with it; content makers use it to look at a particle object in every
// canvas shape, with any title, and on a beat.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/asset_database.h"
#include "engine/content/template.h"
#include "engine/core/stage.h"
#include "engine/render/camera.h"
#include "engine/render/pixel_readback.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "player/commands.h"
#include "player/content_folder.h"
#include "player/decimal_number.h"
#include "player/scene_runner.h"
#include "player/thumbnail_support.h"
#include "src/export/export_controller.h"
#include "src/shared/utility.h"

namespace {

// The engine's clock advances by this much each frame whatever the real time spent, so a slow
// machine reaches the same moment of the animation.
constexpr double kFrameTime = pulsereel::kThumbnailFrameTime;
// The layer the composition and its particle objects are drawn on by the projector camera.
constexpr int kCompositionLayer = 8;

// The values as the parser leaves them; the defaults here stand for flags that were not given. An
// empty size means a quarter of the canvas, and shape and size stay text until the run checks
// them.
struct ParticleThumbnailOptions {
    std::string templatePath;
    std::string photo;
    std::string output;
    std::string shape = "P";
    std::string size;
    std::string text;
    double at = 2.0;
    std::vector<double> beats;
    std::string content;
};

struct Shape {
    CanvasMode mode;
    // Layout units, not the pixels of the saved picture: those come from --size or from a quarter
    // of these.
    int width, height;  // the composition's reference size
};

// Throws for any other name, lower case included; the run reports that as a usage error.
Shape ShapeOf(const std::string& name) {
    if (name == "P") return {CanvasMode::P, 1080, 1920};
    if (name == "S") return {CanvasMode::S, 1080, 1080};
    if (name == "L") return {CanvasMode::L, 1920, 1080};
    throw std::runtime_error("--shape takes P, S or L, not '" + name + "'");
}

// Makes a child that fills its parent: anchors at opposite corners with no size of its own follow
// the parent's rectangle at any size. The layer is set on each object because the camera's mask
// draws this one layer only.
stage::GameObject& Stretched(const std::string& name, stage::GameObject& parent) {
    auto& object = stage::GameObject::Create(name, parent, stage::TransformKind::Rect);
    object.SetLayer(kCompositionLayer);
    object.rectTransform()->SetAnchorMin({0, 0});
    object.rectTransform()->SetAnchorMax({1, 1});
    object.rectTransform()->SetSizeDelta({0, 0});
    return object;
}

// Returns 2 when the shape, the size or the content folder is refused, 1 when loading, rendering
// or saving fails, and 0 once the picture is saved. The shape and size are settled before the
// engine is made, so a mistyped flag costs no start-up.
int RunParticleThumbnail(const ParticleThumbnailOptions& options) {
    Shape shape{};
    int width = 0, height = 0;
    try {
        shape = ShapeOf(options.shape);
        if (options.size.empty()) {
            // P gives 270x480, S 270x270 and L 480x270.
            width = shape.width / 4, height = shape.height / 4;
        } else {
            pulsereel::ParseSize(options.size, width, height);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "particle-thumbnail: %s\n", e.what());
        return 2;
    }
    // Declared outside the try blocks below, since the content folder is set on it in one and the
    // scene is built on it in the next.
    stage::Engine engine(std::make_unique<stage::FixedClock>(kFrameTime));
    try {
        pulsereel::UseContentFolder(options.content, engine);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "particle-thumbnail: %s\n", e.what());
        return 2;
    }
    try {
        engine.Service<stage::RenderSystem>().StartHeadless(width, height);
        // The shape and the title are set before the template is instantiated, so that objects
        // reading them as they start find them in place.
        auto& record = stage::GameObject::Create("Export").AddComponent<ExportController>();
        record.currentCanvasMode = shape.mode;
        record.inputedText = options.text;
        auto particleTemplate =
            stage::AssetDatabase::Main().Load<stage::Template>(options.templatePath);
        std::shared_ptr<stage::Sprite> photo = Utility::LoadSprite(options.photo);
        // A null photo becomes an exception here, so it ends in the same message and exit code as
        // the other failures of this block.
        if (!photo) throw std::runtime_error("cannot load the photo " + options.photo);

        // The projector's camera and the composition canvas it draws, at the shape's size.
        auto& cameraObject = stage::GameObject::Create("Projector Camera");
        cameraObject.transform().SetLocalPosition({0, 0, -10});
        auto& camera = cameraObject.AddComponent<stage::Camera>();
        camera.backgroundColor = stage::Color::FromRgba32(0x121218FF);
        // The mask has one bit per layer: layer 8 is 1 << 8, or 256. An object left on another
        // layer would be missing from the picture.
        camera.cullingMask = 1 << kCompositionLayer;
        auto& canvasObject = stage::GameObject::Create("Composition", stage::TransformKind::Rect);
        canvasObject.SetLayer(kCompositionLayer);
        auto& canvas = canvasObject.AddComponent<stage::Canvas>();
        canvas.renderMode = stage::CanvasRenderMode::ScreenCamera;
        canvas.worldCamera = camera;
        canvas.scaleMode = stage::CanvasScaleMode::ScaleWithScreenSize;
        // The layout is made at full canvas size and scaled to the picture. At the default 270x480
        // for P, width and height both scale by 0.25, so the match value changes nothing; it
        // matters when --size has other proportions than the shape.
        canvas.referenceResolution = {static_cast<float>(shape.width),
                                      static_cast<float>(shape.height)};
        canvas.matchWidthOrHeight = 0.5f;
        // The photo and the particle's parent are siblings that both fill the canvas, so the
        // particle is fitted to the same area as the photo.
        auto& slide = Stretched("Slide", canvasObject).AddComponent<stage::Image>();
        slide.SetSprite(photo);
        slide.aspectMode = stage::ImageAspectMode::Cover;
        stage::GameObject& parentOfParticle = Stretched("Particle Parent", canvasObject);

        // Placed as the particle catalogue places it: made under its parent and fitted to it.
        stage::GameObject& particle = particleTemplate->Instantiate(&parentOfParticle);
        // A template whose root has no rect transform has nothing to fit and keeps its own
        // placement.
        if (stage::RectTransform* rect = particle.rectTransform())
            Utility::SetDefaultSettingToGo(*rect);

        // The engine has to be stepped to the asked moment before the read-back, as the screen
        // target holds what was last drawn.
        pulsereel::StepWithKicks(engine, options.at, options.beats);
        stage::SavePng(engine.Service<stage::RenderSystem>().screenTarget(), options.output);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "particle-thumbnail: %s\n", e.what());
        return 1;
    }
    std::printf("%s (%s) over %s at %.2f s -> %s %dx%d\n", options.templatePath.c_str(),
                options.shape.c_str(), options.photo.c_str(), options.at, options.output.c_str(),
                width, height);
    return 0;
}

// Built during static initialisation, so the command is registered without a call from elsewhere.
// The function adds the flags and returns the run to be made after parsing.
pulsereel::CommandRegistration registration{[](CLI::App& app) -> pulsereel::CommandRun {
    auto* sub = app.add_subcommand(
        "particle-thumbnail", "Render a particle object over a photo and save one frame as PNG");
    // Shared because the options outlive this function: the parser writes into the fields later,
    // and the returned function then reads them.
    auto options = std::make_shared<ParticleThumbnailOptions>();
    sub->add_option("TEMPLATE", options->templatePath,
                    "The template's content path (templates/particles/snowfall.json)")
        ->required();
    sub->add_option("PHOTO", options->photo, "A JPEG or PNG file shown under it")->required();
    sub->add_option("OUT", options->output, "The PNG file to write")->required();
    sub->add_option("--shape", options->shape, "The canvas shape: P, S or L (default P)");
    // Kept as text here; the run splits it into width and height, so a bad size is reported there
    // and not by the parser.
    sub->add_option("--size", options->size,
                    "The picture's size, WIDTHxHEIGHT (default a quarter of the canvas)");
    sub->add_option("--text", options->text, "The user's title (default the template's)");
    sub->add_option("--at", options->at, "Seconds after it is placed (default 2)")
        ->transform(pulsereel::DecimalNumber)
        ->check(CLI::NonNegativeNumber);
    // Being a list, it takes several values, each counted from the placing as --at is.
    sub->add_option("--beat", options->beats, "Seconds after placing at which a kick hits")
        ->transform(pulsereel::DecimalNumber)
        ->check(CLI::NonNegativeNumber);
    sub->add_option("--content", options->content, "The content folder");
    // Captures the pointer by value, which keeps the options alive until the command has run.
    return [options] { return RunParticleThumbnail(*options); };
}};

}  // namespace
