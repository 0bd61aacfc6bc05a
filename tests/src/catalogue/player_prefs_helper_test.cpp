// The stored flags: keys, defaults and the resolution's first read.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/stage.h"
#include "engine/platform/application.h"
#include "engine/store/settings_store.h"
#include "src/catalogue/player_prefs_helper.h"

namespace {

// Gives each test an engine and a settings store of its own, so what one test stores is not there
// for the next.
class StoredFlagsTest : public ::testing::Test {
  protected:
    StoredFlagsTest()
        : engine(std::make_unique<stage::FixedClock>(1.0 / 30), stage::EngineOptions{1}) {
        // The running test's name is part of the path, so tests run side by side do not share a
        // file. Removing the folder also clears what an earlier run left, which the first-read
        // test needs.
        folder = std::filesystem::path(::testing::TempDir()) /
                 ("flags-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder);
        // The engine's store opens on first use, in this folder.
        stage::Application::SetPersistentDataPath(folder);
        prefs = &stage::GameObject::Create("PlayerPrefsHelper").AddComponent<PlayerPrefsHelper>();
    }

    std::filesystem::path folder;
    // Declared before the engine, so it is built earlier and destroyed later and can catch
    // messages from the engine's whole life.
    stage::LogCapture log;
    stage::Engine engine;
    PlayerPrefsHelper* prefs;
};

// The getter also writes: with no key stored it returns FULLHD and saves 3. The HasKey check must
// therefore come before the read.
TEST_F(StoredFlagsTest, TheFirstResolutionReadStoresFullHd) {
    auto& store = stage::SettingsStore::Main();
    EXPECT_FALSE(store.HasKey("VIDEORESOLUTION"));
    EXPECT_EQ(prefs->GetVideoResolution(), VideoResolution::FULLHD);
    EXPECT_EQ(store.GetInt("VIDEORESOLUTION"), 3);
}

TEST_F(StoredFlagsTest, StoredResolutionsMapToTheEnumAndAnythingElseIsFullHd) {
    struct Case {
        int stored;
        VideoResolution read;
    } cases[] = {{1, VideoResolution::SD},     {2, VideoResolution::HD},
                 {3, VideoResolution::FULLHD}, {0, VideoResolution::FULLHD},
                 {4, VideoResolution::FULLHD}, {-1, VideoResolution::FULLHD}};
    for (auto& c : cases) {
        // The number is stored as given and mapped on reading. A stored 4 reads as FULLHD and
        // stays 4; a stored 0 counts as a value, not as a missing key, and is not replaced by 3.
        prefs->SetVideoResolution(c.stored);
        EXPECT_EQ(prefs->GetVideoResolution(), c.read) << c.stored;
        EXPECT_EQ(stage::SettingsStore::Main().GetInt("VIDEORESOLUTION"), c.stored)
            << "stored unchanged";
    }
}

TEST_F(StoredFlagsTest, TheWatermarkIsHiddenUntilEnabledAndDownloadMarksUseThePrefix) {
    EXPECT_FALSE(prefs->GetWatermarkSetting());
    prefs->WatermarkEnable();
    EXPECT_TRUE(prefs->GetWatermarkSetting());
    prefs->WatermarkDisable();
    EXPECT_FALSE(prefs->GetWatermarkSetting());
    prefs->DoDownloadMarkBG(7);
    // Marking twice leaves 1, so the value is a flag and not a counter. The sign of a negative id
    // stays in the key, as in "TRANS-3".
    prefs->DoDownloadMarkBG(7);
    prefs->DoDownloadMarkBG(-3);
    auto& store = stage::SettingsStore::Main();
    EXPECT_EQ(store.GetInt("TRANS7"), 1);
    EXPECT_EQ(store.GetInt("TRANS-3"), 1);
    EXPECT_TRUE(std::filesystem::exists(store.path())) << "kept in the persistent data folder";
}

TEST_F(StoredFlagsTest, EveryStoredKeyIsReadBackAfterARestart) {
    prefs->WatermarkEnable();
    prefs->SetVideoResolution(2);
    prefs->DoDownloadMarkBG(12);
    stage::SettingsStore::Main().SetInt("RateUsDialog", 0);
    // A new process: the store is opened again from its file.
    {
        // Opened while the main store is still in use and without a save call in between, so the
        // setters themselves must have brought the values to the file.
        stage::SettingsStore reopened(stage::SettingsStore::Main().path());
        EXPECT_EQ(reopened.GetInt("WatermarkStatus"), 1);
        EXPECT_EQ(reopened.GetInt("VIDEORESOLUTION"), 2);
        EXPECT_EQ(reopened.GetInt("TRANS12"), 1);
        EXPECT_TRUE(reopened.HasKey("RateUsDialog"));
        // The default differs from the stored value: 0 can come from the file alone, while a lost
        // key would give 1.
        EXPECT_EQ(reopened.GetInt("RateUsDialog", 1), 0);
    }
    prefs->WatermarkDisable();
    stage::SettingsStore reopened(stage::SettingsStore::Main().path());
    // Again the default is the opposite, which tells a stored 0 from a key that was removed.
    EXPECT_EQ(reopened.GetInt("WatermarkStatus", 1), 0);
}

}  // namespace
