// The export record: one instance for the whole run, its length bookkeeping, and the
// clean-up after a recording (what it keeps, what it clears, what it frees).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "engine/content/asset_database.h"
#include "engine/content/bundle.h"
#include "engine/content/bundle_writer.h"
#include "engine/content/content_source.h"
#include "engine/core/stage.h"
#include "engine/platform/application.h"
#include "src/export/export_controller.h"
#include "src/shared/logger_helper.h"

namespace {

namespace fs = std::filesystem;

// Checks the export record against a real engine, a temporary content folder and a bundle packed
// on the spot. The fixture writes this template to disk, points the asset database at the folder
// and creates the record that the tests fill and inspect. Clean-up is judged from two sides: the
// record's own fields, and weak handles or caches that show whether the resources behind them were
// released. The bundle cache is reached through a global accessor, so the fixture empties it after
// each test.
constexpr const char* kTemplate =
    R"({"kind": "template", "name": "Snow", "root": {"name": "Snow", "components": [{"type": "RectTransform"}]}})";

// The editor scene as a later visit finds it: with its own copy of the record.
struct EditorScene : stage::SceneLoader {
    bool HasScene(std::string_view name) const override { return name == "MainMenu"; }
    std::vector<std::unique_ptr<stage::GameObject>> Build(std::string_view) override {
        std::vector<std::unique_ptr<stage::GameObject>> roots;
        roots.push_back(stage::GameObject::CreateDetached("ExportController (editor copy)"));
        // Adding the component is what brings a second record to life while the first one holds
        // the instance.
        roots.back()->AddComponent<ExportController>();
        return roots;
    }
};

class ExportControllerTest : public ::testing::Test {
  protected:
    ExportControllerTest()
        : engine(std::make_unique<stage::FixedClock>(1.0 / 30), stage::EngineOptions{1}) {
        static std::atomic<int> counter{0};
        // The process id keeps parallel runs apart, and the counter keeps apart the fixtures made
        // within one process.
        folder = fs::temp_directory_path() /
                 ("export-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(folder / "content/templates");
        std::ofstream(folder / "content/templates/snow.json") << kTemplate;
        // Asset paths are relative to the content folder, so the file written above is loaded as
        // templates/snow.json.
        engine.Service<stage::AssetDatabase>().UseSource(
            std::make_shared<stage::DirectorySource>(folder / "content"));

        settings = std::make_shared<APPMANAGER>();
        // Logging is switched on because the tests read the record's messages back through the log
        // capture.
        settings->isLogEnabled = true;
        stage::GameObject::Create("Logger").AddComponent<LoggerHelper>().appManager = settings;
        record = &stage::GameObject::Create("ExportController").AddComponent<ExportController>();
    }
    ~ExportControllerTest() override {
        engine.scenes().SetLoader(nullptr);
        // The bundle cache is emptied before the folder goes, so no bundle opened by a test
        // outlives its file or reaches the next test.
        stage::BundleCache::Main().Clear();
        fs::remove_all(folder);
    }

    stage::LogCapture log;
    stage::Engine engine;
    fs::path folder;
    std::shared_ptr<APPMANAGER> settings;
    ExportController* record;
};

TEST_F(ExportControllerTest, TheFirstRecordLivesOnAndALaterScenesCopyDestroysItselfAtOnce) {
    stage::ApplicationIdentity identity;
    identity.productName = "Reel Maker";
    stage::Application::SetIdentity(identity);
    engine.RunFrame();
    EXPECT_EQ(record->appName, "Reel Maker");
    EXPECT_EQ(ExportController::instance.Get(), record);

    // These values stand for a user's work. If the later copy replaced or reset the record, at
    // least one of them would be lost.
    record->inputedText = "Happy birthday";
    record->slideCompleteDuration = 24;
    record->videoResolution = VideoResolution::HD;
    record->beatEnabled = true;

    EditorScene editor;
    engine.scenes().SetLoader(&editor);
    // The load takes effect in the frame that follows, so the active scene is checked after it.
    engine.scenes().LoadScene("MainMenu");
    engine.RunFrame();
    ASSERT_EQ(engine.scenes().activeScene().name(), "MainMenu");
    EXPECT_EQ(stage::GameObject::FindByName("ExportController (editor copy)"), nullptr)
        << "the copy went when it was created";
    ASSERT_EQ(ExportController::instance.Get(), record);
    // The persistent scene is not replaced by a load, which is why the record outlives the scene
    // it was created in.
    EXPECT_EQ(record->gameObject().scene(), &engine.scenes().persistentScene());
    EXPECT_EQ(record->inputedText, "Happy birthday");
    EXPECT_EQ(record->slideCompleteDuration, 24);
    EXPECT_EQ(record->videoResolution, VideoResolution::HD);
    EXPECT_TRUE(record->beatEnabled);
}

TEST_F(ExportControllerTest, SetVideoLengthKeepsTheWholeLengthAndLogsMinutesAndSeconds) {
    struct Case {
        float total;
        float minutes;
        const char* logged;
    };
    // 125 s is 2 whole minutes and 5 s over, logged as 02:05, while VideoSeconds stays 125. 3725 s
    // gives 62 minutes and 5 s, so minutes run past 59 and are not turned into hours. 8.4 s is
    // logged as 00:08, without its fraction.
    for (const Case& c : {Case{125, 2, "02:05"}, Case{0, 0, "00:00"}, Case{3725, 62, "62:05"},
                          Case{8.4f, 0, "00:08"}}) {
        // Clearing the log first keeps a text logged for an earlier case from satisfying this one.
        log.Clear();
        record->SetVideoLength(c.total);
        EXPECT_EQ(record->VideoMinutes, c.minutes) << c.total;
        EXPECT_EQ(record->VideoSeconds, c.total) << "the whole length, not the remainder";
        EXPECT_TRUE(log.Contains(c.logged)) << c.total << ": " << log.Text();
    }
}

TEST_F(ExportControllerTest, DoCleanUpClearsThePerVideoPartAndKeepsTheUsersChoices) {
    // Four RGBA pixels, 2 by 2: red, green, blue and white.
    const std::uint8_t pixels[16] = {255, 0, 0,   255, 0,   255, 0,   255,
                                     0,   0, 255, 255, 255, 255, 255, 255};
    auto photo = stage::Sprite::FromTexture(
        stage::Texture::FromPixels({2, 2, pixels, 0}, stage::ColorSpace::Srgb));
    // Weak pointers watch the photo and the clip without keeping them alive. Both are moved into
    // the record below, so they expire as soon as the record lets go.
    std::weak_ptr<stage::Sprite> photoAlive = photo;
    auto clip = stage::AudioClip::Create("song", std::vector<float>(96, 0.0f), 2, 48000);
    std::weak_ptr<stage::AudioClip> clipAlive = clip;
    auto snow = stage::AssetDatabase::Main().Load<stage::Template>("templates/snow.json");

    record->VideoMinutes = 1;
    record->VideoSeconds = 70;
    record->exportableTransition = snow;
    record->exportableParticle = snow;
    record->exportableLyricsTemplate = snow;
    record->slideDuration = 3.5f;
    record->imagesPath = {"/sdcard/a.jpg", "/sdcard/b.jpg"};
    record->isImageSelect = true;
    record->selectionAudioClip = std::move(clip);
    record->audioPath = "/sdcard/song.mp3";
    record->selectedImagesSprites = {std::move(photo)};
    // The random plan holds the same template twice more, so the template can be unloaded only if
    // this list is cleared along with the three exportable fields.
    record->lstOfRandomAnimation = {{4, snow}, {7, snow}};
    // The user's choices.
    record->slideCompleteDuration = 12;
    record->inputedText = "Summer";
    record->currentCanvasMode = CanvasMode::L;
    record->videoResolution = VideoResolution::SD;
    record->motionEnabled = false;
    record->motionType = "MotionD";
    record->motionSpeed = 1.5f;
    record->beatEnabled = true;
    record->beatValue = 0.3f;
    record->simulationValue = 0.8f;
    record->grayScaleLevel = 0.6f;
    record->imgAlpha = {1, 0.5f, 0.5f, 0.7f};
    record->_isRandomEnabled = true;
    // The test gives up its own reference here; otherwise the template would still be in use and
    // could not count as unused content.
    snow.reset();

    record->DoCleanUp();

    EXPECT_EQ(record->VideoMinutes, 0);
    EXPECT_EQ(record->VideoSeconds, 0);
    EXPECT_FALSE(record->exportableTransition);
    EXPECT_FALSE(record->exportableParticle);
    EXPECT_FALSE(record->exportableLyricsTemplate);
    // The slide duration returns to 2 seconds, unlike the video's minutes and seconds, which go to
    // 0.
    EXPECT_EQ(record->slideDuration, 2);
    EXPECT_TRUE(record->imagesPath.empty());
    EXPECT_FALSE(record->isImageSelect);
    EXPECT_EQ(record->selectionAudioClip, nullptr);
    EXPECT_EQ(record->audioPath, "");
    EXPECT_TRUE(record->selectedImagesSprites.empty());
    EXPECT_TRUE(record->lstOfRandomAnimation.empty());
    EXPECT_TRUE(photoAlive.expired()) << "the photos are freed with the record's hold on them";
    EXPECT_TRUE(clipAlive.expired());
    EXPECT_FALSE(stage::AssetDatabase::Main().IsLoaded("templates/snow.json"))
        << "unused content is unloaded";

    // What follows has to survive, because it applies to the next video too. Each field is
    // compared with the value set before the clean-up.
    EXPECT_EQ(record->slideCompleteDuration, 12);
    EXPECT_EQ(record->inputedText, "Summer");
    EXPECT_EQ(record->currentCanvasMode, CanvasMode::L);
    EXPECT_EQ(record->videoResolution, VideoResolution::SD);
    EXPECT_FALSE(record->motionEnabled);
    EXPECT_EQ(record->motionType, "MotionD");
    EXPECT_EQ(record->motionSpeed, 1.5f);
    EXPECT_TRUE(record->beatEnabled);
    EXPECT_EQ(record->beatValue, 0.3f);
    EXPECT_EQ(record->simulationValue, 0.8f);
    EXPECT_EQ(record->grayScaleLevel, 0.6f);
    EXPECT_EQ(record->imgAlpha, (stage::Color{1, 0.5f, 0.5f, 0.7f}));
    EXPECT_TRUE(record->_isRandomEnabled);
    // The clean-up reports a failure through the log, so the fields alone would not tell that a
    // step had failed.
    EXPECT_FALSE(log.Contains("Found an error on DoCleanUp()")) << log.Text();
}

TEST_F(ExportControllerTest, DoCleanUpClosesTheOpenedBundlesEvenBeforeAnyRandomPlan) {
    fs::create_directories(folder / "pack/templates");
    std::ofstream(folder / "pack/templates/snow.json") << kTemplate;
    // Packing a separate folder gives a bundle with its own copy of the template, loaded through
    // the bundle and not through the asset database.
    stage::PackBundle(folder / "pack", folder / "snow.bundle");
    stage::Ref<stage::Bundle> bundle = stage::Bundle::Open(folder / "snow.bundle");
    ASSERT_TRUE(bundle);
    record->exportableParticle = bundle->LoadTemplate("Snow");
    record->imagesPath = {"/sdcard/a.jpg"};
    // An empty random plan is the precondition of this test: closing bundles must not depend on
    // there being entries in that list.
    ASSERT_TRUE(record->lstOfRandomAnimation.empty());

    record->DoCleanUp();
    // The test still has its handle, but the handle does not keep the bundle open: it turns false
    // once the cache drops the bundle.
    EXPECT_FALSE(bundle) << "the bundle cache is cleared";
    EXPECT_TRUE(stage::BundleCache::Main().bundles().empty());
    EXPECT_FALSE(record->exportableParticle);
    EXPECT_TRUE(record->imagesPath.empty());
    EXPECT_FALSE(log.Contains("Found an error on DoCleanUp()")) << log.Text();
}

}  // namespace
