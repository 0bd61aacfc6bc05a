/*
 * Maps each setting to an integer key in the main settings store and keeps no copy in the
 * component, so every instance reads and writes the same values. Download marks have one key per
 * bundle id, built from a shared prefix.
 */
#include "src/catalogue/player_prefs_helper.h"

#include "engine/store/settings_store.h"
#include "src/shared/app_constant.h"

STAGE_REGISTER(PlayerPrefsHelper) {
    type.Operation("WatermarkEnable", &PlayerPrefsHelper::WatermarkEnable)
        .Operation("WatermarkDisable", &PlayerPrefsHelper::WatermarkDisable)
        .Operation("SetVideoResolution", &PlayerPrefsHelper::SetVideoResolution)
        .Operation("DoDownloadMarkBG", &PlayerPrefsHelper::DoDownloadMarkBG);
}

void PlayerPrefsHelper::Awake() {
    if (!instance)
        instance = *this;  // a destroyed instance reads empty, so a new one takes the slot
}

void PlayerPrefsHelper::WatermarkEnable() {
    stage::SettingsStore::Main().SetInt(AppConstant::WATERMARKKEY, 1);
}
void PlayerPrefsHelper::WatermarkDisable() {
    stage::SettingsStore::Main().SetInt(AppConstant::WATERMARKKEY, 0);
}

bool PlayerPrefsHelper::GetWatermarkSetting() {
    return stage::SettingsStore::Main().GetInt(AppConstant::WATERMARKKEY, 0) != 0;
}

void PlayerPrefsHelper::SetVideoResolution(int id) {
    stage::SettingsStore::Main().SetInt(AppConstant::VIDEORESOLUTIONKEY, id);
}

// The first read writes 3, so the key exists from then on. Later reads map 1 to SD and 2 to HD;
// any other stored number, such as 3, 0 or 7, yields full HD instead of failing.
VideoResolution PlayerPrefsHelper::GetVideoResolution() {
    stage::SettingsStore& store = stage::SettingsStore::Main();
    if (!store.HasKey(AppConstant::VIDEORESOLUTIONKEY)) {
        store.SetInt(AppConstant::VIDEORESOLUTIONKEY, 3);
        return VideoResolution::FULLHD;
    }
    switch (store.GetInt(AppConstant::VIDEORESOLUTIONKEY, 3)) {
        case 1:
            return VideoResolution::SD;
        case 2:
            return VideoResolution::HD;
        default:
            return VideoResolution::FULLHD;
    }
}

std::string PlayerPrefsHelper::DownloadMarkKey(int id) {
    return std::string(AppConstant::TRANSITION) + std::to_string(id);
}

// Marking the same bundle again rewrites the same 1, so a repeated call changes nothing.
void PlayerPrefsHelper::DoDownloadMarkBG(int num) {
    stage::SettingsStore::Main().SetInt(DownloadMarkKey(num), 1);
}
