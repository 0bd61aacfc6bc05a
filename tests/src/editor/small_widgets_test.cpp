// The editor's small widgets on the fixed clock: the playback bar follows every start of the
// slideshow in game time, and Rotate spins in game time.
#include <gtest/gtest.h>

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
