/*
 * Takes the user from the editor to the render scene by way of an ad gate. Export starts the scene
 * load, gives the gate a callback and starts ShowAd to wait on it; the callback runs
 * GoToRenderingScreen, which activates the held scene. That scene is kept in the UIManager's
 * sceneManager, so Export has to run before GoToRenderingScreen.
 */
#include "src/editor/editor_export.h"

#include "src/ads/facebook_ad_handler.h"
#include "src/ads/google_ad_handlers.h"
#include "src/editor/ui_manager.h"
#include "src/music/audio_manager.h"
#include "src/shared/app_constant.h"
#include "src/shared/logger_helper.h"

STAGE_REGISTER(EditorExport) {
    type.Operation("Export", &EditorExport::Export)
        .Operation("GoToRenderingScreen", &EditorExport::GoToRenderingScreen);
}

void EditorExport::Awake() {
    instance = this;
}

void EditorExport::Export() {
    if (exporting_) {
        LoggerHelper::Print("Export is already on its way");
        return;
    }
    // Set before any other work and not cleared again in this class, so a second call stops at the
    // check above.
    exporting_ = true;
    UIManager& editor = *UIManager::instance;
    // Started first, so the scene can load while the ad is on screen.
    editor.sceneManager =
        stage::Engine::Current().scenes().LoadSceneInBackground(AppConstant::RENDERING);
    editor.ShowLoadingPanel();
    if (AudioManager* music = AudioManager::instance.Get()) music->StopAudio();
    if (editor.replayPanel) editor.replayPanel->SetActive(false);
    if (editor.bannerAd == ADSPlatform::F) {
        if (FaceBookADHandler* facebook = FaceBookADHandler::instance.Get())
            facebook->DestroyBanner();
    } else if (editor.bannerAd == ADSPlatform::G) {
        if (GoogleADHandlers* google = GoogleADHandlers::instance.Get()) google->DestroyBanner();
    }
    editor.isADResponseReceived = false;
    // The callback holds a weak reference, so it does nothing if this component is gone when the
    // gate lets go.
    gate_.Begin(editor.interAd, gameObject(), [self = stage::Ref<EditorExport>(*this)] {
        if (EditorExport* live = self.Get()) live->GoToRenderingScreen();
    });
    if (editor.interAd != ADSPlatform::G && editor.interAd != ADSPlatform::F) {
        // With neither network chosen no ad will answer, so the response is marked as received
        // here.
        editor.isADResponseReceived = true;
        LoggerHelper::Print("Edit screen Got NO Inter ad");
    }
    // Follows Begin, since ShowAd waits on the gate that Begin sets up.
    StartTask(ShowAd());
    if (editor.resolutionDialog) editor.PopUpShowHide(editor.resolutionDialog, false, false);
}

stage::Task EditorExport::ShowAd() {
    // The gate goes on without an ad when the network does not answer in time, or when a
    // loaded ad does not show.
    co_await gate_.Wait();
    // The editor may have been replaced by the render scene during the wait, hence the null check.
    if (UIManager* editor = UIManager::instance.Get()) editor->isADResponseReceived = false;
}

void EditorExport::GoToRenderingScreen() {
    UIManager& editor = *UIManager::instance;
    editor.HideLoadingPanel();
    editor.sceneManager.AllowActivation();
}
