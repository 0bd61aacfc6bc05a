// The slideshow player on the fixed clock: when slides change, which template and photo each
// slide shows, how many slide objects live, the end of the show in each scene, random mode,
// and the timing it writes into the record and the editor's duration controls.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/audio/audio_source.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "src/editor/ui_manager.h"
#include "src/music/song_playback.h"
#include "src/slideshow/slide_images.h"
#include "src/slideshow/transition_manager_optimized.h"
#include "tests/src/slideshow/slideshow_fixture.h"

namespace {

class PlayerTest : public slideshowtest::SlideshowFixture {
  public:
    explicit PlayerTest(const std::string& scene = "CardSlideScene") : SlideshowFixture(scene) {
        music = &stage::GameObject::Create("Music").AddComponent<stage::AudioSource>();
        slides = &stage::GameObject::Create("Slides", stage::TransformKind::Rect);
        player = &stage::GameObject::Create("Player").AddComponent<TransitionManagerOptimized>();
        player->firstImgPrefab = LoadTemplate("first");
        player->repeatTranstionPrefab = LoadTemplate("swipe");
        player->placeToInstiante = slides->transform();
        player->sceneAudioSource = music;
        TransitionManagerOptimized::onRenderStart = [this] { ++renderStarts; };
        TransitionManagerOptimized::onRenderEnd = [this] {
            ++renderEnds;
            endFrame = frame;
        };
    }
    ~PlayerTest() {
        TransitionManagerOptimized::onRenderStart = nullptr;
        TransitionManagerOptimized::onRenderEnd = nullptr;
        TransitionManagerOptimized::onPreviewEnd = nullptr;
    }
    // Runs one frame, counting frames from the test's start.
    void Frame() {
        ++frame;
        engine.RunFrame();
    }
    // The slide objects that stay after this frame.
    std::vector<stage::GameObject*> LiveSlides() const {
        std::vector<stage::GameObject*> live;
        for (stage::GameObject* child : slides->children())
            if (!child->destroyRequested()) live.push_back(child);
        return live;
    }
    // The editor's parts the player touches in "MainMenu": the overlays and duration controls.
    UIManager& MakeEditor() {
        auto& root = stage::GameObject::Create("Editor", stage::TransformKind::Rect);
        auto& editor = root.AddComponent<UIManager>();
        auto child = [&](const char* name, bool active) -> stage::GameObject& {
            auto& object = stage::GameObject::Create(name, root, stage::TransformKind::Rect);
            object.SetActive(active);
            return object;
        };
        editor.replayPanel = child("Replay", true);
        editor.replaybtn = child("ReplayButton", false);
        editor.loadingPanel = child("Loading", true);
        auto& slider = child("Duration", true).AddComponent<stage::Slider>();
        slider.SetMaxValue(120);
        editor.durationSlider = slider;
        editor.minCurrentDuration = child("Min", true).AddComponent<stage::Text>();
        editor.sliderCurrentDuration = child("Current", true).AddComponent<stage::Text>();
        return editor;
    }
    // The frames, counted from the start, on which the photo changes, and then the frame on
    // which the show ended.
    std::vector<int> ChangeFrames(int most) {
        const int start = frame;
        std::vector<int> changes;
        int index = player->spriteIndex();
        for (int i = 0; i < most && player->IsInvoking("PlayNextAnimation"); ++i) {
            Frame();
            if (player->spriteIndex() != index) {
                index = player->spriteIndex();
                changes.push_back(frame - start);
            }
        }
        changes.push_back(frame - start);
        return changes;
    }

    // The photo the newest slide shows (its first listed image).
    const stage::Sprite* ShownPhoto(stage::GameObject& slide) const {
        return slide.GetComponent<SlideImages>()->ImageList.at(0)->sprite().Get();
    }

    stage::AudioSource* music;
    stage::GameObject* slides;
    TransitionManagerOptimized* player;
    int frame = 0;
    int renderStarts = 0, renderEnds = 0, endFrame = -1;
};

struct PlayerFixture : ::testing::Test {
    std::unique_ptr<PlayerTest> test;
    void Make(const std::string& scene = "CardSlideScene") {
        // Assigning alone would build the new player first and destroy the old one afterwards: two
        // engines would overlap, and the old destructor would clear the static callbacks that the
        // new constructor had just set.
        test.reset();  // one engine at a time
        test = std::make_unique<PlayerTest>(scene);
        // This is frame 1, so tests that compare endFrame directly expect 1 plus the length of the
        // show.
        test->Frame();  // the player starts and finds its source
    }
};

TEST_F(PlayerFixture, SlidesChangeOnTheFrameThatTheLengthOverTheCountGivesAndTheShowEndsOnce) {
    struct Case {
        std::size_t photos;
        float total;  // 0: none set yet
        float slideTime;
        std::vector<int> changeFrames;  // photo 1, 2, ... and then the end
    };
    // A total of 0 gives the default 2 s a photo, 60 frames each. A total of 15 s over 4 photos
    // gives 3.75 s, or 112.5 frames, and a change falls on the first frame at or past its time:
    // 112.5 becomes 113, 225 stays and 337.5 becomes 338, so the rounding does not add up from
    // slide to slide.
    const std::vector<Case> cases = {
        {5, 0, 2.0f, {60, 120, 180, 240, 300}},
        {4, 15, 3.75f, {113, 225, 338, 450}},
        {1, 0, 2.0f, {60}},
    };
    for (const Case& c : cases) {
        Make();
        SCOPED_TRACE(std::to_string(c.photos) + " photos");
        test->GivePhotos(c.photos);
        test->record->slideCompleteDuration = c.total;
        const int start = test->frame;
        test->player->StartAnimation();
        EXPECT_FLOAT_EQ(test->player->slideChangeTime, c.slideTime);
        EXPECT_FLOAT_EQ(test->record->slideDuration, c.slideTime);
        EXPECT_FLOAT_EQ(test->player->TotalSeconds, c.slideTime * c.photos);
        EXPECT_EQ(test->renderStarts, 1) << "the recorder starts with the show";
        std::vector<int> changes;
        // spriteIndex is the photo due next: it is 1 right after the start, while photo 0 is on
        // screen. With 5 photos it moves to 2, 3, 4 and 5 in the loop, and the end leaves it
        // unchanged, which is why the end frame is appended separately.
        int index = test->player->spriteIndex();
        for (int i = 0; i < 60 * 9; ++i) {
            test->Frame();
            if (test->player->spriteIndex() != index) {
                index = test->player->spriteIndex();
                changes.push_back(test->frame - start);
            }
        }
        changes.push_back(test->endFrame - start);
        EXPECT_EQ(changes, c.changeFrames);
        EXPECT_EQ(test->renderEnds, 1) << "the end comes once";
        EXPECT_FALSE(test->player->IsInvoking("PlayNextAnimation"));
        test.reset();
    }
}

TEST_F(PlayerFixture, PhotoZeroUsesTheFirstSlideTemplateAndAtMostTwoSlideObjectsLive) {
    Make();
    test->GivePhotos(4);
    test->player->repeatTranstionPrefab = test->LoadTemplate("zoom");
    test->player->StartAnimation();
    test->Frame();
    auto live = test->LiveSlides();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0]->name(), "First");
    EXPECT_EQ(test->ShownPhoto(*live[0]), test->record->selectedImagesSprites[0].get());
    std::size_t most = 1;
    // The loop passes the changes at frames 60, 120 and 180 and the end at 240. A change keeps the
    // new slide and the one before it, so any older slide must already be marked for destruction
    // when that frame is over.
    for (int i = 0; i < 60 * 4 + 5; ++i) {
        test->Frame();
        most = std::max(most, test->LiveSlides().size());
    }
    EXPECT_EQ(most, 2u);
    live = test->LiveSlides();
    ASSERT_EQ(live.size(), 2u) << "the last two slides stay on screen after the end";
    EXPECT_EQ(live[0]->name(), "Zoom 2");
    EXPECT_EQ(live[1]->name(), "Zoom 3");
    EXPECT_EQ(test->player->lastInstiantedObj.Get(), live[1]);
    EXPECT_EQ(test->player->lastlastInstiantedObj.Get(), live[0]);
    // Every listed image of a slide shows the photo.
    for (const auto& image : live[1]->GetComponent<SlideImages>()->ImageList)
        EXPECT_EQ(image->sprite().Get(), test->record->selectedImagesSprites[3].get());
}

TEST_F(PlayerFixture, TimeScaleZeroHoldsTheSlideAndARestartBeginsAFullSlideTimeLater) {
    Make();
    test->GivePhotos(3);
    test->player->StartAnimation();
    test->Frame();
    for (int i = 0; i < 40; ++i) test->Frame();  // 41 frames in
    // Changes are timed in game time, so the 200 paused frames add nothing: 41 frames before the
    // pause and 18 after it make 59, and the next one completes the 60 of a 2 s slide.
    stage::Time::SetTimeScale(0);
    for (int i = 0; i < 200; ++i) test->Frame();
    EXPECT_EQ(test->player->spriteIndex(), 1) << "no change while the preview is paused";
    stage::Time::SetTimeScale(1);
    for (int i = 0; i < 18; ++i) test->Frame();
    EXPECT_EQ(test->player->spriteIndex(), 1);
    test->Frame();  // 60 frames of game time
    EXPECT_EQ(test->player->spriteIndex(), 2);

    // A restart with a change pending: the first change comes one whole slide time later.
    for (int i = 0; i < 30; ++i) test->Frame();
    // The old schedule has its next change due in 30 frames. Were it not dropped by the restart,
    // the index would move halfway through the 59 frames below.
    test->player->StartAnimation();
    EXPECT_EQ(test->player->spriteIndex(), 1);
    for (int i = 0; i < 59; ++i) test->Frame();
    EXPECT_EQ(test->player->spriteIndex(), 1);
    test->Frame();
    EXPECT_EQ(test->player->spriteIndex(), 2);
}

TEST_F(PlayerFixture, SlidesThatCannotBeBuiltStillCountSoTheRecordingAlwaysStops) {
    // Three paths of which one failed to load: the two photos there are share the length,
    // so the show still ends after the nine seconds the user chose.
    Make();
    test->GivePhotos(2, 3);
    test->record->slideCompleteDuration = 9;
    test->player->StartAnimation();
    EXPECT_FLOAT_EQ(test->player->slideChangeTime, 4.5f);
    for (int i = 0; i < 400; ++i) test->Frame();
    EXPECT_EQ(test->renderEnds, 1);
    EXPECT_EQ(test->endFrame, 1 + 270);

    // No template for the later slides: logged, and the end still comes on time.
    Make();
    test->GivePhotos(3);
    test->player->repeatTranstionPrefab.Reset();
    test->player->StartAnimation();
    for (int i = 0; i < 400; ++i) test->Frame();
    EXPECT_EQ(test->renderEnds, 1);
    EXPECT_EQ(test->endFrame, 1 + 180);
    EXPECT_EQ(test->log.Count("Found an error on PlayNextAnimation() slide"), 2u)
        << test->log.Text();
    EXPECT_EQ(test->LiveSlides().size(), 1u) << "the first slide stays";

    // Photos taken away under a running show: the index is past the count, and that ends it.
    Make();
    test->GivePhotos(4);
    test->player->StartAnimation();
    for (int i = 0; i < 125; ++i) test->Frame();
    ASSERT_EQ(test->player->spriteIndex(), 3);
    test->record->selectedImagesSprites.resize(1);
    for (int i = 0; i < 300; ++i) test->Frame();
    EXPECT_EQ(test->renderEnds, 1);
    EXPECT_EQ(test->endFrame, 1 + 180);

    // No photos at all: no slide, no division by zero, and the end after the default time.
    Make();
    test->GivePhotos(0);
    test->player->StartAnimation();
    EXPECT_TRUE(test->LiveSlides().empty());
    EXPECT_TRUE(std::isfinite(test->record->slideDuration));
    EXPECT_TRUE(std::isfinite(test->player->slideChangeTime));
    EXPECT_EQ(test->record->slideCompleteDuration, 0);
    for (int i = 0; i < 100; ++i) test->Frame();
    EXPECT_EQ(test->renderStarts, 1);
    EXPECT_EQ(test->renderEnds, 1);
    EXPECT_EQ(test->endFrame, 1 + 60);
}

TEST_F(PlayerFixture, RandomModeTakesEachChangesTemplateFromTheQueueAndReplaysTheSamePlan) {
    Make();
    test->GivePhotos(4);
    auto swipe = test->LoadTemplate("swipe");
    auto zoom = test->LoadTemplate("zoom");
    auto empty = test->LoadTemplate("empty");
    test->record->SetRandomTransitionEnabled(true);
    // The templates are taken in list order, whatever the numbers beside them: zoom, empty and
    // swipe for photos 1, 2 and 3. The start takes the first so that it is ready for the first
    // change, and each change then fetches the template for the next.
    test->record->lstOfRandomAnimation = {{2, zoom}, {3, empty}, {1, swipe}};
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        test->player->StartAnimation();
        EXPECT_EQ(test->player->repeatTranstionPrefab, zoom) << "the first is taken at the start";
        std::vector<std::string> names;
        // 181 frames reach the last change at 180 but not the end at 240, so the second run also
        // restarts a show that is still going.
        for (int i = 0; i < 60 * 3 + 1; ++i) {
            test->Frame();
            if (test->player->lastInstiantedObj &&
                (names.empty() || names.back() != test->player->lastInstiantedObj->name()))
                names.push_back(test->player->lastInstiantedObj->name());
        }
        EXPECT_THAT(names, ::testing::ElementsAre("First", "Zoom 1", "Empty 2", "Swipe 3"));
        EXPECT_EQ(test->log.Count("Found Random Prefab Null..."), run + 1u)
            << "the queue runs empty at the last change, once per run";
    }
    EXPECT_EQ(test->record->lstOfRandomAnimation.size(), 3u) << "the record's plan stays";
}

TEST_F(PlayerFixture, WithoutANamedAudioSourceThePlayerSaysSoAndCannotStart) {
    // Make() is not used because it runs a frame, and the source has to be taken away before the
    // player's start-up looks for it.
    test = std::make_unique<PlayerTest>();
    test->player->sceneAudioSource.Reset();
    test->Frame();
    EXPECT_TRUE(test->log.Contains("Slideshowmanager.Start(). Not found audiosource.!"))
        << "the scene's other source (Music) is not taken in its place";
    test->GivePhotos(2);
    EXPECT_THROW(test->player->StartAnimation(), stage::MissingReference);
}

// The editor: the end shows the replay overlay, a start hides it and the loading panel, and
// the timing moves the duration controls without firing their handler.
TEST_F(PlayerFixture, InTheEditorTheTimingMovesTheDurationControlsAndTheEndShowsTheReplayPanel) {
    Make("MainMenu");
    UIManager& editor = test->MakeEditor();
    stage::Slider& slider = *editor.durationSlider;
    int handlerCalls = 0;
    slider.onValueChanged.AddListener([&](const stage::Argument&) { ++handlerCalls; });

    struct Case {
        std::size_t photos;
        float total;
        const char* minimum;
        const char* current;
    };
    for (const Case& c : {Case{5, 0, "10s", "10"}, Case{4, 15, "8s", "15"},
                          Case{5, 12.5f, "10s", "12"}, Case{5, 13.5f, "10s", "14"}}) {
        SCOPED_TRACE(c.current);
        test->GivePhotos(c.photos);
        test->record->slideCompleteDuration = c.total;
        test->player->SetVideoDuration();
        EXPECT_EQ(slider.minValue(), 2.0f * c.photos);
        EXPECT_EQ(slider.value(), test->player->TotalSeconds);
        EXPECT_EQ(editor.minCurrentDuration->text(), c.minimum);
        EXPECT_EQ(editor.sliderCurrentDuration->text(), c.current);
    }
    EXPECT_EQ(handlerCalls, 0) << "the player's timing does not echo back into the record";

    test->GivePhotos(2);
    test->record->slideCompleteDuration = 4;
    test->player->StartAnimation();
    EXPECT_FALSE(editor.replayPanel->activeSelf());
    EXPECT_FALSE(editor.loadingPanel->activeSelf());
    for (int i = 0; i < 121; ++i) test->Frame();
    EXPECT_TRUE(editor.replayPanel->activeSelf()) << "the end shows the replay overlay";
    EXPECT_TRUE(editor.replaybtn->activeSelf());
    EXPECT_EQ(stage::Time::timeScale(), 0) << "and pauses the preview";
    for (int i = 0; i < 10; ++i) test->Frame();
    EXPECT_FLOAT_EQ(editor.replaybtn->transform().localScale().x, 1)
        << "its button grew in while paused";
    EXPECT_EQ(test->renderEnds, 0) << "no recording in the editor";
}

// With "Cut to beat" the changes come on the frames of the planned beats, ahead by the lead
// that makes the new photo show on the frame nearest its beat in the video, the same frames
// in the editor and the render scene, and the show still ends at its length; without beats, or with
// the switch off, the even clock holds.
TEST_F(PlayerFixture, CutsOnTheBeatComeOnTheSameFramesInThePreviewAndTheExport) {
    auto analysis = std::make_shared<stage::SongAnalysis>();
    analysis->seconds = 30;
    for (double t = 0.35; t < 30; t += 0.6) analysis->beats.push_back({t, 0.7f});
    struct Run {
        const char* scene;
        CutMode mode;
        bool beats;
        float songStart;
    };
    std::map<std::string, std::vector<int>> frames;
    for (const Run& run :
         {Run{"MainMenu", CutMode::Beat, true, 0}, Run{"CardSlideScene", CutMode::Beat, true, 0},
          Run{"CardSlideScene", CutMode::Beat, true, 0.2f},
          Run{"CardSlideScene", CutMode::Beat, false, 0},
          Run{"CardSlideScene", CutMode::Even, true, 0}}) {
        const std::string name = std::string(run.scene) + (run.beats ? "" : ", no analysis") +
                                 (run.mode == CutMode::Beat ? "" : ", even") + ", from " +
                                 std::to_string(run.songStart);
        SCOPED_TRACE(name);
        Make(run.scene);
        if (std::string(run.scene) == "MainMenu") test->MakeEditor();
        test->GivePhotos(5);
        test->record->slideCompleteDuration = 10;
        test->record->cutMode = run.mode;
        test->record->songStart = run.songStart;
        if (run.beats) test->record->songAnalysis = analysis;
        test->record->fadeOutSeconds = 0.75f;
        test->player->StartAnimation();
        // The song fades in from one frame on and out over the record's seconds to the end.
        EXPECT_EQ(test->music->fade, SongPlayback::FadeFor(10, 0.75));
        EXPECT_NEAR(test->music->fade.endSeconds, 10 + 1.0 / 30, 1e-9);
        frames[name] = test->ChangeFrames(400);
    }
    // Beats at 0.35 + 0.6 k: the changes at 2, 4, 6, 8 s move to 2.15, 3.95, 5.75, 8.15 s and
    // are due two and a half frames earlier: on frames ceil(30 t - 2.5).
    const std::vector<int> onBeats = {62, 116, 170, 242, 300};
    EXPECT_EQ(frames["MainMenu, from 0.000000"], onBeats);
    EXPECT_EQ(frames["CardSlideScene, from 0.000000"], onBeats);
    // From 0.2 s into the song the beats come 0.2 s sooner: 1.95, 3.75, 6.15, 7.95 s.
    EXPECT_EQ(frames["CardSlideScene, from 0.200000"], (std::vector<int>{56, 110, 182, 236, 300}));
    const std::vector<int> even = {60, 120, 180, 240, 300};
    EXPECT_EQ(frames["CardSlideScene, no analysis, from 0.000000"], even);
    EXPECT_EQ(frames["CardSlideScene, even, from 0.000000"], even);
}

}  // namespace
