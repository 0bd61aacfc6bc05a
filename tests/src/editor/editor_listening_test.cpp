// What the editor shows of the modules below it, which only tell it what happened: the photo
// loader's progress screen and opening, the music player's loading panel, the projector's
// cover, the slideshow player's length, start and end; and only the latest editor shows it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "src/editor/ui_manager.h"
#include "src/slideshow/transition_manager_optimized.h"
#include "tests/engine/audio/tone_file_writer.h"
#include "tests/src/slideshow/projector_rig.h"
#include "tests/support/editor_stand_in.h"
#include "tests/support/engine_frames.h"

namespace {

// Built from the source directory's path, so the fixtures are found whatever directory the tests
// run in.
std::string MediaFixture(const std::string& name) {
    return std::string(PULSEREEL_SOURCE_DIR) + "/tests/engine/media/fixtures/" + name;
}

class EditorListeningTest : public ::testing::Test {
  protected:
    EditorListeningTest()
        : engine(std::make_unique<stage::FixedClock>(1.0 / 30), stage::EngineOptions{2}) {
        editor = std::make_unique<pulsereeltest::EditorStandIn>();
        ui = editor->ui;
        engine.RunFrame();
    }
    bool FramesUntil(const std::function<bool()>& done) {
        return pulsereeltest::RunFramesUntil(engine, done, 10);
    }

    // Declared first, so the log captures from before the engine is built until after it is gone.
    // The editor comes after the engine and is therefore destroyed while the engine still lives.
    stage::LogCapture log;
    audiotest::TempDir folder;
    stage::Engine engine;
    std::unique_ptr<pulsereeltest::EditorStandIn> editor;
    UIManager* ui = nullptr;
};

TEST_F(EditorListeningTest, ThePhotoLoadCountsOnTheProgressScreenAndThenOpensTheEditor) {
    ImageController& photos = *editor->photos;
    std::vector<std::string> counter;
    bool progressShown = false, done = false;
    // The paths travel as one string with "?" between them; two paths here give the count of 2
    // that the counter and the slider's maximum must show.
    photos.SetImagesPath(MediaFixture("grey.jpg") + "?" + MediaFixture("palette.png"),
                         [&] { done = true; });
    // The condition doubles as a probe: each time it is evaluated it samples the screen. A text is
    // stored only when it differs from the last one, so `counter` holds the sequence of changes,
    // from "0/2" to "2/2", rather than one entry per sample.
    ASSERT_TRUE(FramesUntil([&] {
        const std::string& shown = ui->currentImageStatus->text();
        if (counter.empty() || counter.back() != shown) counter.push_back(shown);
        // Latched, because the panel is hidden again by the time the load is done and a check
        // afterwards could not tell that it had been up.
        progressShown = progressShown || ui->imageCroppingPanel->activeSelf();
        return done;
    }));
    EXPECT_EQ(counter.front(), "0/2");
    EXPECT_EQ(counter.back(), "2/2");
    EXPECT_TRUE(progressShown);
    // The slider's range is the number of photos, so its value can be the count itself and needs
    // no scaling.
    EXPECT_EQ(ui->imageCroppingSlider->maxValue(), 2);
    EXPECT_FALSE(ui->imageCroppingPanel->activeSelf());
    EXPECT_EQ(ui->waitText->text(), "We are almost done...");
    EXPECT_EQ(ui->lastOpnedPanel.Get(), ui->particlePanel.Get()) << "the editor opens";

    // An empty list takes the loading panel down: nothing else would.
    ui->ShowLoadingPanel();
    // No frame runs between this call and the check, so the panel has to come down within the
    // call. The empty callback must be accepted as well.
    photos.SetImagesPath("", {});
    EXPECT_FALSE(ui->loadingPanel->activeSelf());
}

TEST_F(EditorListeningTest, AFailedSongTakesTheLoadingPanelDownUnlessPhotosAreStillLoading) {
    AudioManager& music = *editor->player;
    // Nothing creates this file in the temporary folder, so the load is bound to fail. The panel
    // is checked before a frame runs: the request itself puts it up, not a later step of the load.
    music.GetSelectedMusicPathFromAndroid((folder / "missing.mp3").string());
    EXPECT_TRUE(ui->loadingPanel->activeSelf()) << "up while the song loads";
    ASSERT_TRUE(FramesUntil([&] { return !music.isLoading(); }));
    EXPECT_FALSE(ui->loadingPanel->activeSelf());

    // With photos on their way, their load takes it down when it finishes.
    bool done = false;
    // The photo load starts first, so it is already under way when the song fails. That order is
    // what separates this half of the test from the first, where the same failure takes the panel
    // down.
    editor->photos->SetImagesPath(
        std::string(PULSEREEL_SOURCE_DIR) + "/content/sample/photos/aqua.jpg",
        [&] { done = true; });
    music.GetSelectedMusicPathFromAndroid((folder / "missing.mp3").string());
    ASSERT_TRUE(FramesUntil([&] { return !music.isLoading(); }));
    // Guards the premise: if the photos had already finished, the panel's state on the next line
    // would say nothing about the rule.
    ASSERT_TRUE(editor->photos->isLoading()) << "the photos wait 0.6 s after their count";
    EXPECT_TRUE(ui->loadingPanel->activeSelf());
    // Waits for the photos before leaving, since their callback writes to `done`, a local variable
    // it holds by reference.
    ASSERT_TRUE(FramesUntil([&] { return done; }));
}

// The cover over the preview is always the shown shape's; an editor made before the latest one
// is not told.
TEST(EditorListening, TheProjectorsCoverBecomesTheLatestEditorsPreviewCover) {
    slideshowtest::ProjectorRig rig("MainMenu");
    auto& older = stage::GameObject::Create("Older editor").AddComponent<UIManager>();
    auto& latest = stage::GameObject::Create("Editor").AddComponent<UIManager>();
    // The numbers index `rig.covers`: 0 is "P", 1 is "S" and 2 is "L". Each step changes the
    // shape, so a cover left over from the step before would fail the comparison.
    for (int shape : {2, 0, 1}) {
        rig.projector->SetNewCanvasMode(shape == 0 ? "P" : shape == 1 ? "S" : "L");
        EXPECT_EQ(latest.previewLoadingPanel.Get(), rig.covers[shape]);
    }
    // Both editors exist through all three changes, so an empty field here shows that the
    // projector's news went to the later one alone.
    EXPECT_TRUE(older.previewLoadingPanel.IsEmpty());
}

// The editor's duration controls follow the show's length without firing their handler, a
// start hides the replay overlay and the loading panel, and the end shows the replay overlay.
TEST(EditorListening, TheDurationControlsFollowTheShowAndItsEndShowsTheReplayPanel) {
    slideshowtest::SlideshowFixture rig("MainMenu");
    auto& music = stage::GameObject::Create("Music").AddComponent<stage::AudioSource>();
    auto& slides = stage::GameObject::Create("Slides", stage::TransformKind::Rect);
    auto& player = stage::GameObject::Create("Player").AddComponent<TransitionManagerOptimized>();
    player.firstImgPrefab = rig.LoadTemplate("first");
    player.repeatTranstionPrefab = rig.LoadTemplate("swipe");
    player.placeToInstiante = slides.transform();
    player.sceneAudioSource = music;
    rig.Frames(1);

    auto& root = stage::GameObject::Create("Editor", stage::TransformKind::Rect);
    auto& editor = root.AddComponent<UIManager>();
    // Creates a child of the editor with a chosen starting state. The states given below are the
    // opposite of what the test later expects of the replay panel, its button and the loading
    // panel, so a player that did nothing would fail.
    auto child = [&](const char* name, bool active) -> stage::GameObject& {
        auto& object = stage::GameObject::Create(name, root, stage::TransformKind::Rect);
        object.SetActive(active);
        return object;
    };
    editor.replayPanel = child("Replay", true);
    editor.replaybtn = child("ReplayButton", false);
    editor.loadingPanel = child("Loading", true);
    auto& slider = child("Duration", true).AddComponent<stage::Slider>();
    // Leaves room above the longest case, 15 s, so the slider's upper end plays no part in the
    // values compared.
    slider.SetMaxValue(120);
    int handlerCalls = 0;
    // Counts each firing of the slider's event. In the editor a handler there would write the
    // length back into the record, so the player's own updates must leave this at 0.
    slider.onValueChanged.AddListener([&](const stage::Argument&) { ++handlerCalls; });
    editor.durationSlider = slider;
    editor.minCurrentDuration = child("Min", true).AddComponent<stage::Text>();
    editor.sliderCurrentDuration = child("Current", true).AddComponent<stage::Text>();

    struct Case {
        std::size_t photos;
        float total;
        const char* minimum;
        const char* current;
    };
    // The minimum is two seconds a photo: 5 photos give "10s" and 4 give "8s". A total of 0 means
    // no chosen length, so the minimum becomes the current value, "10". The last two cases pin how
    // halves are shown: 12.5 becomes "12" and 13.5 becomes "14", each going to the even number.
    for (const Case& c : {Case{5, 0, "10s", "10"}, Case{4, 15, "8s", "15"},
                          Case{5, 12.5f, "10s", "12"}, Case{5, 13.5f, "10s", "14"}}) {
        SCOPED_TRACE(c.current);
        rig.GivePhotos(c.photos);
        rig.record->slideCompleteDuration = c.total;
        player.SetVideoDuration();
        EXPECT_EQ(slider.minValue(), 2.0f * c.photos);
        EXPECT_EQ(slider.value(), player.TotalSeconds);
        EXPECT_EQ(editor.minCurrentDuration->text(), c.minimum);
        EXPECT_EQ(editor.sliderCurrentDuration->text(), c.current);
    }
    EXPECT_EQ(handlerCalls, 0) << "the player's timing does not echo back into the record";

    rig.GivePhotos(2);
    // Two photos at two seconds each make 4 s, so the chosen length equals the minimum. The
    // slideshow's end has to fall within the frames run below.
    rig.record->slideCompleteDuration = 4;
    player.StartAnimation();
    EXPECT_FALSE(editor.replayPanel->activeSelf());
    EXPECT_FALSE(editor.loadingPanel->activeSelf());
    rig.Frames(121);
    EXPECT_TRUE(editor.replayPanel->activeSelf()) << "the end shows the replay overlay";
    EXPECT_TRUE(editor.replaybtn->activeSelf());
    EXPECT_EQ(stage::Time::timeScale(), 0) << "and pauses the preview";
    // The time scale is 0 by now, so an animation in game time would stand still. The button
    // reaches full size only if its growth runs on unscaled time.
    rig.Frames(10);
    EXPECT_FLOAT_EQ(editor.replaybtn->transform().localScale().x, 1)
        << "its button grew in while paused";
}

}  // namespace
