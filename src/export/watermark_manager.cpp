/*
 * Keeps the three preview watermarks in step with the stored WATERMARKKEY: changes are written to
 * the store, and ShowAll applies them to the objects.
 */
#include "src/export/watermark_manager.h"

#include "engine/store/settings_store.h"
#include "src/shared/app_constant.h"

STAGE_REGISTER(WatermarkManager) {
    type.Field("portaitWaterMark", &WatermarkManager::portaitWaterMark)
        .Field("squareWaterMark", &WatermarkManager::squareWaterMark)
        .Field("landscapeWaterMark", &WatermarkManager::landscapeWaterMark)
        .Operation("ManageWatermark", &WatermarkManager::ManageWatermark)
        .Operation("DisableWatermarkLogo", &WatermarkManager::DisableWatermarkLogo);
}

void WatermarkManager::Awake() {
    if (!instance) instance = this;
}

void WatermarkManager::Start() {
    // Must come before ManageWatermark, which reads the key back and takes a missing one as off.
    stage::SettingsStore::Main().SetInt(AppConstant::WATERMARKKEY, 1);
    isWatermarkEnable = true;
    ManageWatermark();
}

void WatermarkManager::ManageWatermark() {
    isWatermarkEnable = stage::SettingsStore::Main().GetInt(AppConstant::WATERMARKKEY, 0) != 0;
    ShowAll(isWatermarkEnable);
}

void WatermarkManager::DisableWatermarkLogo() {
    // Stored as well as applied, so a later ManageWatermark call keeps the marks hidden.
    stage::SettingsStore::Main().SetInt(AppConstant::WATERMARKKEY, 0);
    isWatermarkEnable = false;
    ShowAll(false);
}

void WatermarkManager::ShowAll(bool shown) {
    // Walks pointers to the members, so no handle is copied; unset marks are skipped.
    for (stage::Ref<stage::GameObject>* mark :
         {&portaitWaterMark, &squareWaterMark, &landscapeWaterMark})
        if (stage::GameObject* object = mark->Get()) object->SetActive(shown);
}
