// The editor's small widgets on the fixed clock: the playback bar follows every start of the
// slideshow in game time, its play control's icon follows play, pause and the end, and Rotate
// spins in game time.
#include <gtest/gtest.h>

#include "src/editor/play_pause_icon.h"
#include "src/editor/rotate.h"
#include "src/editor/ui_video_duration.h"
#include "src/shared/utility.h"
#include "tests/src/editor/editor_controls_fixture.h"

namespace {

TEST_F(EditorControlsTest, ThePlaybackBarRestartsWithTheSlideshowAndStandsStillWhilePaused) {
    OpenEditor();
    PlayPhotos(3);  // 6 s
    UIVideoDuration& bar = *UIVideoDuration::instance;
    stage::Slider& progress = *bar.videoSliderCommon;
    Frames(90);
    EXPECT_NEAR(progress.value(), 0.5f, 0.02f);
    EXPECT_EQ(bar.currentTimeL->text(), Utility::FormatTime(3));
    stage::Time::SetTimeScale(0);
    Frames(30);
    EXPECT_NEAR(progress.value(), 0.5f, 0.02f) << "paused";
    TransitionManagerOptimized::instance->StartAnimation();
    Frames(1);
    EXPECT_LT(progress.value(), 0.02f) << "a restart starts the bar again";
    EXPECT_FALSE(bar.isExecutionFinished);
    Frames(185);
    EXPECT_TRUE(bar.isExecutionFinished);
    EXPECT_NEAR(progress.value(), 1, 1e-5);

    // No length: finished in its first step.
    Record().VideoSeconds = 0;
    bar.ChangeListner();
    EXPECT_TRUE(bar.isExecutionFinished);
}

TEST_F(EditorControlsTest, ThePlayControlShowsPauseWhilePlayingAndPlayOtherwise) {
    UIManager& editor = OpenEditor();
    PlayPhotos(2);  // 4 s
    stage::GameObject& play = *stage::GameObject::FindByName("Playback Bar")->Find("Play");
    stage::Image& icon = *play.Find("Icon")->GetComponent<stage::Image>();
    const PlayPauseIcon* follows = play.Find("Icon")->GetComponent<PlayPauseIcon>();
    ASSERT_NE(follows, nullptr) << "the play control's icon follows the state";
    const PlayPauseIcon& follower = *follows;
    ASSERT_TRUE(follower.playSprite && follower.pauseSprite);
    ASSERT_NE(follower.playSprite.Get(), follower.pauseSprite.Get());
    auto showsPause = [&] { return icon.sprite().Get() == follower.pauseSprite.Get(); };
    auto showsPlay = [&] { return icon.sprite().Get() == follower.playSprite.Get(); };

    Frames(1);
    EXPECT_TRUE(showsPause()) << "playing";
    input.Tap("Play");
    EXPECT_EQ(stage::Time::timeScale(), 0);
    EXPECT_TRUE(showsPlay()) << "paused";
    input.Tap("Play");
    EXPECT_EQ(stage::Time::timeScale(), 1);
    EXPECT_TRUE(showsPause()) << "resumed";
    input.Tap("Tap Area");  // the preview's own tap pauses too
    EXPECT_TRUE(showsPlay());
    input.Tap("Tap Area");
    EXPECT_TRUE(showsPause());

    Frames(130);  // past the end
    ASSERT_TRUE(editor.replayPanel->activeSelf());
    EXPECT_TRUE(showsPlay()) << "ended";
    input.Tap("Play");  // replay
    EXPECT_FALSE(UIVideoDuration::instance->isExecutionFinished);
    EXPECT_TRUE(showsPause()) << "playing again";
}

TEST_F(EditorControlsTest, RotateSpinsAboutTheVerticalAxisInGameTime) {
    OpenEditor();
    stage::GameObject& spinner = stage::GameObject::Create("Spinner");
    spinner.transform().SetLocalEulerAngles({10, 20, 0});
    spinner.AddComponent<Rotate>();
    Frames(30);  // it starts and turns in the first of 30 steps of 1/30 s
    EXPECT_NEAR(spinner.transform().localEulerAngles().y, 120, 0.01);
    EXPECT_NEAR(spinner.transform().localEulerAngles().x, 10, 0.01);
    stage::Time::SetTimeScale(0);
    Frames(30);
    EXPECT_NEAR(spinner.transform().localEulerAngles().y, 120, 0.01);
}

}  // namespace
