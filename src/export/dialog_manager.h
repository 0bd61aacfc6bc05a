// DialogManager — the render scene's progress dialog and its rate-us dialog.
//
// When the recorder sets `shouldExecuteSlider`, the next frame starts the progress bar, which
// runs from 0 to 1 over the video's length (ExportController::VideoSeconds), in game time, or
// in real time while the time scale is 0: the slider, the fill picture and the percentage
// follow it. The rate-us buttons store the user's answer and lead on to the recorder's
// hand-over. `instance` is the last one made. Main thread.
#pragma once

#include <string>

#include "engine/core/stage.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "src/shared/store_page.h"

class DialogManager : public stage::Component {
    STAGE_COMPONENT(DialogManager, stage::Component)

  public:
    static inline stage::PerEngineRef<DialogManager> instance;

    stage::Ref<stage::Slider> downloaderSlide;
    stage::Ref<stage::Text> prTxt;
    stage::Ref<stage::Image> fillableImage;
    stage::Ref<stage::GameObject> loadingPanel;
    stage::Ref<stage::GameObject> renderingDialog;
    stage::Ref<stage::GameObject> rateUsDialog;
    // Where the rate button leads (the app's page in the store).
    stage::Ref<StorePage> storePage;
    bool shouldShowRateUsDialog = false;
    bool shouldExecuteSlider = false;
    float prInZero = 0;

    // "42 %" for 0.42: a whole percentage.
    static std::string FormatPercent(float progress);

    stage::Task changeValueOverTime(float fromVal, float toVal, float duration);
    void OnClickRateUs();
    void OnClickLater();

  protected:
    void Awake() override;
    void Start() override;
    void Update() override;
};
