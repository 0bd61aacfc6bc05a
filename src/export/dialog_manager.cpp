/*
 * Runs the render scene's progress bar and answers the rate-us buttons. Update turns the
 * shouldExecuteSlider flag into one changeValueOverTime task, which writes the same fraction to
 * whichever of the slider, fill picture and text are set. Start reads the stored rate-us switch,
 * and both buttons end in Capture::GoToShareScreen when a Capture exists.
 */
#include "src/export/dialog_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/application.h"
#include "engine/store/settings_store.h"
#include "src/export/capture.h"
#include "src/export/export_controller.h"
#include "src/shared/app_constant.h"
#include "src/shared/logger_helper.h"

STAGE_REGISTER(DialogManager) {
    type.Field("downloaderSlide", &DialogManager::downloaderSlide)
        .Field("prTxt", &DialogManager::prTxt)
        .Field("fillableImage", &DialogManager::fillableImage)
        .Field("loadingPanel", &DialogManager::loadingPanel)
        .Field("renderingDialog", &DialogManager::renderingDialog)
        .Field("rateUsDialog", &DialogManager::rateUsDialog)
        .Field("storePage", &DialogManager::storePage)
        .Operation("OnClickRateUs", &DialogManager::OnClickRateUs)
        .Operation("OnClickLater", &DialogManager::OnClickLater);
}

// Clamps first, so -0.2 gives "0 %" and 1.3 gives "100 %". Rounding goes to the nearest whole
// number: 0.996 already reads "100 %".
std::string DialogManager::FormatPercent(float progress) {
    const long long percent = std::llround(std::clamp(progress, 0.0f, 1.0f) * 100.0f);
    return std::to_string(percent) + " %";
}

void DialogManager::Awake() {
    instance = this;
}

void DialogManager::Start() {
    stage::SettingsStore& store = stage::SettingsStore::Main();
    // Writes the default only when the key is absent, so a 0 stored by OnClickRateUs survives
    // later starts.
    if (!store.HasKey(AppConstant::RATEUSKEY)) store.SetInt(AppConstant::RATEUSKEY, 1);
    shouldShowRateUsDialog = store.GetInt(AppConstant::RATEUSKEY, 1) != 0;
    LoggerHelper::Print(std::string("Rate us dialog will : ") +
                        (shouldShowRateUsDialog ? "Enable" : "Disable"));
}

void DialogManager::Update() {
    try {
        if (downloaderSlide && shouldExecuteSlider) {
            // Cleared before the task starts, so one request gives one run. While downloaderSlide
            // is unset the flag stays up and the request waits.
            shouldExecuteSlider = false;
            StartTask(changeValueOverTime(0, 1, ExportController::instance->VideoSeconds));
        }
    } catch (const std::exception& e) {
        LoggerHelper::Print(std::string("Found an error on Dialog manager :- ") + e.what());
    }
}

stage::Task DialogManager::changeValueOverTime(float fromVal, float toVal, float duration) {
    float counter = 0;
    if (stage::Image* fill = fillableImage.Get()) fill->SetFillAmount(0);
    // A duration of 0 skips the loop, so the division below never sees it.
    while (counter < duration) {
        counter += stage::Time::timeScale() == 0 ? stage::Time::unscaledDeltaTime()
                                                 : stage::Time::deltaTime();
        // The last step usually overshoots: with a duration of 10, a counter of 2.5 gives 0.25,
        // and 10.02 is held at 1, so the bar ends exactly on toVal.
        const float t = std::clamp(counter / duration, 0.0f, 1.0f);
        const float p = std::clamp(fromVal + (toVal - fromVal) * t, 0.0f, 1.0f);
        prInZero = p;
        if (stage::Slider* slider = downloaderSlide.Get()) slider->SetValueWithoutNotify(p);
        if (stage::Image* fill = fillableImage.Get()) fill->SetFillAmount(p);
        if (stage::Text* text = prTxt.Get()) text->SetText(FormatPercent(p));
        co_await stage::NextFrame{};
    }
}

void DialogManager::OnClickRateUs() {
    stage::SettingsStore::Main().SetInt(AppConstant::RATEUSKEY, 0);
    // An exception while opening the store page is only logged, so the hand-over below still
    // happens.
    try {
        if (StorePage* page = storePage.Get())
            stage::Application::OpenURL(page->AppDetailsAddress(stage::Application::identifier()));
    } catch (const std::exception& e) {
        LoggerHelper::Print(std::string("Found an error on OnClickRateUs() ") + e.what());
    }
    if (Capture* capture = Capture::instance.Get()) capture->GoToShareScreen();
}

// Leaves RATEUSKEY alone, so the dialog stays enabled for the next start.
void DialogManager::OnClickLater() {
    if (Capture* capture = Capture::instance.Get()) capture->GoToShareScreen();
}
