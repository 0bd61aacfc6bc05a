// FaceBookADHandler — banners and interstitials of the Facebook network.
//
// A single long-lived component, like GoogleADHandlers. Placement ids come from the settings
// asset, or in test-ad mode the network's published test placement. An interstitial is
// registered with a scene object: when that object is gone, its outcomes are no longer
// delivered. Without an installed network every load fails at once.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/stage.h"
#include "engine/platform/ad_network.h"

class FaceBookADHandler : public stage::Component {
    STAGE_COMPONENT(FaceBookADHandler, stage::Component)

  public:
    using Callback = std::function<void()>;

    static inline stage::Ref<FaceBookADHandler> instance;

    std::unique_ptr<stage::BannerAd> adView;
    std::unique_ptr<stage::FullScreenAd> interstitialAd;
    bool isInterstitialLoaded = false;
    bool didClose = false;
    Callback OnInterAdLoaded;
    Callback OnInterAdClosed;

    FaceBookADHandler() = default;
    FaceBookADHandler(const FaceBookADHandler& other);

    void InitilizeData();
    void LoadBanner(Callback onLoad, stage::AdSize adSize);
    void DestroyBanner();
    void LoadInterstitial(stage::GameObject& gmobj, Callback onFailedToLoad, Callback onLoaded,
                          Callback onClosed);
    void ShowInterstitialAd(Callback onAdClosed);

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    // Ads that reported their end from inside their own callback; freed with the next one.
    std::unique_ptr<stage::BannerAd> failedView_;
    std::unique_ptr<stage::FullScreenAd> closedAd_;
};
