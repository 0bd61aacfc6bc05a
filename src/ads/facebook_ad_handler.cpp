/*
 * Loads and shows Facebook banners and interstitials for one handler that outlives scene changes.
 * A load creates a new ad object, fills in its callbacks and then starts it; the callbacks pass
 * the outcome to the caller and update the handler's load and close flags. ShowInterstitialAd
 * works on the interstitial kept from the last load. Callbacks reach the handler through a Ref, so
 * an outcome that arrives after the handler is gone does not touch it.
 */
#include "src/ads/facebook_ad_handler.h"

#include "engine/core/engine.h"
#include "engine/platform/ad_networks.h"
#include "src/ads/ad_settings.h"
#include "src/shared/app_constant.h"

STAGE_REGISTER(FaceBookADHandler) {
    type.Field("isInterstitialLoaded", &FaceBookADHandler::isInterstitialLoaded)
        .Field("didClose", &FaceBookADHandler::didClose)
        .Operation("InitilizeData", &FaceBookADHandler::InitilizeData)
        .Operation("DestroyBanner", &FaceBookADHandler::DestroyBanner);
}

namespace {
// Looked up anew for each request rather than cached; null means no network is installed, and
// callers test for it.
stage::AdNetwork* Network() {
    return stage::Engine::Current().Service<stage::AdNetworks>().Find("facebook");
}

std::string BannerPlacement() {
    return AdSettings::Current().isTesAd ? AppConstant::FBID
                                         : AdSettings::Current().FacebookBannerId;
}

std::string InterstitialPlacement() {
    return AdSettings::Current().isTesAd ? AppConstant::FBID
                                         : AdSettings::Current().FacebookInterId;
}
}  // namespace

// The first handler to wake becomes the instance. A later one destroys its whole game object, not
// just this component.
void FaceBookADHandler::Awake() {
    if (!instance) {
        instance = *this;
    } else if (instance.Get() != this) {
        stage::Engine::Destroy(gameObject());
    }
    gameObject().DontDestroyOnLoad();
}

void FaceBookADHandler::OnDestroy() {
    if (adView) adView->Destroy();
    adView.reset();
    interstitialAd.reset();
}

void FaceBookADHandler::InitilizeData() {
    stage::AdNetwork* network = Network();
    if (!network) return;
    network->Initialize({});
    const std::string& device = AdSettings::Current().testFBAdDeviceId;
    if (!device.empty()) network->AddTestDevice(device);
}

// Keeps one banner at a time: the old one is destroyed before the network is looked up, so it goes
// even when no new one can be made. The caller hears of success through onLoad; a failure is only
// logged.
void FaceBookADHandler::LoadBanner(Callback onLoad, stage::AdSize adSize) {
    if (adView) {
        adView->Destroy();
        adView.reset();
    }
    stage::AdNetwork* network = Network();
    if (!network) {
        LoggerHelper::Print("Facebook Banner failed to load with error: no ad network");
        return;
    }
    adView = network->CreateBanner(BannerPlacement(), adSize, stage::AdPosition::Bottom);
    // A raw pointer is enough for the loaded callback, since the banner itself holds that
    // callback.
    stage::BannerAd* banner = adView.get();
    stage::Ref<FaceBookADHandler> self(*this);
    banner->callbacks.loaded = [banner, onLoad] {
        LoggerHelper::Print("Facebook Banner loaded.");
        if (onLoad) onLoad();
        banner->Show();
    };
    banner->callbacks.failed = [self](const std::string& error) {
        LoggerHelper::Print("Facebook Banner failed to load with error: " + error);
        // Forgets the banner; it is released once the network has finished reporting.
        if (FaceBookADHandler* h = self.Get()) {
            // The banner is moved rather than reset because its own callback is still running. The
            // inner check matters too: on a repeated failure report, moving an empty adView over
            // failedView_ would free the banner in the middle of its callback.
            if (h->adView) h->failedView_ = std::move(h->adView);
        }
    };
    banner->callbacks.impression = [] {
        LoggerHelper::Print("Facebook Banner logged impression.");
    };
    banner->callbacks.clicked = [] { LoggerHelper::Print("Facebook Banner clicked."); };
    banner->Load();
}

void FaceBookADHandler::DestroyBanner() {
    LoggerHelper::Print("Destroy facebook banner ads..");
    if (!adView) return;
    adView->Destroy();
    adView.reset();
}

void FaceBookADHandler::LoadInterstitial(stage::GameObject& gmobj, Callback onFailedToLoad,
                                         Callback onLoaded, Callback onClosed) {
    LoggerHelper::Print("Requesting FB inter Ad.!");
    stage::AdNetwork* network = Network();
    if (!network) {
        // The failure is reported before this method returns, so a caller must have its state
        // ready first, as AdGate::Begin does.
        isInterstitialLoaded = false;
        if (onFailedToLoad) onFailedToLoad();
        return;
    }
    interstitialAd = network->CreateInterstitial(InterstitialPlacement());
    stage::Ref<FaceBookADHandler> self(*this);
    stage::Ref<stage::GameObject> registered(gmobj);
    // Outcomes reach the flow only while the object the ad was registered with lives.
    auto deliver = [registered](const Callback& callback) {
        if (registered && callback) callback();
    };
    // onLoaded runs before isInterstitialLoaded turns true, so it should only note the answer.
    // AdGate does this and reads the flag later, from Wait.
    interstitialAd->callbacks.loaded = [self, deliver, onLoaded] {
        deliver(onLoaded);
        LoggerHelper::Print(" Interstitial ~Facebook ad loaded.");
        if (FaceBookADHandler* h = self.Get()) {
            h->isInterstitialLoaded = true;
            h->didClose = false;
        }
    };
    interstitialAd->callbacks.failed = [self, deliver, onFailedToLoad](const std::string& error) {
        deliver(onFailedToLoad);
        if (FaceBookADHandler* h = self.Get()) h->isInterstitialLoaded = false;
        LoggerHelper::Print("Interstitial ~Facebook ad failed to load with error: " + error);
    };
    interstitialAd->callbacks.impression = [] {
        LoggerHelper::Print("Interstitial Facebook ad logged impression.");
    };
    interstitialAd->callbacks.clicked = [] {
        LoggerHelper::Print("Interstitial Facebook ad clicked.");
    };
    // The handler is looked up after onClosed has run, because that callback may move the app on
    // and the handler may be gone by then.
    interstitialAd->callbacks.closed = [self, deliver, onClosed] {
        deliver(onClosed);
        FaceBookADHandler* h = self.Get();
        if (!h) return;
        h->didClose = true;
        LoggerHelper::Print("Interstitial Facebook ad did close.");
        h->isInterstitialLoaded = false;
        // Disposed once the network has finished reporting this close.
        h->closedAd_ = std::move(h->interstitialAd);
    };
    // Can still arrive after a close, since the closed ad is kept in closedAd_; didClose then
    // keeps this message out of the log.
    interstitialAd->callbacks.activityDestroyed = [self] {
        FaceBookADHandler* h = self.Get();
        if (h && !h->didClose)
            LoggerHelper::Print(
                "Interstitial Facebook activity destroyed without being closed first.");
    };
    interstitialAd->Load();
}

// The result is read from the ad after Show, so a show that puts nothing up returns false, as does
// having no ad at all. The close is reported through the onClosed given to LoadInterstitial.
bool FaceBookADHandler::ShowInterstitialAd(Callback onAdClosed) {
    LoggerHelper::Print("Show FB inter Ad.!");
    OnInterAdClosed = std::move(onAdClosed);
    if (interstitialAd) interstitialAd->Show();
    return interstitialAd && interstitialAd->isShowing();
}
