/*
 * Runs the playback bar from the slideshow's own events: Start subscribes to the player's
 * OnAnimationStart, and each event calls ChangeListner, which swaps the running task for a new
 * one. That task moves the slider and the time label once a frame until ExportController's
 * VideoSeconds have passed.
 */
#include "src/editor/ui_video_duration.h"

#include <algorithm>

#include "src/export/export_controller.h"
#include "src/shared/utility.h"
#include "src/slideshow/transition_manager_optimized.h"

STAGE_REGISTER(UIVideoDuration) {
    type.Field("videoSliderCommon", &UIVideoDuration::videoSliderCommon)
        .Field("currentTimeL", &UIVideoDuration::currentTimeL)
        .Operation("ChangeListner", &UIVideoDuration::ChangeListner);
}

void UIVideoDuration::Awake() {
    if (!instance) instance = this;
}

void UIVideoDuration::Start() {
    if (TransitionManagerOptimized* player = TransitionManagerOptimized::instance.Get()) {
        stage::Ref<UIVideoDuration> self(this);
        subscription_ = player->OnAnimationStart.Add([self] {
            if (UIVideoDuration* bar = self.Get()) bar->ChangeListner();
        });
    }
}

void UIVideoDuration::OnDestroy() {
    if (TransitionManagerOptimized* player = TransitionManagerOptimized::instance.Get())
        player->OnAnimationStart.Remove(subscription_);
    if (instance == this) instance.Reset();
}

void UIVideoDuration::ChangeListner() {
    // Without this stop, a restart in mid-show would leave two tasks writing different values to
    // the same slider and label.
    if (currentSliderTask) StopTask(currentSliderTask);
    currentSliderTask =
        StartTask(changeValueOverTime(0, 1, ExportController::instance->VideoSeconds));
}

// Halfway through a 10 second video counter is 5, so a run from 0 to 1 sets the bar to 0.5. With a
// duration of 0 the loop is skipped and the run counts as finished at once.
stage::Task UIVideoDuration::changeValueOverTime(float fromVal, float toVal, float duration) {
    isExecutionFinished = false;
    float counter = 0;
    while (counter < duration) {
        counter += stage::Time::deltaTime();
        if (stage::Text* label = currentTimeL.Get()) label->SetText(Utility::FormatTime(counter));
        if (stage::Slider* bar = videoSliderCommon.Get())
            bar->SetValue(fromVal + (toVal - fromVal) * std::clamp(counter / duration, 0.0f, 1.0f));
        co_await stage::NextFrame{};
    }
    isExecutionFinished = true;
}
