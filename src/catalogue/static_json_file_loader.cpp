#include "src/catalogue/static_json_file_loader.h"

#include <optional>

#include "engine/content/resources.h"
#include "engine/platform/application.h"
#include "engine/store/settings_store.h"
#include "src/catalogue/button_generator.h"
#include "src/catalogue/catalogue_events.h"
#include "src/catalogue/sample_paths.h"
#include "src/music/audio_manager.h"
#include "src/shared/logger_helper.h"
#include "src/slideshow/image_controller.h"

STAGE_REGISTER(StaticJsonFileLoader) {
    type.Field("shoudlClearPrefs", &StaticJsonFileLoader::shoudlClearPrefs)
        .Field("imgPath", &StaticJsonFileLoader::imgPath)
        .Field("musicPath", &StaticJsonFileLoader::musicPath)
        .Operation("ExecuteTransactionMode", &StaticJsonFileLoader::ExecuteTransactionMode)
        .Operation("GenerateParticleButton", &StaticJsonFileLoader::GenerateParticleButton)
        .Operation("OnLoaduserData", &StaticJsonFileLoader::OnLoaduserData)
        .Operation("OnImageUpdate", &StaticJsonFileLoader::OnImageUpdate)
        .Operation("OnChangeMusic", &StaticJsonFileLoader::OnChangeMusic);
}

void StaticJsonFileLoader::Awake() {
    if (!instance) instance = *this;
    // The whole store is emptied, so the watermark switch, the video resolution and the download
    // marks go with it.
    if (shoudlClearPrefs) stage::SettingsStore::Main().DeleteAll();
}

void StaticJsonFileLoader::Start() {
    if (stage::Application::isAndroid()) return;
    catalogue::events->sampleStarted.Invoke();
    StartTask(ExecuteAfterSomeTimes());
}

// Each step returns on its own when its sample is missing, so a lost user data text does not keep
// the particle catalogue from being fed.
stage::Task StaticJsonFileLoader::ExecuteAfterSomeTimes() {
    co_await stage::WaitForSeconds{1};
    ExecuteTransactionMode();
    GenerateParticleButton();
}

void StaticJsonFileLoader::ExecuteTransactionMode() {
    std::optional<std::string> text = stage::Resources::LoadText(kSampleUserData);
    if (!text) {
        LoggerHelper::Print(std::string("No sample user data at ") + kSampleUserData);
        return;
    }
    // Needs a live ButtonGenerator. When the content is not a folder on disk, ContentFolder is
    // empty and the text goes on with its paths unchanged.
    ButtonGenerator::instance->OnLoadUserData(
        samplepaths::UserDataInFolder(*text, samplepaths::ContentFolder()));
}

void StaticJsonFileLoader::GenerateParticleButton() {
    std::optional<std::string> text = stage::Resources::LoadText(kSampleParticleCatalogue);
    if (!text) {
        LoggerHelper::Print(std::string("No sample particle catalogue at ") +
                            kSampleParticleCatalogue);
        return;
    }
    ButtonGenerator::instance->GenerateParticle(
        samplepaths::CatalogueInFolder(*text, samplepaths::ContentFolder()));
}

// Repeats the whole feed, one-second wait included. The platform check sits in Start, so this hook
// also feeds the samples on Android.
void StaticJsonFileLoader::OnLoaduserData() {
    StartTask(ExecuteAfterSomeTimes());
}

// Uses whatever `imgPath` holds at the moment of the call, so the field has to be set beforehand.
void StaticJsonFileLoader::OnImageUpdate() {
    ImageController::instance->GetSelectedImgPath(imgPath);
}

void StaticJsonFileLoader::OnChangeMusic() {
    AudioManager::instance->GetSelectedMusicPath(musicPath, true, {});
}
