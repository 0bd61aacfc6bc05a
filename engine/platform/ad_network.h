// stage — clients of the ad networks: banners, interstitials and rewarded ads.
//
// The app's ad handlers talk to a network through these interfaces; on a device they wrap
// the networks' client packages, on the desktop the simulated network (simulated_ad_network.h)
// plays them. Every outcome is reported on the main thread, in a later frame than the call
// that caused it, through the callbacks set on the ad object. An ad object reports nothing
// after it was destroyed.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace stage {

struct AdSize {
    int width = 320;
    int height = 50;
    static constexpr AdSize Banner() { return {320, 50}; }  // the standard banner
    static constexpr AdSize MediumRectangle() { return {300, 250}; }
    bool operator==(const AdSize&) const = default;
};

enum class AdPosition { Bottom, Top };

struct AdapterStatus {
    std::string name;
    bool ready = false;
};

// Callbacks shared by every ad kind; a network calls those that apply.
struct AdCallbacks {
    std::function<void()> loaded;
    std::function<void(const std::string& error)> failed;
    std::function<void()> impression;
    std::function<void()> clicked;
    std::function<void()> opened;
    std::function<void()> closed;
    std::function<void()> rewarded;
    std::function<void()> activityDestroyed;
};

class BannerAd {
  public:
    virtual ~BannerAd() = default;
    AdCallbacks callbacks;
    virtual void Load() = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void Destroy() = 0;
    virtual bool isLoaded() const = 0;
    virtual bool isVisible() const = 0;
    virtual AdSize size() const = 0;
};

// Interstitials and rewarded ads: full-screen, shown once after loading.
class FullScreenAd {
  public:
    virtual ~FullScreenAd() = default;
    AdCallbacks callbacks;
    virtual void Load() = 0;
    virtual bool isLoaded() const = 0;
    // Shows the ad if it is loaded; the network decides what showing an unloaded ad does.
    virtual void Show() = 0;
    virtual bool isShowing() const = 0;
    // The viewer dismisses the ad (the close control).
    virtual void Close() = 0;
    virtual void Destroy() = 0;
};

class AdNetwork {
  public:
    virtual ~AdNetwork() = default;
    virtual std::string name() const = 0;
    // `done` receives the state of each adapter once the network is ready.
    virtual void Initialize(std::function<void(const std::vector<AdapterStatus>&)> done) = 0;
    virtual void AddTestDevice(const std::string& deviceId) = 0;
    virtual std::unique_ptr<BannerAd> CreateBanner(const std::string& unitId, AdSize size,
                                                   AdPosition position) = 0;
    virtual std::unique_ptr<FullScreenAd> CreateInterstitial(const std::string& unitId) = 0;
    virtual std::unique_ptr<FullScreenAd> CreateRewarded(const std::string& unitId) = 0;
};

}  // namespace stage
