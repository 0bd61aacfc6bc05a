// UIVideoDuration — the playback bar under the preview. At every start or restart of the
// slideshow it runs from 0 to 1 over the video's length in game time, so it stands still while
// the preview is paused, and shows the time played as minutes and seconds. `isExecutionFinished`
// tells play/replay whether the preview has reached its end.
//
// The first one made is `instance`. At most one bar task runs: a restart stops the previous one.
// Main thread.
#pragma once

#include "engine/core/stage.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "src/slideshow/slide_show_event.h"

class UIVideoDuration : public stage::Component {
    STAGE_COMPONENT(UIVideoDuration, stage::Component)

  public:
    static inline stage::PerEngineRef<UIVideoDuration> instance;

    stage::TaskHandle currentSliderTask;
    stage::Ref<stage::Slider> videoSliderCommon;
    stage::Ref<stage::Text> currentTimeL;
    bool isExecutionFinished = false;

    // The slideshow (re)started: the bar starts again from 0.
    void ChangeListner();
    stage::Task changeValueOverTime(float fromVal, float toVal, float duration);

  protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    SlideShowEvent::Id subscription_ = 0;
};
