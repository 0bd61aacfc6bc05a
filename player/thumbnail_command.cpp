// `pulsereel thumbnail TEMPLATE PHOTO OUT.png`: renders a slide template headless, as the
// slideshow places it, and saves one frame. The catalogue's thumbnails are made with it, so
// each button shows its transition as it really plays; content makers use it to look at a
// template at any moment of its motion, on any canvas shape, over a previous slide and on a
// beat.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/asset_database.h"
#include "engine/content/template.h"
#include "engine/core/stage.h"
#include "engine/render/pixel_readback.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "player/commands.h"
#include "player/content_folder.h"
#include "player/decimal_number.h"
#include "player/scene_runner.h"
#include "player/thumbnail_support.h"
#include "src/shared/utility.h"
#include "src/slideshow/slide_images.h"

namespace {

constexpr double kFrameTime = pulsereel::kThumbnailFrameTime;
// The slide shown underneath with --under, and how long it has been showing when the slide
// of interest is placed over it.
constexpr const char* kUnderTemplate = "templates/transitions/first_slide.json";
constexpr double kUnderLead = 1.0;

struct ThumbnailOptions {
    std::string templatePath;
    std::string photo;
    std::string output;
    std::string under;
    double at = 1.0;
    std::string canvas = "1080x1080";
    std::string size = "400x400";
    std::vector<double> beats;
    std::string content;
};

// Places a slide as the slideshow players do: a new last child of the slide parent, fitted to
// it, every image of its SlideImages showing the photo.
void PlaceSlide(const stage::Template& slideTemplate, stage::GameObject& parent,
                const std::shared_ptr<stage::Sprite>& photo) {
    stage::GameObject& slide = slideTemplate.Instantiate(&parent);
    if (stage::RectTransform* rect = slide.rectTransform()) Utility::SetDefaultSettingToGo(*rect);
    auto* images = slide.GetComponent<SlideImages>();
    if (!images) throw std::runtime_error("the template's root has no SlideImages");
    for (auto& image : images->ImageList)
        if (stage::Image* target = image.Get()) target->SetSprite(photo);
}

std::shared_ptr<stage::Sprite> LoadPhoto(const std::string& path) {
    std::shared_ptr<stage::Sprite> sprite = Utility::LoadSprite(path);
    if (!sprite) throw std::runtime_error("cannot load the photo " + path);
    return sprite;
}

int RunThumbnail(const ThumbnailOptions& options) {
    int canvasWidth = 0, canvasHeight = 0, width = 0, height = 0;
    try {
        pulsereel::ParseSize(options.canvas, canvasWidth, canvasHeight);
        pulsereel::ParseSize(options.size, width, height);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "thumbnail: %s\n", e.what());
        return 2;
    }
    stage::Engine engine(std::make_unique<stage::FixedClock>(kFrameTime));
    try {
        pulsereel::UseContentFolder(options.content, engine);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "thumbnail: %s\n", e.what());
        return 2;
    }
    try {
        engine.Service<stage::RenderSystem>().StartHeadless(width, height);
        auto slideTemplate =
            stage::AssetDatabase::Main().Load<stage::Template>(options.templatePath);
        std::shared_ptr<stage::Sprite> photo = LoadPhoto(options.photo);

        // The composition canvas at its reference size, drawn onto the thumbnail's pixels.
        auto& canvasObject = stage::GameObject::Create("Canvas", stage::TransformKind::Rect);
        auto& canvas = canvasObject.AddComponent<stage::Canvas>();
        canvas.scaleMode = stage::CanvasScaleMode::ScaleWithScreenSize;
        canvas.referenceResolution = {static_cast<float>(canvasWidth),
                                      static_cast<float>(canvasHeight)};
        canvas.matchWidthOrHeight = 0.5f;
        auto& slides =
            stage::GameObject::Create("Slides", canvasObject, stage::TransformKind::Rect);
        slides.rectTransform()->SetAnchorMin({0, 0});
        slides.rectTransform()->SetAnchorMax({1, 1});
        slides.rectTransform()->SetSizeDelta({0, 0});
        // The editor's dark background, seen where a slide is not opaque yet.
        auto& background =
            stage::GameObject::Create("Background", slides, stage::TransformKind::Rect);
        background.rectTransform()->SetAnchorMin({0, 0});
        background.rectTransform()->SetAnchorMax({1, 1});
        background.rectTransform()->SetSizeDelta({0, 0});
        background.AddComponent<stage::Image>().SetColor(stage::Color::FromRgba32(0x121218FF));

        std::shared_ptr<stage::Sprite> underPhoto;
        if (!options.under.empty()) {
            underPhoto = LoadPhoto(options.under);
            auto underTemplate = stage::AssetDatabase::Main().Load<stage::Template>(kUnderTemplate);
            PlaceSlide(*underTemplate, slides, underPhoto);
            for (int i = 0; i < static_cast<int>(std::lround(kUnderLead / kFrameTime)); ++i)
                engine.Step(kFrameTime);
        }
        PlaceSlide(*slideTemplate, slides, photo);

        // The frame at --at after the slide was placed is the one saved.
        pulsereel::StepWithKicks(engine, options.at, options.beats);
        stage::SavePng(engine.Service<stage::RenderSystem>().screenTarget(), options.output);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "thumbnail: %s\n", e.what());
        return 1;
    }
    std::printf("%s: %s at %.2f s -> %s %dx%d\n", options.templatePath.c_str(),
                options.photo.c_str(), options.at, options.output.c_str(), width, height);
    return 0;
}

pulsereel::CommandRegistration registration{[](CLI::App& app) -> pulsereel::CommandRun {
    auto* sub = app.add_subcommand(
        "thumbnail", "Render a slide template with a photo and save one frame as PNG");
    auto options = std::make_shared<ThumbnailOptions>();
    sub->add_option("TEMPLATE", options->templatePath,
                    "The template's content path (templates/transitions/zoom_punch.json)")
        ->required();
    sub->add_option("PHOTO", options->photo, "A JPEG or PNG file the slide shows")->required();
    sub->add_option("OUT", options->output, "The PNG file to write")->required();
    sub->add_option("--at", options->at, "Seconds after the slide is placed (default 1)")
        ->transform(pulsereel::DecimalNumber)
        ->check(CLI::NonNegativeNumber);
    sub->add_option("--canvas", options->canvas,
                    "The composition's reference size, WIDTHxHEIGHT (default 1080x1080)");
    sub->add_option("--size", options->size, "The picture's size, WIDTHxHEIGHT (default 400x400)");
    sub->add_option("--under", options->under,
                    "A photo shown on a first slide underneath, placed 1 s before");
    sub->add_option("--beat", options->beats, "Seconds after placing at which a kick hits")
        ->check(CLI::NonNegativeNumber);
    sub->add_option("--content", options->content, "The content folder");
    return [options] { return RunThumbnail(*options); };
}};

}  // namespace
