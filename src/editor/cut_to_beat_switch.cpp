/*
 * Keeps a stored on/off setting, the export record's cut mode and a two-sprite indicator in step.
 * The record is the state that isOn and ShowState read; the setting is read in Start and written
 * in Apply. Toggle and SetCutToBeat both end in Apply. The export controller must exist before
 * Start runs.
 */
#include "src/editor/cut_to_beat_switch.h"

#include "engine/core/log_excerpt.h"
#include "engine/store/settings_store.h"
#include "src/export/export_controller.h"
#include "src/shared/app_constant.h"
#include "src/shared/logger_helper.h"
#include "src/slideshow/transition_manager_optimized.h"

STAGE_REGISTER(CutToBeatSwitch) {
    type.Field("state", &CutToBeatSwitch::state)
        .Field("onOffSprite", &CutToBeatSwitch::onOffSprite)
        .Operation("Toggle", &CutToBeatSwitch::Toggle)
        .Operation("SetCutToBeat", &CutToBeatSwitch::SetCutToBeat);
}

void CutToBeatSwitch::Start() {
    // Only a stored 1 means on; a setting that was never stored reads as 0, so the even clock is
    // the default.
    const bool on = stage::SettingsStore::Main().GetInt(AppConstant::CUTTOBEATKEY, 0) == 1;
    ExportController::instance->cutMode = on ? CutMode::Beat : CutMode::Even;
    ShowState();
}

bool CutToBeatSwitch::isOn() const {
    const ExportController* record = ExportController::instance.Get();
    // Without a record the switch counts as off, so Toggle then asks for on.
    return record && record->cutMode == CutMode::Beat;
}

void CutToBeatSwitch::Toggle() {
    Apply(!isOn());
}

void CutToBeatSwitch::SetCutToBeat(const std::string& value) {
    // The match is exact, including case: "True" matches neither list and is only logged.
    for (const char* on : {"true", "on", "beat", "1"})
        if (value == on) return Apply(true);
    for (const char* off : {"false", "off", "even", "0"})
        if (value == off) return Apply(false);
    LoggerHelper::Print("SetCutToBeat() neither on nor off: " + stage::LogExcerpt(value));
}

void CutToBeatSwitch::ShowState() {
    // Unless there are exactly two sprites, the image keeps what it shows.
    if (stage::Image* image = state.Get())
        if (onOffSprite.size() == 2) image->SetSprite(onOffSprite[isOn() ? 0 : 1]);
}

void CutToBeatSwitch::Apply(bool on) {
    stage::SettingsStore::Main().SetInt(AppConstant::CUTTOBEATKEY, on ? 1 : 0);
    if (ExportController* record = ExportController::instance.Get())
        record->cutMode = on ? CutMode::Beat : CutMode::Even;
    // Must follow the change to the record, because ShowState asks isOn, which reads it.
    ShowState();
    LoggerHelper::Print(std::string("Cut to beat is ") + (on ? "on" : "off"));
    // A show that is playing starts over with the new plan; one that has not started, or has
    // ended, plans with it at its next start.
    TransitionManagerOptimized* player = TransitionManagerOptimized::instance.Get();
    if (player && player->IsInvoking("PlayNextAnimation")) player->StartAnimation();
}
