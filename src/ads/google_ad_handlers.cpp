/*
 * Runs Google banners, interstitials and rewarded ads for one handler that outlives scene changes.
 * Start initializes the network and creates the rewarded ad; banners and interstitials are created
 * anew for each request, while the rewarded ad is reused. Request methods fill in the callbacks
 * before calling Load, and the load flags set by those callbacks tell other code what can be
 * shown. Callbacks reach the handler through a Ref, so a late outcome does not touch a destroyed
 * one.
 */
#include "src/ads/google_ad_handlers.h"

#include "engine/core/engine.h"
#include "engine/platform/ad_networks.h"
#include "src/ads/ad_settings.h"
#include "src/shared/app_constant.h"

STAGE_REGISTER(GoogleADHandlers) {
    type.Field("isInterstitialLoaded", &GoogleADHandlers::isInterstitialLoaded)
        .Field("isRewardAdLoaded", &GoogleADHandlers::isRewardAdLoaded)
        .Field("isGoogleInitilzied", &GoogleADHandlers::isGoogleInitilzied)
        .Operation("InitilizeData", &GoogleADHandlers::InitilizeData)
        .Operation("DestroyBanner", &GoogleADHandlers::DestroyBanner)
        .Operation("ShowRewardAd", &GoogleADHandlers::ShowRewardAd);
}

namespace {
stage::AdNetwork* Network() {
    return stage::Engine::Current().Service<stage::AdNetworks>().Find("google");
}

// The host's test unit id ("getBanner", "getInter"); empty off Android.
std::string HostUnitId(const char* call) {
    // Both an unset askHost and a host that gives no answer end as an empty id, so callers need no
    // separate case.
    if (!GoogleADHandlers::askHost) return {};
    return GoogleADHandlers::askHost(call).value_or("");
}
}  // namespace

// A copy is a fresh handler: ads are not shared.
void GoogleADHandlers::Awake() {
    if (!instance) {
        instance = *this;
    } else if (instance.Get() != this) {
        stage::Engine::Destroy(gameObject());
    }
    gameObject().DontDestroyOnLoad();
}

// The banner goes through DestroyBanner so that the network is told to remove it before the
// pointer is dropped.
void GoogleADHandlers::OnDestroy() {
    DestroyBanner();
    interstitial.reset();
    rewardedAd.reset();
}

std::string GoogleADHandlers::BannerUnitId() const {
    return AdSettings::Current().isTesAd ? HostUnitId("getBanner")
                                         : AdSettings::Current().GoogleBannerId;
}

std::string GoogleADHandlers::InterstitialUnitId() const {
    return AdSettings::Current().isTesAd ? HostUnitId("getInter")
                                         : AdSettings::Current().GoogleInterId;
}

// In test mode this id is a constant, unlike the banner and interstitial ids, so it does not
// depend on askHost.
std::string GoogleADHandlers::RewardedUnitId() const {
    return AdSettings::Current().isTesAd ? AppConstant::REWARDGID
                                         : AdSettings::Current().GoogleRewardId;
}

void GoogleADHandlers::InitilizeData() {
    stage::AdNetwork* network = Network();
    if (!network) {
        stage::Log::Warning(
            "GoogleADHandlers: no Google ad network is installed; no Google ads will load.");
        return;
    }
    // Initialization may finish after the handler is destroyed, so the callback holds a Ref and
    // checks it.
    stage::Ref<GoogleADHandlers> self(*this);
    network->Initialize([self](const std::vector<stage::AdapterStatus>& adapters) {
        GoogleADHandlers* handler = self.Get();
        if (!handler) return;
        for (const auto& adapter : adapters) {
            if (!adapter.ready) continue;
            // One ready adapter with a name is enough. A ready adapter without a name plus a named
            // one that is not ready leave the flag unchanged; adding a ready, named adapter sets
            // it.
            if (!adapter.name.empty()) handler->isGoogleInitilzied = true;
            LoggerHelper::Print("Adapter: " + adapter.name + " is initialized.");
        }
    });
    // Created here without waiting for the initialization callback, but not loaded;
    // RequestRewardBasedVideo does the loading.
    rewardedAd = network->CreateRewarded(RewardedUnitId());
}

// The old banner is removed even when no network is found. onLoad runs only on success; failures
// go to the log, so a caller must not wait on onLoad alone.
void GoogleADHandlers::RequestBanner(stage::AdSize adSize, Callback onLoad) {
    LoggerHelper::Print("Loading google banner ads..");
    DestroyBanner();
    LoggerHelper::Print("Google Banner Loading...");
    stage::AdNetwork* network = Network();
    if (!network) {
        LoggerHelper::Print("failed to laod google banner : no ad network");
        return;
    }
    bannerView = network->CreateBanner(BannerUnitId(), adSize, stage::AdPosition::Bottom);
    stage::BannerAd* banner = bannerView.get();
    banner->callbacks.failed = [](const std::string& error) {
        LoggerHelper::Print("failed to laod google banner : " + error);
    };
    // A Google banner shows itself once it has loaded.
    banner->callbacks.loaded = [banner, onLoad] {
        // Shown before onLoad runs, the reverse of the Facebook handler's order.
        banner->Show();
        if (onLoad) onLoad();
    };
    banner->Load();
}

// Does nothing without a banner, so OnDestroy and RequestBanner call it without checking.
void GoogleADHandlers::DestroyBanner() {
    if (!bannerView) return;
    bannerView->Destroy();
    bannerView.reset();
}

// Outcomes are not tied to a scene object here, unlike the Facebook handler, so callers must pass
// callbacks that tolerate their owner being gone. AdGate uses a weak pointer for this and
// LaunchApp uses Weakly.
void GoogleADHandlers::RequestInterstitialAd(Callback onFailedToLoad, Callback onLoaded,
                                             Callback onClosed) {
    LoggerHelper::Print(std::string("Loading google inter ads.. isInterstitialLoaded status : ") +
                        AdSettings::Flag(isInterstitialLoaded));
    // Cleared before the new ad exists; otherwise the flag of the previous ad would make the new,
    // unloaded one look ready.
    isInterstitialLoaded = false;
    stage::AdNetwork* network = Network();
    if (!network) {
        interstitial.reset();
        // Runs before this method returns, so the caller's state must already be set up.
        if (onFailedToLoad) onFailedToLoad();
        return;
    }
    interstitial = network->CreateInterstitial(InterstitialUnitId());
    stage::Ref<GoogleADHandlers> self(*this);
    // The flag is set before onLoaded, so the callback can already read it as true.
    interstitial->callbacks.loaded = [self, onLoaded] {
        LoggerHelper::Print(" Google interstitial ad is loaded...");
        if (GoogleADHandlers* h = self.Get()) h->isInterstitialLoaded = true;
        if (onLoaded) onLoaded();
    };
    interstitial->callbacks.failed = [self, onFailedToLoad](const std::string&) {
        if (GoogleADHandlers* h = self.Get()) h->isInterstitialLoaded = false;
        if (onFailedToLoad) onFailedToLoad();
    };
    interstitial->callbacks.closed = [onClosed] {
        if (onClosed) onClosed();
    };
    interstitial->Load();
}

bool GoogleADHandlers::ShowInterstitialAd(Callback onAdClosed) {
    LoggerHelper::Print("Show google inter ads..");
    OnInterAdClosed = std::move(onAdClosed);
    // Asks the ad itself instead of trusting isInterstitialLoaded, which a close does not reset.
    if (interstitial && interstitial->isLoaded()) {
        interstitial->Show();
    } else {
        LoggerHelper::Print("Google Inter ad is not loaded...");
    }
    return interstitial && interstitial->isShowing();
}

void GoogleADHandlers::RequestRewardBasedVideo(Callback onFailedToLoad, Callback onLoaded,
                                               Callback onClosed, Callback onRewarded) {
    LoggerHelper::Print("Requesting google reward ads...");
    // Empty when InitilizeData found no network or has not run yet, so creation is tried again
    // here.
    if (!rewardedAd) {
        stage::AdNetwork* network = Network();
        if (!network) {
            if (onFailedToLoad) onFailedToLoad();
            return;
        }
        rewardedAd = network->CreateRewarded(RewardedUnitId());
    }
    stage::Ref<GoogleADHandlers> self(*this);
    // The rewarded ad is reused, so assigning these callbacks replaces those of the previous
    // request; an earlier caller hears nothing more.
    rewardedAd->callbacks.loaded = [self, onLoaded] {
        if (GoogleADHandlers* h = self.Get()) h->isRewardAdLoaded = true;
        if (onLoaded) onLoaded();
    };
    rewardedAd->callbacks.failed = [self, onFailedToLoad](const std::string&) {
        if (GoogleADHandlers* h = self.Get()) h->isRewardAdLoaded = false;
        if (onFailedToLoad) onFailedToLoad();
    };
    rewardedAd->callbacks.rewarded = [onRewarded] {
        if (onRewarded) onRewarded();
    };
    // The flag drops before onClosed runs, so a callback that requests the next ad starts from a
    // cleared state.
    rewardedAd->callbacks.closed = [self, onClosed] {
        if (GoogleADHandlers* h = self.Get()) h->isRewardAdLoaded = false;
        if (onClosed) onClosed();
    };
    rewardedAd->Load();
}

void GoogleADHandlers::ShowRewardAd() {
    LoggerHelper::Print("Showing google reward ads...");
    if (rewardedAd && rewardedAd->isLoaded() && isRewardAdLoaded) {
        rewardedAd->Show();
        // Cleared at once rather than at the close, so a second call in between does not show the
        // ad again.
        isRewardAdLoaded = false;
    }
}
