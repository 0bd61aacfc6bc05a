// GoogleADHandlers — banners, interstitials and rewarded ads of the Google network.
//
// A single long-lived component: the first one made is `instance`; a later one destroys its
// object. Unit ids come from the settings asset, or in test-ad mode from the host ("getBanner",
// "getInter") and the network's published rewarded test id. Outcomes arrive on the main
// thread through the callbacks each request is given. Without an installed network every load
// fails at once, so no flow waits for an ad that cannot come.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/per_instance.h"
#include "engine/core/stage.h"
#include "engine/platform/ad_network.h"

class GoogleADHandlers : public stage::Component {
    STAGE_COMPONENT(GoogleADHandlers, stage::Component)

  public:
    using Callback = std::function<void()>;

    static inline stage::PerEngineRef<GoogleADHandlers> instance;
    // How a handler asks the host app for its test unit ids ("getBanner", "getInter"), per
    // engine: the host bridge fills it in when it is made (PackageManager). Empty, or no
    // answer: no host id.
    static inline stage::PerEngine<
        std::function<std::optional<std::string>(const std::string& call)>>
        askHost;

    // The platform's ads and their state belong to the live handler: a copy starts without.
    stage::PerInstance<std::unique_ptr<stage::BannerAd>> bannerView;
    stage::PerInstance<std::unique_ptr<stage::FullScreenAd>> interstitial;
    stage::PerInstance<std::unique_ptr<stage::FullScreenAd>> rewardedAd;
    stage::PerInstance<bool> isInterstitialLoaded;
    stage::PerInstance<bool> isRewardAdLoaded;
    stage::PerInstance<bool> isGoogleInitilzied;
    stage::PerInstance<Callback> OnInterAdLoaded;
    stage::PerInstance<Callback> OnInterAdClosed;

    void InitilizeData();
    void RequestBanner(stage::AdSize adSize, Callback onLoad = {});
    void DestroyBanner();
    void RequestInterstitialAd(Callback onFailedToLoad, Callback onLoaded, Callback onClosed);
    // True when the interstitial is on screen after the call: a flow that waits for its close
    // must go on by itself when nothing was shown, since no close will come.
    bool ShowInterstitialAd(Callback onAdClosed);
    void RequestRewardBasedVideo(Callback onFailedToLoad, Callback onLoaded, Callback onClosed,
                                 Callback onRewarded);
    void ShowRewardAd();

  protected:
    void Awake() override;
    void Start() override { InitilizeData(); }
    void OnDestroy() override;

  private:
    std::string BannerUnitId() const;
    std::string InterstitialUnitId() const;
    std::string RewardedUnitId() const;
};
