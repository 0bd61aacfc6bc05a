/*
 * Drives the splash: it starts the launch work and an interstitial request side by side, then
 * moves to the preview scene. Two signals must meet in ProceedFurther: the go-ahead, which arrives
 * through LoadPreviewAndroidScreen, and the ad network's answer or its timeout. After that either
 * the ad is shown and its close opens the preview, or the preview opens directly. Both routes end
 * in OpenPreviewScene, which acts once. The dialog methods stand apart from this path.
 */
#include "src/app/launch_app.h"

#include "engine/platform/application.h"
#include "engine/platform/runtime_permissions.h"
#include "src/ads/ad_gate.h"
#include "src/ads/ad_settings.h"
#include "src/ads/facebook_ad_handler.h"
#include "src/ads/google_ad_handlers.h"
#include "src/app/package_manager.h"
#include "src/shared/app_constant.h"
#include "src/shared/logger_helper.h"

STAGE_REGISTER(LaunchApp) {
    type.Field("interAd", &LaunchApp::interAd)
        .Field("versionText", &LaunchApp::versionText)
        .Field("updateDialog", &LaunchApp::updateDialog)
        .Field("noInternet", &LaunchApp::noInternet)
        .Field("isAPICallFinished", &LaunchApp::isAPICallFinished)
        .Field("isADResponseReceived", &LaunchApp::isADResponseReceived)
        .Field("storePage", &LaunchApp::storePage)
        .Operation("TakePermission", &LaunchApp::TakePermission)
        .Operation("LoadPreviewAndroidScreen", &LaunchApp::LoadPreviewAndroidScreen)
        .Operation("ShowNoInternetDialog", &LaunchApp::ShowNoInternetDialog)
        .Operation("ShowUpdateAvailableDialog", &LaunchApp::ShowUpdateAvailableDialog)
        .Operation("OnClickRetry", &LaunchApp::OnClickRetry)
        .Operation("OnUpdateClick", &LaunchApp::OnUpdateClick)
        .Operation("OnLaterClick", &LaunchApp::OnLaterClick)
        .Operation("HideAllDialog", &LaunchApp::HideAllDialog)
        .Operation("OnExitClick", &LaunchApp::OnExitClick)
        .Operation("OpenSetting", &LaunchApp::OpenSetting)
        .Operation("OnAdFailedToLoad", &LaunchApp::OnAdFailedToLoad)
        .Operation("OnAdLoaded", &LaunchApp::OnAdLoaded)
        .Operation("OnAdClosed", &LaunchApp::OnAdClosed)
        .Operation("OpenPreviewScene", &LaunchApp::OpenPreviewScene);
}

namespace {
void Print(const std::string& text) {
    LoggerHelper::Print(text);
}

// A callback into the splash that does nothing once the splash is gone.
std::function<void()> Weakly(LaunchApp& splash, void (LaunchApp::*operation)()) {
    // Holds a Ref instead of a plain pointer and checks it at each call, because an ad handler
    // outlives the splash and may report late.
    return [self = stage::Ref<LaunchApp>(splash), operation] {
        if (LaunchApp* live = self.Get()) (live->*operation)();
    };
}
}  // namespace

void LaunchApp::Start() {
    Print("Starting app...");
    versionText->SetText("VERSION " + stage::Application::version());
    PackageManager::instance->SetContex();
    Print("Adapter: is initialized.");
    // Test mode is passed to the host before the interstitial is requested below.
    if (AdSettings::Current().isTesOnlineAd)
        PackageManager::instance->CallStaticAndroidMethod("setTestMode");
    TakePermission();
    RequestInterstitial();
}

// Starts the launch task; no permission is requested in this method.
void LaunchApp::TakePermission() {
    Print("Take Permission.");
    StartTask(CallingLaunchApp());
}

stage::Task LaunchApp::CallingLaunchApp() {
    PackageManager::instance->CallByRunOnUiThreadStaticWithContext("POPVideoStart");
    Print("CallingLaunchApp");
    // Off Android this delay sets the earliest go-ahead. With the ad requested at 0 s and answered
    // at 1 s, the splash moves on at about 3 s; with no answer, at about 5 s.
    co_await stage::WaitForSeconds{3};
    // On Android the host sends the go-ahead when its own launch work is done.
    if (!stage::Application::isAndroid()) LoadPreviewAndroidScreen();
}

// Records the start time first, since the timeout counts from it. With no network chosen, the
// answer is marked as received at once.
void LaunchApp::RequestInterstitial() {
    adRequestedAt_ = stage::Time::realtimeSinceStartup();
    switch (interAd) {
        case ADSPlatform::F:
            FaceBookADHandler::instance->LoadInterstitial(
                gameObject(), Weakly(*this, &LaunchApp::OnAdFailedToLoad),
                Weakly(*this, &LaunchApp::OnAdLoaded), Weakly(*this, &LaunchApp::OnAdClosed));
            break;
        case ADSPlatform::G:
            GoogleADHandlers::instance->RequestInterstitialAd(
                Weakly(*this, &LaunchApp::OnAdFailedToLoad), Weakly(*this, &LaunchApp::OnAdLoaded),
                Weakly(*this, &LaunchApp::OnAdClosed));
            break;
        default:
            isADResponseReceived = true;
            break;
    }
}

void LaunchApp::LoadPreviewAndroidScreen() {
    isAPICallFinished = true;
    Print("LoadPreviewAndroidScreen");
    // The go-ahead can come more than once. waiting_ stops a second ProceedFurther, which could
    // show the ad or open the preview again; previewOpened_ covers a go-ahead that comes after the
    // preview was opened another way.
    if (waiting_ || previewOpened_) {
        Print("The go-ahead has already arrived");
        return;
    }
    waiting_ = true;
    StartTask(ProceedFurther());
}

// Uses the same limit as AdGate: a request at 2 s is overdue from 7 s. It ignores whether an
// answer came, so callers check isADResponseReceived as well.
bool LaunchApp::adAnswerOverdue() const {
    return stage::Time::realtimeSinceStartup() - adRequestedAt_ >= AdGate::kAnswerTimeout;
}

// Follows the same steps as AdGate::Wait, but on the splash's own fields. LoadPreviewAndroidScreen
// sets isAPICallFinished before starting this task, so in practice the loop waits for the ad.
stage::Task LaunchApp::ProceedFurther() {
    Print("ProceedFurther 1");
    while (!((isADResponseReceived || adAnswerOverdue()) && isAPICallFinished))
        co_await stage::NextFrame{};
    Print("ProceedFurther 2");
    // Reached without an answer only through the timeout. An ad that loads later is not shown by
    // this task, which has ended.
    if (!isADResponseReceived) {
        Print("No answer from the ad network: going on without an ad");
        OpenPreviewScene();
        co_return;
    }
    AdGate::LogAdStatus();
    // The handlers report the close through the callback given with the request
    // (OnAdClosed); the one given here is kept by the handler but not called.
    if (AdGate::ShowLoadedInterstitial(interAd, Weakly(*this, &LaunchApp::OpenPreviewScene)))
        co_return;
    if (interAd != ADSPlatform::F && interAd != ADSPlatform::G) isADResponseReceived = true;
    // Nothing is on screen here, so no close will come to open the preview.
    OpenPreviewScene();
}

void LaunchApp::ShowNoInternetDialog() {
    Print("Calling No internet Dialog.!");
    noInternet->SetActive(true);
}

void LaunchApp::ShowUpdateAvailableDialog() {
    updateDialog->SetActive(true);
}

void LaunchApp::OnClickRetry() {
    noInternet->SetActive(false);
    // The method name is passed to the host as text, so its spelling must change on both sides
    // together.
    PackageManager::instance->CallByRunOnUiThreadStaticWithContext("LuanchApp");
}

void LaunchApp::OnUpdateClick() {
    // The store address is built from the running app's identifier, so a different package id
    // needs no change here.
    stage::Application::OpenURL(storePage->AppDetailsAddress(stage::Application::identifier()));
}

void LaunchApp::OnLaterClick() {
    HideAllDialog();
}

void LaunchApp::HideAllDialog() {
    if (noInternet->activeSelf()) noInternet->SetActive(false);
    if (updateDialog->activeSelf()) updateDialog->SetActive(false);
}

void LaunchApp::OnExitClick() {
    stage::Application::Quit();
}

void LaunchApp::OpenSetting() {
    stage::RuntimePermissions::Current().OpenApplicationSettings();
}

// Returns at the first permission in kPermissions that is denied for good. Other states do not
// count, so one such denial among several granted permissions gives true, and none gives false.
bool LaunchApp::IsAnyPermissionPerminantDenied() const {
    stage::RuntimePermissions& permissions = stage::RuntimePermissions::Current();
    for (const char* permission : kPermissions)
        if (permissions.Check(permission) == stage::PermissionState::DeniedForGood) return true;
    return false;
}

// A failure is an answer too. The preview is not opened here, because the go-ahead may still be
// outstanding; ProceedFurther sees the flag at its next check.
void LaunchApp::OnAdFailedToLoad() {
    isADResponseReceived = true;
}

void LaunchApp::OnAdLoaded() {
    Print("Ad Responce is reveiced");
    isADResponseReceived = true;
}

// Continues the flow after a shown ad, since ProceedFurther ended when the ad went up.
void LaunchApp::OnAdClosed() {
    OpenPreviewScene();
}

void LaunchApp::OpenPreviewScene() {
    // A late ad close after the editor was asked for must not ask again.
    if (previewOpened_) return;
    // Set before the scene load and the host call, so a second call arriving during either one
    // returns early.
    previewOpened_ = true;
    stage::Engine::Current().scenes().LoadScene(AppConstant::PREVIEW);
    PackageManager::instance->CallStaticAndroidMethod("CallHome");
}
