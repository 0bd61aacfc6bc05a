// The user-data intake: what happens at once and 0.4 s later, the order photos → transition →
// particle with built-in and web ids, unreadable user data, and the newest intake winning.
#include <nlohmann/json.hpp>

#include "engine/platform/application.h"
#include "engine/store/settings_store.h"
#include "src/catalogue/static_json_file_loader.h"
#include "tests/src/catalogue/catalogue_fixture.h"

namespace {

using cataloguetest::CatalogueRig;

// Feeds user data to the catalogue as JSON text and checks, frame by frame, what the intake
// applies and in what order. UserData writes the record, and the first group of tests passes it to
// OnLoadUserData, which does a part at once and reads the fields after a delay. Most of these
// tests then run frames until the particle is set: it comes last, so the photos and the transition
// are done by then. The sample feed tests leave the call to StaticJsonFileLoader and look only at
// its effects.
std::string UserData(const CatalogueRig& rig, std::vector<std::string> photos, int transitionId,
                     int particleId, const std::string& canvas = "S") {
    std::string joined;
    // Photos are joined by a question mark with none in front of the first: a and b become "a?b",
    // and an empty list gives an empty string.
    for (const std::string& photo : photos) joined += (joined.empty() ? "" : "?") + photo;
    return nlohmann::json{{"song", ""},
                          {"imagepath", joined},
                          {"canvasMode", canvas},
                          {"transitionId", transitionId},
                          {"PARTICLEID", particleId}}
        .dump();
}

TEST(UserDataIntakeTest, PhotosLoadFirstThenTheTransitionThenTheParticleById) {
    CatalogueRig rig;
    // Any value but 0 would do: it makes the clearing checked below visible.
    rig.transitions->lastLoadedTransition = 3;
    rig.buttons->OnLoadUserData(
        UserData(rig, {CatalogueRig::Photo("grey.jpg"), CatalogueRig::Photo("palette.png")}, 2, 2));
    // At once: the mark is cleared, the screen quieted, nothing dispatched yet.
    EXPECT_EQ(rig.transitions->lastLoadedTransition, 0);
    EXPECT_TRUE(rig.ui->loadingPanel->activeSelf());
    EXPECT_FALSE(rig.ui->firstTimeWaitPanel->activeSelf());
    EXPECT_FALSE(rig.audio->isImageLoaded);
    // At 30 frames a second, 11 frames are 0.37 s and the 13 reached below are 0.43 s, so the two
    // checks stand on either side of the delay.
    rig.Frames(11);
    EXPECT_FALSE(rig.photos->isLoading()) << "the fields wait 0.4 s";
    rig.Frames(2);
    EXPECT_TRUE(rig.photos->isLoading());
    EXPECT_EQ(rig.record->currentCanvasMode, CanvasMode::S);
    EXPECT_TRUE(rig.buttons->userThemeData.imagepath.has_value());
    EXPECT_EQ(rig.buttons->userThemeData.particleId, 2) << "keys match ignoring letter case";

    ASSERT_TRUE(rig.FramesUntil([&] { return rig.particles->lastLoadedParticle == 2; }));
    EXPECT_TRUE(rig.audio->isImageLoaded);
    EXPECT_EQ(rig.record->selectedImagesSprites.size(), 2u);
    EXPECT_EQ(rig.transitions->lastLoadedTransition, 2);
    // Built-in ids count from 1, so id 2 is the entry at index 1.
    EXPECT_EQ(rig.record->exportableTransition, rig.transitionEntries[1]->prefab);
    EXPECT_EQ(rig.record->exportableParticle, rig.particleEntries[1]->prefab);
    EXPECT_EQ(rig.LiveParticles().size(), 1u);
}

TEST(UserDataIntakeTest, AWebParticleIdLoadsFromTheWebCatalogueAndRandomTransitionIdsWork) {
    CatalogueRig rig;
    const std::string rain = rig.Bundle("rain");
    // The web catalogue has to be in place before the intake, which looks up id 77 in it.
    rig.buttons->GenerateParticle(
        nlohmann::json::array({{{"Id", 77}, {"BundlePath", rain}, {"Name", "Rain"}}}).dump());
    rig.buttons->OnLoadUserData(
        UserData(rig,
                 {CatalogueRig::Photo("grey.jpg"), CatalogueRig::Photo("grey.jpg"),
                  CatalogueRig::Photo("grey.jpg")},
                 -1, 77));
    ASSERT_TRUE(rig.FramesUntil([&] { return rig.buttons->particleAsset.Get() != nullptr; }));
    EXPECT_EQ(rig.particles->lastLoadedParticle, 77);
    EXPECT_EQ(rig.record->exportableParticle->name(), "rain");
    // The built-in particles are searched too, and log that they don't have 77, though the web
    // catalogue does.
    EXPECT_TRUE(rig.log.Contains("Not found particle as per given id, ID Is :-  77"));
    EXPECT_TRUE(rig.record->isRandomTransitionEnabled());
    // Three photos have two changes between them, and each gets a random transition of its own.
    EXPECT_EQ(rig.record->lstOfRandomAnimation.size(), 2u);
}

TEST(UserDataIntakeTest, UserDataThatIsNotJsonKeepsThePreviousRecordAndHidesTheOverlay) {
    CatalogueRig rig;
    // A good record goes in first, so there is a transition id and a live particle for the bad
    // ones to leave alone.
    rig.buttons->OnLoadUserData(UserData(rig, {CatalogueRig::Photo("grey.jpg")}, 3, 1));
    ASSERT_TRUE(rig.FramesUntil([&] { return rig.particles->lastLoadedParticle == 1; }));
    rig.Frames(1);
    // The address is kept for comparison: an effect destroyed and loaded again would be another
    // object.
    stage::GameObject* particle = rig.LiveParticles().at(0);

    // Three ways to be unreadable: JSON cut short, no JSON at all, and valid JSON with text where
    // a number belongs.
    for (const char* bad : {"{\"imagepath\": ", "not json", R"({"transitionId": "two"})"}) {
        rig.buttons->OnLoadUserData(bad);
        // Fourteen frames go past the 0.4 s delay, so the late part of the intake has had its
        // turn.
        rig.Frames(14);
        EXPECT_FALSE(rig.ui->loadingPanel->activeSelf()) << bad;
        EXPECT_EQ(rig.buttons->userThemeData.transitionId, 3) << bad;
        EXPECT_EQ(rig.LiveParticles().at(0), particle) << bad << ": the effect stays";
    }
    EXPECT_EQ(rig.log.Count("The user data is not readable, keeping the last one"), 3u);
}

TEST(UserDataIntakeTest, TheNewestIntakeWinsAndTheStaleOneDispatchesNothing) {
    CatalogueRig rig;
    rig.buttons->OnLoadUserData(UserData(rig, {CatalogueRig::Photo("grey.jpg")}, 2, 2, "L"));
    // Five frames are about 0.17 s, inside the first intake's delay, so the second arrives before
    // the first has applied its fields.
    rig.Frames(5);
    rig.buttons->OnLoadUserData(UserData(
        rig, {CatalogueRig::Photo("palette.png"), CatalogueRig::Photo("grey.jpg")}, 3, 1, "S"));
    // Waits for any particle, not for 1, so a stale 2 would end the wait as well and fail the
    // check below.
    ASSERT_TRUE(rig.FramesUntil([&] { return rig.particles->lastLoadedParticle != 0; }));
    rig.Frames(30);
    EXPECT_EQ(rig.transitions->lastLoadedTransition, 3);
    EXPECT_EQ(rig.particles->lastLoadedParticle, 1);
    EXPECT_EQ(rig.record->currentCanvasMode, CanvasMode::S);
    EXPECT_EQ(rig.record->selectedImagesSprites.size(), 2u);
    EXPECT_EQ(rig.log.Count("Transition ID - "), 1u) << "one selection, the newest";
    EXPECT_FALSE(rig.log.Contains("Transition ID - 2"));
}

TEST(UserDataIntakeTest, TheSameUserDataTwiceAppliesItsTransitionBothTimes) {
    CatalogueRig rig;
    const std::string data = UserData(rig, {CatalogueRig::Photo("grey.jpg")}, 2, 1);
    for (int round = 1; round <= 2; ++round) {
        // Cleared each round, or the message of the first round would satisfy the second.
        rig.log.Clear();
        rig.buttons->OnLoadUserData(data);
        ASSERT_TRUE(rig.FramesUntil([&] { return rig.log.Contains("Transition ID - 2"); }));
        // Each intake resets the last transition to 0, so the same id isn't taken for one already
        // loaded.
        EXPECT_FALSE(rig.log.Contains("Stop transition load as it's already loaded...")) << round;
    }
}

}  // namespace

namespace {

// The off-device feed reads the app's own resources: the rig's catalogues, the shipped samples.
class SampleFeedRig : public CatalogueRig {
  public:
    // The base rig is constructed first, so this source is set after the rig's own setup.
    SampleFeedRig() {
        stage::AssetDatabase::Main().UseSource(std::make_shared<stage::DirectorySource>(
            std::string(PULSEREEL_SOURCE_DIR) + "/content"));
    }
};

TEST(SampleFeedTest, OffTheDeviceTheSamplePlaysOneSecondAfterTheStart) {
    SampleFeedRig rig;
    stage::GameObject::Create("StaticJsonFileLoader").AddComponent<StaticJsonFileLoader>();
    // 29 frames are 0.97 s and 31 are 1.03 s, either side of the one-second start.
    rig.Frames(29);
    EXPECT_FALSE(rig.log.Contains("OnLoadUserData is ")) << "not before 1 s";
    rig.Frames(2);
    EXPECT_TRUE(rig.log.Contains("OnLoadUserData is "));
    ASSERT_EQ(rig.particles->webEntries().size(), 2u) << "the sample particle catalogue came too";
    EXPECT_TRUE(rig.FramesUntil([&] {
        return static_cast<bool>(rig.particles->webEntries()[0].button->icon->sprite());
    })) << "its thumbnails are found";
    // Its photos, from the content folder, then the transition and the sample's web effect.
    ASSERT_TRUE(rig.FramesUntil([&] { return rig.buttons->particleAsset.Get() != nullptr; }));
    // These numbers and the name mirror the shipped sample files: a change to the samples has to
    // be made here too.
    EXPECT_EQ(rig.record->selectedImagesSprites.size(), 5u);
    EXPECT_EQ(rig.transitions->lastLoadedTransition, 3);
    EXPECT_EQ(rig.particles->lastLoadedParticle, 101);
    EXPECT_EQ(rig.record->exportableParticle->name(), "petals");
}

TEST(SampleFeedTest, OnTheDeviceNothingIsFedAndTheEraseSwitchClearsTheStore) {
    // The platform is a global setting that outlives the test, so it is remembered and put back at
    // the end, after the rig is gone.
    const stage::RuntimePlatform platform = stage::Application::platform();
    stage::Application::SetPlatform(stage::RuntimePlatform::Android);
    {
        SampleFeedRig rig;
        const std::filesystem::path persistent = rig.folder / "persistent";
        // Confirms that the store in use lies in the rig's own folder before the test has it
        // erased.
        EXPECT_EQ(stage::SettingsStore::Main().path().parent_path(), persistent);
        stage::SettingsStore::Main().SetInt("WatermarkStatus", 1);
        stage::SettingsStore::Main().SetInt("TRANS4", 1);
        auto& object = stage::GameObject::Create("StaticJsonFileLoader");
        // Inactive until the switch is set, because the erasing happens on activation: the keys
        // are checked right after it, with no frame run.
        object.SetActive(false);
        object.AddComponent<StaticJsonFileLoader>().shoudlClearPrefs = true;
        object.SetActive(true);
        EXPECT_FALSE(stage::SettingsStore::Main().HasKey("WatermarkStatus"));
        EXPECT_FALSE(stage::SettingsStore::Main().HasKey("TRANS4"));
        // 45 frames are 1.5 s, well past the second after which the sample would have been fed.
        rig.Frames(45);
        EXPECT_FALSE(rig.log.Contains("OnLoadUserData is "));
    }
    stage::Application::SetPlatform(platform);
}

}  // namespace
