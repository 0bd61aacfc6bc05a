// FaceBookADHandler — banners and interstitials of the Facebook network.
//
// A single long-lived component, like GoogleADHandlers. Placement ids come from the settings
// asset, or in test-ad mode the network's published test placement. An interstitial is
// registered with a scene object: when that object is gone, its outcomes are no longer
// delivered. Without an installed network every load fails at once.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/per_instance.h"
#include "engine/core/stage.h"
#include "engine/platform/ad_network.h"

class FaceBookADHandler : public stage::Component {
    STAGE_COMPONENT(FaceBookADHandler, stage::Component)

  public:
    using Callback = std::function<void()>;

    static inline stage::PerEngineRef<FaceBookADHandler> instance;

    // The platform's ads and their state belong to the live handler: a copy starts without.
    stage::PerInstance<std::unique_ptr<stage::BannerAd>> adView;
    stage::PerInstance<std::unique_ptr<stage::FullScreenAd>> interstitialAd;
    stage::PerInstance<bool> isInterstitialLoaded;
    stage::PerInstance<bool> didClose;
    stage::PerInstance<Callback> OnInterAdLoaded;
    stage::PerInstance<Callback> OnInterAdClosed;

    void InitilizeData();
    void LoadBanner(Callback onLoad, stage::AdSize adSize);
    void DestroyBanner();
    void LoadInterstitial(stage::GameObject& gmobj, Callback onFailedToLoad, Callback onLoaded,
                          Callback onClosed);
    // True when the interstitial is on screen after the call (see GoogleADHandlers).
    bool ShowInterstitialAd(Callback onAdClosed);

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    // Ads that reported their end from inside their own callback; freed with the next one.
    stage::PerInstance<std::unique_ptr<stage::BannerAd>> failedView_;
    stage::PerInstance<std::unique_ptr<stage::FullScreenAd>> closedAd_;
};
