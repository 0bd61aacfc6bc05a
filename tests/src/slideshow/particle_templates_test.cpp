// Every particle object in content/templates/particles, placed in the composition as the
// catalogue places it, in each canvas shape: it shows only the variant for that shape, its
// attachers register their effects, its particles and its title both draw, and a Latin, an
// Arabic and an emoji title each fit the title's box whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/content/asset_database.h"
#include "engine/content/content_source.h"
#include "engine/content/template.h"
#include "engine/core/stage.h"
#include "engine/render/camera.h"
#include "engine/render/pixel_readback.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/tone_effect.h"
#include "src/beat/effect_attachers.h"
#include "src/beat/synchronize_color.h"
#include "src/beat/synchronize_flare.h"
#include "src/beat/synchronize_grayscale_tone_mode.h"
#include "src/beat/synchronize_image_fill.h"
#include "src/beat/synchronize_light.h"
#include "src/beat/synchronize_particle.h"
#include "src/beat/synchronize_particle_noice.h"
#include "src/beat/synchronize_particle_size.h"
#include "src/beat/synchronize_particle_spwamed_size.h"
#include "src/beat/synchronize_position.h"
#include "src/beat/synchronize_rotation.h"
#include "src/beat/synchronize_scale.h"
#include "src/beat/synchronize_ui_effect_tone_mode.h"
#include "src/beat/synchronize_ui_gradient.h"
#include "src/beat/synchronize_vibration.h"
#include "src/export/export_controller.h"
#include "src/shared/utility.h"
#include "src/slideshow/particle_effect_data.h"

namespace {

// Loads each particle template, draws it off screen in each canvas shape and measures the result.
// The fixture's constructor builds camera, canvas and parent for the shape, Place instantiates the
// template under that parent, and Frame steps the engine once and reads the pixels back. One test
// compares pictures with a frame taken before the object was placed and matches attachers against
// the effect registry; the other checks that titles fit their boxes. An object has to be placed
// and stepped before its active variant can be judged.
constexpr double kFrameTime = 1.0 / 30.0;
// A layer number, given as it is to SetLayer but as a bit to the camera's mask: 1 << 8 is 256.
constexpr int kCompositionLayer = 8;

struct Shape {
    CanvasMode mode;
    const char* name;
    int width, height;  // the composition's reference size
    int variant;        // 0 portrait, 1 square, 2 landscape
};
// The second test parameter is an index into this table, so a shape added here is run only when
// its index is also added to the values at the end.
const Shape kShapes[] = {{CanvasMode::P, "portrait", 1080, 1920, 0},
                         {CanvasMode::S, "square", 1080, 1080, 1},
                         {CanvasMode::L, "landscape", 1920, 1080, 2}};

std::filesystem::path ContentFolder() {
    return std::filesystem::path(PULSEREEL_SOURCE_DIR) / "content";
}

// Looks at the folder itself and not at subfolders. The extension is dropped because the name also
// goes into the test's name; Place puts it back to build the path.
std::vector<std::string> ParticleTemplates() {
    std::vector<std::string> names;
    for (const auto& entry :
         std::filesystem::directory_iterator(ContentFolder() / "templates/particles"))
        if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    // A directory iterator gives its entries in no specified order; sorting keeps the test order
    // the same on each machine.
    std::sort(names.begin(), names.end());
    return names;
}

// Walks up the parents. An object counts as within itself, and a null object gives false.
bool IsWithin(const stage::GameObject* object, const stage::GameObject* ancestor) {
    for (; object; object = object->parent())
        if (object == ancestor) return true;
    return false;
}

// The objects of every effect in the registry, in all fifteen lists.
std::vector<const stage::GameObject*> RegisteredObjects(const SynchronizablePlugins& r) {
    std::vector<const stage::GameObject*> objects;
    // A generic lambda, since the lists hold different effect types; empty references are skipped
    // before their object is asked for.
    auto add = [&](const auto& list) {
        for (const auto& effect : list)
            if (effect) objects.push_back(&effect->gameObject());
    };
    // A list added to the registry must be added here too, or its effects go uncounted and the
    // comparison with the attachers falls short.
    add(r._SynchronizeParticle), add(r._SynchronizeColors), add(r._SynchronizeFlare);
    add(r._SynchronizeImageFill), add(r._SynchronizeLight), add(r._SynchronizeParticleNoice);
    add(r._SynchronizeParticleSize), add(r._SynchronizeGrayscaleToneMode);
    add(r._SynchronizeParticleSpwamedSize), add(r._SynchronizePosition);
    add(r._SynchronizeRotation), add(r._SynchronizeScale), add(r._SynchronizeUiEffectToneMode);
    add(r._SynchronizeUIGradient), add(r._SynchronizeVibration);
    return objects;
}

// The cast finds attachers of derived types and several on one object. Inactive objects are
// searched as well, since nothing here asks whether an object is active.
void CollectAttachers(const stage::GameObject& object, std::vector<const EffectAttacher*>& out) {
    for (const auto& component : object.components())
        if (auto* attacher = dynamic_cast<const EffectAttacher*>(component.get()))
            out.push_back(attacher);
    for (const stage::GameObject* child : object.children()) CollectAttachers(*child, out);
}

void CollectTexts(const stage::GameObject& object, std::vector<stage::Text*>& out) {
    if (auto* text = object.GetComponent<stage::Text>()) out.push_back(text);
    for (const stage::GameObject* child : object.children()) CollectTexts(*child, out);
}

// How many pixels differ from `base` by more than a faint amount in some channel.
std::size_t PixelsChanged(const stage::Picture& a, const stage::Picture& base) {
    // Both pictures must have the same size, since the base is read at the indices of the first.
    // Alpha is left out, and a pixel counts once however many channels differ: a green of 100
    // against 113 counts, 100 against 112 does not.
    std::size_t changed = 0;
    for (std::size_t i = 0; i + 3 < a.pixels.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            if (std::abs(a.pixels[i + c] - base.pixels[i + c]) > 12) {
                ++changed;
                break;
            }
    return changed;
}

using Param = std::tuple<std::string, int>;  // the template's file name, the shape's index

// The constructor sets up everything except the particle object, so a test can take a picture of
// the bare scene before it calls Place.
class ParticleTemplateTest : public ::testing::TestWithParam<Param> {
  protected:
    ParticleTemplateTest()
        : engine(std::make_unique<stage::FixedClock>(kFrameTime), stage::EngineOptions{1}),
          database(std::make_shared<stage::DirectorySource>(ContentFolder().string())) {
        record = &stage::GameObject::Create("Export").AddComponent<ExportController>();
        Compose(shape);
    }

    // The projector's camera and the composition canvas at a tenth of the shape's size, a
    // grey backdrop standing in for the slide, and the particle object made under its parent
    // and fitted to it as the catalogue does.
    void Compose(const Shape& shape) {
        // For portrait this gives 108×192, or 20736 pixels, which keeps drawing and reading back
        // cheap.
        engine.Service<stage::RenderSystem>().StartHeadless(shape.width / 10, shape.height / 10);
        // Must be set before the particle object starts, because it chooses its variant from the
        // record then.
        record->currentCanvasMode = shape.mode;
        auto& cameraObject = stage::GameObject::Create("Projector Camera");
        cameraObject.transform().SetLocalPosition({0, 0, -10});
        auto& camera = cameraObject.AddComponent<stage::Camera>();
        camera.backgroundColor = stage::Color(0.3f, 0.32f, 0.35f, 1);
        camera.cullingMask = 1 << kCompositionLayer;
        composition = &stage::GameObject::Create("Composition", stage::TransformKind::Rect);
        composition->SetLayer(kCompositionLayer);
        auto& canvas = composition->AddComponent<stage::Canvas>();
        canvas.renderMode = stage::CanvasRenderMode::ScreenCamera;
        canvas.worldCamera = camera;
        canvas.scaleMode = stage::CanvasScaleMode::ScaleWithScreenSize;
        // Target and reference have the same proportions, so width and height both scale by 0.1
        // and the match value below cannot shift the result.
        canvas.referenceResolution = {static_cast<float>(shape.width),
                                      static_cast<float>(shape.height)};
        canvas.matchWidthOrHeight = 0.5f;
        auto& parent =
            stage::GameObject::Create("Particle Parent", *composition, stage::TransformKind::Rect);
        parent.SetLayer(kCompositionLayer);
        // Anchors at opposite corners with a size delta of zero stretch the parent over the whole
        // canvas.
        parent.rectTransform()->SetAnchorMin({0, 0});
        parent.rectTransform()->SetAnchorMax({1, 1});
        parent.rectTransform()->SetSizeDelta({0, 0});
        particleParent = &parent;
    }

    ParticleEffectData& Place() {
        prefab = database.Load<stage::Template>("templates/particles/" + std::get<0>(GetParam()) +
                                                ".json");
        stage::GameObject& object = prefab->Instantiate(particleParent);
        Utility::SetDefaultSettingToGo(*object.rectTransform());
        auto* data = object.GetComponent<ParticleEffectData>();
        // The function returns a reference, so ASSERT cannot be used; GoogleTest reports the
        // exception as a failure of the test.
        if (!data) throw std::runtime_error("the root has no ParticleEffectData");
        return *data;
    }

    // Each call moves time on by 1/30 s, so two pictures in a row also differ by one frame of
    // animation.
    stage::Picture Frame() {
        engine.Step(kFrameTime);
        return stage::ReadPixels(engine.Service<stage::RenderSystem>().screenTarget());
    }

    // GetParam may already be used while the fixture is constructed, so the constructor can pass
    // this shape on to Compose.
    const Shape& shape = kShapes[std::get<1>(GetParam())];
    // Declared before the database and the template, so it is destroyed after both.
    stage::Engine engine;
    stage::AssetDatabase database;
    std::shared_ptr<stage::Template> prefab;
    ExportController* record = nullptr;
    stage::GameObject* composition = nullptr;
    stage::GameObject* particleParent = nullptr;
};

TEST_P(ParticleTemplateTest, ShowsTheShapesVariantWithRegisteredBeatsParticlesAndTitle) {
    // The baseline for the later comparisons; it has to be taken before Place puts anything in the
    // scene.
    const stage::Picture empty = Frame();
    ParticleEffectData& data = Place();
    stage::GameObject* variants[] = {data.PortraitParticle.Get(), data.SquareParticle.Get(),
                                     data.LandscapeParticle.Get()};
    for (auto* variant : variants) ASSERT_NE(variant, nullptr);
    ASSERT_FALSE(data.ParticleText.empty());
    // Without this check an empty list would let the loop below pass having tested nothing.
    ASSERT_FALSE(data.images.empty());
    for (auto& image : data.images) {
        ASSERT_TRUE(image) << "an image reference is empty";
        EXPECT_NE(image->gameObject().GetComponent<stage::ToneEffect>(), nullptr)
            << image->gameObject().name() << " cannot follow the grayscale control";
    }

    // Half a second on: the fit-in tween has run out and the particles are flowing.
    for (int i = 0; i < 15; ++i) engine.Step(kFrameTime);
    EXPECT_EQ(ParticleEffectData::instance.Get(), &data);
    for (int v = 0; v < 3; ++v) EXPECT_EQ(variants[v]->activeSelf(), v == shape.variant) << v;
    stage::GameObject* shown = variants[shape.variant];

    std::vector<const EffectAttacher*> attachers;
    CollectAttachers(*shown, attachers);
    ASSERT_FALSE(attachers.empty()) << "the variant has no beat effects";
    std::size_t registeredHere = 0;
    // Adds the bool as 0 or 1. Effects under the two hidden variants are left out, as the
    // attachers were collected from the shown one only.
    for (const stage::GameObject* object : RegisteredObjects(data.AllUsedSynchronizablePlugins))
        registeredHere += IsWithin(object, shown);
    std::size_t flagged = 0;
    for (const EffectAttacher* attacher : attachers)
        flagged += attacher->_IsAffectedToUserSetting && attacher->_TemplateData.Get() == &data;
    EXPECT_EQ(flagged, attachers.size()) << "every attacher follows the editor's controls";
    // Equal totals stand for one entry per attacher: with five attachers, one effect registered
    // twice would give six, and a forgotten one four.
    EXPECT_EQ(registeredHere, flagged) << "each attached effect is in the registry once";

    const stage::Picture whole = Frame();
    const std::size_t pixels = whole.pixels.size() / 4;
    // A fiftieth of the portrait picture is 414 pixels, and the two-hundredth used below is 103.
    EXPECT_GT(PixelsChanged(whole, empty), pixels / 50) << "the object hardly shows";
    stage::GameObject* overlay = shown->Find("Overlay");
    stage::GameObject* particles = shown->Find("Particles");
    // A template must name these two children exactly so, while Front is optional and is hidden
    // only if found.
    ASSERT_TRUE(overlay && particles);
    // The layers are hidden in turn so that each must show by itself; the whole picture would pass
    // even if one of them drew nothing.
    overlay->SetActive(false);
    EXPECT_GT(PixelsChanged(Frame(), empty), pixels / 200) << "no particles are drawn";
    // Brought back before the particles go, otherwise the last picture would have neither.
    overlay->SetActive(true);
    particles->SetActive(false);
    if (stage::GameObject* front = shown->Find("Front")) front->SetActive(false);
    EXPECT_GT(PixelsChanged(Frame(), empty), pixels / 200) << "no title is drawn";
}

TEST_P(ParticleTemplateTest, LatinArabicAndEmojiTitlesFitTheirBoxesWhole) {
    const char* titles[] = {"Summer in Lisbon with friends", "رحلة الصيف مع العائلة",
                            "Best day ever 🎉🌸✨"};
    ParticleEffectData& data = Place();
    // The object applies the record when it starts, so this step comes before the titles are set.
    engine.Step(kFrameTime);
    stage::GameObject* shown = shape.variant == 0   ? data.PortraitParticle.Get()
                               : shape.variant == 1 ? data.SquareParticle.Get()
                                                    : data.LandscapeParticle.Get();
    for (const char* title : titles) {
        SCOPED_TRACE(title);
        data.SetText(title);
        // Runs a frame with the new title before the texts are measured.
        Frame();
        std::vector<stage::Text*> texts;
        CollectTexts(*shown, texts);  // the title's copies and the effect's subtitle
        ASSERT_GE(texts.size(), 2u);
        for (stage::Text* text : texts) {
            SCOPED_TRACE(text->gameObject().name());
            const stage::Rect box = text->rect();
            const float pixelsPerUnit = 0.1f;  // a tenth of the reference size
            // The number of lines the text shows within its box at its normal settings, kept for
            // the comparison below.
            const int shownLines = text->Layout(pixelsPerUnit).lineCount;
            const stage::Vector2 extent = text->preferredExtent();
            // The half unit absorbs rounding: in a box 600 wide an extent of 600.4 passes and
            // 600.6 fails.
            EXPECT_LE(extent.x, box.width + 0.5f);
            EXPECT_LE(extent.y, box.height + 0.5f);
            EXPECT_GE(text->fontSizeUsed(), 28) << "shrunk below a readable size";
            // Laid out at the size it got but free to run over its box: no line is lost.
            const bool bestFit = text->resizeTextForBestFit;
            // The three settings are saved because the same Text objects are measured again for
            // the next title.
            const int size = text->fontSize;
            const auto overflow = text->verticalOverflow;
            // Pins the size that best fit arrived at before best fit is turned off. At its nominal
            // size the text could wrap differently, and the line counts would not be comparable.
            text->fontSize = text->fontSizeUsed();
            text->resizeTextForBestFit = false;
            text->verticalOverflow = stage::VerticalWrapMode::Overflow;
            // If the box showed two lines and the free layout has three, the third was cut off.
            EXPECT_EQ(text->Layout(pixelsPerUnit).lineCount, shownLines) << "cut off";
            text->fontSize = size;
            text->resizeTextForBestFit = bestFit;
            text->verticalOverflow = overflow;
        }
    }
}

// Pairs each template with each shape index, so four templates would give twelve runs of each
// test.
INSTANTIATE_TEST_SUITE_P(ShippedParticleObjects, ParticleTemplateTest,
                         ::testing::Combine(::testing::ValuesIn(ParticleTemplates()),
                                            ::testing::Values(0, 1, 2)),
                         [](const auto& info) {
                             // Gives names such as rain_square. GoogleTest accepts only letters,
                             // digits and underscores here, so template file names must keep to
                             // these too.
                             return std::get<0>(info.param) + "_" +
                                    kShapes[std::get<1>(info.param)].name;
                         });

}  // namespace
