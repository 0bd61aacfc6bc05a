// The shipped "Splash" scene: it loads, shows the version, keeps its long-lived objects
// for the later scenes, binds its dialog buttons, and moves on to the editor scene.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/content/asset_database.h"
#include "engine/content/content_scene_loader.h"
#include "engine/content/content_source.h"
#include "engine/core/stage.h"
#include "engine/platform/application.h"
#include "engine/ui/button.h"
#include "src/ads/google_ad_handlers.h"
#include "src/app/launch_app.h"
#include "src/app/package_manager.h"
#include "src/export/export_controller.h"
#include "src/shared/logger_helper.h"

namespace {

// Loads the real Splash scene from the content folder and drives it through the engine, checking
// what the scene's objects show, log and leave behind. The constructor sets the identity and the
// data path first, then chains source, database and loader, loads the scene and runs one frame, so
// a test starts with the scene already running. From there the tests find objects by name, press
// dialog buttons, post host messages or let simulated time pass. The engine holds only a plain
// pointer to the loader, which the destructor takes back.
class SplashSceneTest : public ::testing::Test {
  protected:
    SplashSceneTest()
        : engine(std::make_unique<stage::FixedClock>(1.0 / 30), stage::EngineOptions{1}) {
        // Set before the scene loads, so the version line can read it: "2.7" is shown as "VERSION
        // 2.7".
        stage::ApplicationIdentity identity;
        identity.version = "2.7";
        stage::Application::SetIdentity(identity);
        // The editor it leads to keeps stored settings: in a folder of the test's own.
        stage::Application::SetPersistentDataPath(
            std::filesystem::path(::testing::TempDir()) /
            ("splash-" +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())));
        auto& database = engine.Service<stage::AssetDatabase>();
        database.UseSource(std::make_shared<stage::DirectorySource>(
            std::string(PULSEREEL_SOURCE_DIR) + "/content"));
        loader = std::make_unique<stage::ContentSceneLoader>(database);
        // Has to precede LoadScene, which finds "Splash" through this loader.
        engine.scenes().SetLoader(loader.get());
        engine.scenes().LoadScene("Splash");
        engine.RunFrame();
    }
    // Members are destroyed in reverse order, so the loader goes before the engine; without this
    // the engine would be left with a dangling pointer while it shuts down.
    ~SplashSceneTest() override { engine.scenes().SetLoader(nullptr); }
    // Runs the frames that make up this much time at 30 a second. Adding 0.5 rounds to the nearest
    // frame instead of truncating: 3.2 seconds gives 96.5, hence 96 frames.
    void Seconds(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 30 + 0.5); ++i) engine.RunFrame();
    }
    // Throws when nothing is found, so the test fails with the missing name instead of
    // dereferencing null.
    stage::GameObject& Find(const char* path) {
        stage::GameObject* found = stage::GameObject::FindByName(path);
        if (!found) throw std::runtime_error(std::string("no object ") + path);
        return *found;
    }
    // Searches only the direct children of the dialog's first child and takes the first match, so
    // that child must be the panel and the named object must carry a Button.
    stage::Button& ButtonIn(stage::GameObject& dialog, const char* name) {
        stage::GameObject& panel = dialog.GetChild(0);
        for (std::size_t i = 0; i < panel.childCount(); ++i)
            if (panel.GetChild(i).name() == name)
                return *panel.GetChild(i).GetComponent<stage::Button>();
        throw std::runtime_error(std::string("no button ") + name);
    }

    stage::LogCapture log;
    stage::Engine engine;
    std::unique_ptr<stage::ContentSceneLoader> loader;
};

TEST_F(SplashSceneTest, ShowsTheVersionAndKeepsTheLongLivedObjects) {
    ASSERT_EQ(engine.scenes().activeScene().name(), "Splash") << log.Text();
    engine.RunFrame();
    LaunchApp* splash = Find("LaunchApp").GetComponent<LaunchApp>();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->versionText->text(), "VERSION 2.7");
    EXPECT_EQ(splash->interAd, ADSPlatform::G);
    EXPECT_FALSE(splash->noInternet->activeSelf());
    EXPECT_FALSE(splash->updateDialog->activeSelf());
    stage::Scene* persistent = &engine.scenes().persistentScene();
    // Asserted as a group because the loop below dereferences all four.
    ASSERT_TRUE(LoggerHelper::instance && PackageManager::instance && ExportController::instance &&
                GoogleADHandlers::instance);
    for (stage::GameObject* survivor :
         {&LoggerHelper::instance->gameObject(), &PackageManager::instance->gameObject(),
          &ExportController::instance->gameObject(), &GoogleADHandlers::instance->gameObject()})
        EXPECT_EQ(survivor->scene(), persistent) << survivor->name();
    EXPECT_TRUE(LoggerHelper::instance->appManager) << "the settings asset comes from content";
    EXPECT_TRUE(log.Contains("Starting app...")) << log.Text();
}

TEST_F(SplashSceneTest, TheDialogButtonsReachTheSplash) {
    engine.RunFrame();
    LaunchApp* splash = Find("LaunchApp").GetComponent<LaunchApp>();
    std::vector<std::string> opened;
    // The opener records the address instead of opening it. It captures a local by reference, so
    // it is replaced at the end of the test.
    stage::Application::SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    // Addresses the object and the method by name; the dialogs are checked only after a frame has
    // run.
    engine.PostHostMessage("LaunchApp", "ShowNoInternetDialog");
    engine.PostHostMessage("LaunchApp", "ShowUpdateAvailableDialog");
    engine.RunFrame();
    ASSERT_TRUE(splash->noInternet->activeSelf());
    ASSERT_TRUE(splash->updateDialog->activeSelf());
    ButtonIn(*splash->noInternet, "Retry").Press();
    EXPECT_FALSE(splash->noInternet->activeSelf());
    ButtonIn(*splash->updateDialog, "Update").Press();
    // Built from the current identifier, because the fixture sets only a version.
    EXPECT_THAT(opened, ::testing::ElementsAre("https://play.google.com/store/apps/details?id=" +
                                               stage::Application::identifier()));
    ButtonIn(*splash->updateDialog, "Later").Press();
    EXPECT_FALSE(splash->updateDialog->activeSelf());
    // Retry closed this dialog, and Exit sits inside it, so it is shown again, this time by a
    // direct call that needs no frame.
    splash->ShowNoInternetDialog();
    ButtonIn(*splash->noInternet, "Exit").Press();
    // Exit leaves a request that can be read back; the process and the test carry on.
    EXPECT_TRUE(stage::Application::quitRequested());
    stage::Application::SetUrlOpener({});
}

TEST_F(SplashSceneTest, TheGoAheadOpensTheEditorSceneAndTheRecordLivesOn) {
    // 96 frames, enough for the splash to finish its wait and hand over to the next scene.
    Seconds(3.2);
    EXPECT_TRUE(log.Contains("AD status GOOGLE : False FACEBOOK : False")) << log.Text();
    EXPECT_FALSE(log.Contains(stage::LogLevel::Error, "couldn't be loaded")) << log.Text();
    EXPECT_EQ(engine.scenes().activeScene().name(), "MainMenu");
    EXPECT_EQ(stage::GameObject::FindByName("LaunchApp"), nullptr) << "the splash is gone";
    ASSERT_TRUE(ExportController::instance);
    // Being in the persistent scene is what tells the surviving record from one that belongs to
    // MainMenu.
    EXPECT_EQ(ExportController::instance->gameObject().scene(), &engine.scenes().persistentScene())
        << "the splash's record, not the editor's own copy";
}

}  // namespace
