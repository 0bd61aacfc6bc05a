// The shipped editor scene "MainMenu": it loads with every reference of its controller and its
// projector bound, its menu buttons reach their panels, and a record with photos plays as a
// slideshow of the shipped slide templates in the shape the projector enables.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "engine/audio/audio_source.h"
#include "engine/content/asset_database.h"
#include "engine/content/content_scene_loader.h"
#include "engine/content/content_source.h"
#include "engine/content/field_codecs.h"
#include "engine/core/stage.h"
#include "engine/platform/application.h"
#include "engine/render/texture.h"
#include "engine/ui/button.h"
#include "src/beat/audio_spectrum.h"
#include "src/catalogue/static_json_file_loader.h"
#include "src/editor/ui_manager.h"
#include "src/export/export_controller.h"
#include "src/slideshow/projector.h"
#include "src/slideshow/slide_images.h"
#include "src/slideshow/transition_manager_optimized.h"

namespace {

class MainMenuSceneTest : public ::testing::Test {
  protected:
    // The storage path carries the test's name, so a resolution stored by one test is not read by
    // another. It is set before the scene loads because the editor reads it on starting.
    MainMenuSceneTest()
        : engine(std::make_unique<stage::FixedClock>(1.0 / 30), stage::EngineOptions{1}) {
        // The editor reads and stores the resolution when it starts.
        stage::Application::SetPersistentDataPath(
            std::filesystem::path(::testing::TempDir()) /
            ("menu-" +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())));
        // The shared database gets its source before a loader is built on it, and the loader is
        // given to the engine before LoadScene asks for a scene by name.
        stage::AssetDatabase::Main().UseSource(std::make_shared<stage::DirectorySource>(
            std::string(PULSEREEL_SOURCE_DIR) + "/content"));
        loader = std::make_unique<stage::ContentSceneLoader>(stage::AssetDatabase::Main());
        engine.scenes().SetLoader(loader.get());
        engine.scenes().LoadScene("MainMenu");
        engine.RunFrame();
        engine.RunFrame();
        // The test plays the host and fills the record itself: the off-device sample feed,
        // started with the scene and due a second later, would replace it.
        if (StaticJsonFileLoader* sample = StaticJsonFileLoader::instance.Get())
            sample->StopAllTasks();
    }
    // The loader is declared after the engine and so is destroyed first; the engine must let go of
    // its raw pointer before that happens.
    ~MainMenuSceneTest() override { engine.scenes().SetLoader(nullptr); }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) engine.RunFrame();
    }
    // The names of `component`'s reference fields that are empty.
    static std::set<std::string> EmptyReferences(stage::Component& component) {
        std::set<std::string> empty;
        // Walks the fields through the engine's type information, so a reference field added to a
        // component later is covered without a change here.
        for (const stage::FieldInfo* field : component.Type().AllFields()) {
            // A codec with a `collect` function can list the objects a field refers to. A field
            // type without one holds no references, so its value cannot count as unbound.
            const stage::FieldCodec* codec = stage::FieldCodecs::Global().Find(field->type);
            if (!codec || !codec->collect) continue;  // a plain value
            std::vector<stage::ObjectId> held;
            codec->collect(field->address(component), held);
            // Judged by what was collected: a field that holds several references counts as empty
            // only when none of them is bound.
            if (held.empty()) empty.insert(field->name);
        }
        return empty;
    }

    // Declared before the engine, so it already listens while the constructor loads the scene.
    // That is why the tests can check for errors from loading and print the log when a check
    // fails.
    stage::LogCapture log;
    stage::Engine engine;
    std::unique_ptr<stage::ContentSceneLoader> loader;
};

TEST_F(MainMenuSceneTest, LoadsWithTheControllerAndTheProjectorFullyBound) {
    ASSERT_EQ(engine.scenes().activeScene().name(), "MainMenu") << log.Text();
    EXPECT_FALSE(log.Contains(stage::LogLevel::Error, "")) << log.Text();
    // A fatal check, because the lines below dereference the three instances.
    ASSERT_TRUE(UIManager::instance && Projector::instance && TransitionManagerOptimized::instance);
    // The marks of the selected catalogue buttons are set by the catalogues at run time, and
    // the category button is used by no flow.
    EXPECT_EQ(EmptyReferences(*UIManager::instance),
              (std::set<std::string>{"selectedTransitionBtn", "selectedParticleBtn",
                                     "selectedBgCategoryBtn"}));
    EXPECT_EQ(EmptyReferences(*Projector::instance), std::set<std::string>{});
    // The long side is checked for each shape: the height for portrait and the width for
    // landscape. Textures bound the wrong way round would fail here if their short sides are
    // smaller, although both fields are filled.
    EXPECT_EQ(Projector::instance->_myRenderTexture_Portrait->height(), 1280);
    EXPECT_EQ(Projector::instance->_myRenderTexture_Landscape->width(), 1280);

    TransitionManagerOptimized& player = *TransitionManagerOptimized::instance;
    EXPECT_EQ(player.firstImgPrefab->contentPath(), "templates/transitions/first_slide.json");
    // The player must use the scene's own source; the next check ties that source to the object
    // named "Music".
    EXPECT_EQ(player.playingSource(), player.sceneAudioSource);
    EXPECT_EQ(player.playingSource()->gameObject().name(), "Music");

    auto spectra = engine.scenes().FindObjectsOfType<AudioSpectrum>();
    // A fatal check that also guards the index below. A second spectrum in the scene would fail it
    // too.
    ASSERT_EQ(spectra.size(), 1u);
    EXPECT_EQ(spectra[0]->specturmMultipler, 35) << "the calibrated multiplier";

    UIManager& editor = *UIManager::instance;
    EXPECT_TRUE(editor.firstTimeWaitPanel->activeSelf()) << "waiting for the user's photos";
    EXPECT_TRUE(editor.loadingPanel->activeSelf()) << "the start shows it; the slideshow hides it";
    // The fields have different types, some being objects and some dialogs, so each is turned into
    // a plain object pointer to fit into one list.
    for (auto* hidden : {&*editor.replayPanel, &*editor.imageCroppingPanel, &*editor.noEditText,
                         &editor.exitDialog->gameObject(), &editor.resolutionDialog->gameObject()})
        EXPECT_FALSE(hidden->activeSelf()) << hidden->name();
    EXPECT_EQ(editor.header->rectTransform()->anchoredPosition(), (stage::Vector2{0, 127}))
        << "the header comes in once the photos are loaded";
}

TEST_F(MainMenuSceneTest, EachMenuButtonOpensItsPanelWithItsTitle) {
    UIManager& editor = *UIManager::instance;
    // Each row pairs a button with the title its panel must show. The presses follow one another
    // without a return to a start state, so each one must also take over from the panel before it.
    const std::pair<stage::GameObject*, const char*> rows[] = {
        {&*editor.transitionbtn, "Transitions"}, {&*editor.particleBtn, "Particles"},
        {&*editor.musicBtn, "Set Music"},        {&*editor.durationPanelBtn, "Total Duration"},
        {&*editor.gallaryBtn, "Add Image"},      {&*editor.picArrangBtn, "Arrange Photo"},
        {&*editor.editTextBtn, "Edit Text"},
    };
    for (auto [button, title] : rows) {
        SCOPED_TRACE(title);
        button->GetComponent<stage::Button>()->Press();
        // Twenty frames are two thirds of a second, time for the panel to change before it is
        // checked.
        Frames(20);
        EXPECT_EQ(editor.headerText->text(), title);
        EXPECT_EQ(editor.lastSelectedIcon.Get(), button);
        // Fatal, since the next line looks into the panel.
        ASSERT_TRUE(editor.lastOpnedPanel);
        EXPECT_TRUE(editor.lastOpnedPanel->activeSelf());
    }
    // The edit text row is the last one pressed, so its panel must be the one remembered.
    EXPECT_EQ(editor.lastOpnedPanel.Get(), editor.editTextPanel.Get());

    // The header's buttons open the popups, whose cancel buttons close them again.
    auto* header = editor.header.Get();
    header->Find("Export")->GetComponent<stage::Button>()->Press();
    Frames(15);
    EXPECT_TRUE(editor.resolutionDialog->isActive);
    // The open popup pauses the preview. Its opening, and the frames run after it, must therefore
    // not depend on game time moving on.
    EXPECT_EQ(stage::Time::timeScale(), 0);
    EXPECT_TRUE(editor.fhdToggle->isOn());
    // The first popup is cancelled and seen to be hidden before the second is opened, so the exit
    // dialog is not tested on top of another one.
    editor.resolutionDialog->dismissButton->Press();
    Frames(15);
    EXPECT_FALSE(editor.resolutionDialog->gameObject().activeSelf());
    header->Find("Back")->GetComponent<stage::Button>()->Press();
    Frames(15);
    EXPECT_TRUE(editor.exitDialog->isActive);
}

TEST_F(MainMenuSceneTest, PhotosInTheRecordPlayInTheShippedTemplatesInTheEnabledShape) {
    ExportController& record = *ExportController::instance;
    // The record keeps paths and sprites in separate lists with one entry per photo in each, so
    // both are filled to three.
    record.imagesPath.assign(3, "photo.jpg");
    // Four bytes for each of 16 x 16 pixels, 1024 in all. The three photos look the same, yet each
    // becomes its own sprite object, so comparing pointers still tells which photo a slide shows.
    std::vector<std::uint8_t> pixels(16 * 16 * 4, 128);
    for (int i = 0; i < 3; ++i)
        record.selectedImagesSprites.push_back(stage::Sprite::FromTexture(
            stage::Texture::FromPixels({16, 16, pixels.data(), 0}, stage::ColorSpace::Srgb)));
    // The shape is chosen before the start, so the slides are played on the square composition
    // from the first frame on.
    Projector::instance->SetNewCanvasMode("S");
    TransitionManagerOptimized& player = *TransitionManagerOptimized::instance;
    player.StartAnimation();
    // Sixty-one frames are just over 2 s. At two seconds a photo, the second slide has just
    // arrived, and the first is still there beneath the same parent.
    Frames(61);
    stage::GameObject& slides = player.placeToInstiante->gameObject();
    ASSERT_EQ(slides.childCount(), 2u);
    EXPECT_EQ(slides.GetChild(0).name(), "FirstSlide");
    EXPECT_EQ(slides.GetChild(1).name(), "ZoomPunch 1");
    // A template may show its photo in several images. Each of them must carry the second photo,
    // index 1, and not the first one or a picture left in the template.
    for (const auto& image : slides.GetChild(1).GetComponent<SlideImages>()->ImageList)
        EXPECT_EQ(image->sprite().Get(), record.selectedImagesSprites[1].get());

    UIManager& editor = *UIManager::instance;
    // Only the projector of the chosen shape may be visible, and the editor's loading cover must
    // belong to that same shape.
    EXPECT_TRUE(Projector::instance->PreviewProjector_Square->gameObject().activeSelf());
    EXPECT_FALSE(Projector::instance->PreviewProjector_Portrait->gameObject().activeSelf());
    EXPECT_EQ(editor.previewLoadingPanel.Get(), Projector::instance->loadingPanelS.Get());
    // Three photos at two seconds each give the minimum of 6 s.
    EXPECT_EQ(editor.minCurrentDuration->text(), "6s");
    // Together with the 61 frames before, this makes 181 frames, about 6.03 s, just past the end
    // of the 6 s slideshow.
    Frames(120);
    EXPECT_TRUE(editor.replayPanel->activeSelf()) << "the end of the preview";
    EXPECT_EQ(stage::Time::timeScale(), 0);
}

}  // namespace
