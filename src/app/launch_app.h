// LaunchApp — the splash: shows the version, sets up the host bridge, asks the host to start
// its launch work, requests the first interstitial, and opens the editor scene once the
// host's go-ahead and the ad network's answer are both in (after the ad, if one loaded).
//
// The go-ahead is the host message LoadPreviewAndroidScreen; off Android the launch task
// sends it to itself 3 s after the start. The first go-ahead starts the wait; a repeated one
// is logged and changes nothing, so the editor is asked for, and "CallHome" sent, once. The
// host may also show the no-internet and update dialogs at any time; their buttons are bound
// in the scene. A failed ad load counts as the network's answer, and so does no answer within
// the ad gate's timeout; a loaded ad opens the editor when it is closed, and one that does not
// show opens it at once.
//
// Main thread. The ad callbacks hold the splash weakly: an answer that arrives after the
// splash is gone does nothing.
#pragma once

#include <string>

#include "engine/core/per_instance.h"
#include "engine/core/stage.h"
#include "engine/ui/text.h"
#include "src/shared/shared_types.h"
#include "src/shared/store_page.h"

class LaunchApp : public stage::Component {
    STAGE_COMPONENT(LaunchApp, stage::Component)

  public:
    ADSPlatform interAd = ADSPlatform::N;
    stage::Ref<stage::Text> versionText;
    stage::Ref<stage::GameObject> updateDialog;
    stage::Ref<stage::GameObject> noInternet;
    bool isAPICallFinished = false;
    bool isADResponseReceived = false;
    // Where the update dialog sends the user.
    stage::Ref<StorePage> storePage;

    // The permissions the check covers.
    static constexpr const char* kPermissions[] = {"android.permission.READ_EXTERNAL_STORAGE",
                                                   "android.permission.WRITE_EXTERNAL_STORAGE",
                                                   "android.permission.RECORD_AUDIO"};

    void TakePermission();
    // Host messages.
    void LoadPreviewAndroidScreen();
    void ShowNoInternetDialog();
    void ShowUpdateAvailableDialog();
    // Dialog buttons.
    void OnClickRetry();
    void OnUpdateClick();
    void OnLaterClick();
    void HideAllDialog();
    void OnExitClick();
    void OpenSetting();

    bool IsAnyPermissionPerminantDenied() const;

    // The ad network's answers to the launch interstitial.
    void OnAdFailedToLoad();
    void OnAdLoaded();
    void OnAdClosed();

    // Loads the editor scene in place of the splash and tells the host.
    void OpenPreviewScene();

  protected:
    void Start() override;

  private:
    stage::Task CallingLaunchApp();
    stage::Task ProceedFurther();
    void RequestInterstitial();
    bool adAnswerOverdue() const;

    stage::PerInstance<double> adRequestedAt_;
    stage::PerInstance<bool> waiting_;
    stage::PerInstance<bool> previewOpened_;
};
