// stage — a simulated ad network for the desktop and for tests.
//
// It behaves like a network client: loads answer after a latency (real time, so they also
// answer while the game is paused) with a fill, no fill or a failure, as set per run; a shown
// interstitial opens, logs an impression, and closes when the viewer closes it or, when set,
// by itself after a while. What the viewer sees is drawn by an AdPresenter (the UI module
// provides one that draws a test banner and a full-screen test interstitial with a close
// control); without one, ads are invisible but keep their timing.
//
// Main thread. Outcomes are delivered in the engine's inbox phase.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/platform/ad_network.h"

namespace stage {

enum class AdFill { Fill, NoFill, Failure };

struct SimulatedAdSettings {
    AdFill banner = AdFill::Fill;
    AdFill interstitial = AdFill::Fill;
    AdFill rewarded = AdFill::Fill;
    double latencySeconds = 0.5;
    double autoCloseSeconds = -1;  // < 0: a shown ad stays until closed
};

// Draws the simulated ads. Each ad has a stable id for as long as it is shown.
class AdPresenter {
  public:
    virtual ~AdPresenter() = default;
    virtual void ShowBanner(std::uint64_t id, const std::string& label, AdSize size,
                            AdPosition position) = 0;
    virtual void HideBanner(std::uint64_t id) = 0;
    // `close` is what the full-screen ad's close control calls.
    virtual void ShowFullScreen(std::uint64_t id, const std::string& label,
                                std::function<void()> close) = 0;
    virtual void HideFullScreen(std::uint64_t id) = 0;
};

class SimulatedAdNetwork final : public AdNetwork {
  public:
    SimulatedAdNetwork(Engine& engine, std::string name, SimulatedAdSettings settings = {});
    ~SimulatedAdNetwork() override;

    SimulatedAdSettings& settings() { return settings_; }
    void SetPresenter(std::shared_ptr<AdPresenter> presenter) { presenter_ = std::move(presenter); }
    AdPresenter* presenter() const { return presenter_.get(); }
    const std::vector<std::string>& testDevices() const { return testDevices_; }
    // Every request made of the network, in order ("banner load ca-app-pub-…", "interstitial show
    // …").
    const std::vector<std::string>& requests() const { return requests_; }

    std::string name() const override { return name_; }
    void Initialize(std::function<void(const std::vector<AdapterStatus>&)> done) override;
    void AddTestDevice(const std::string& deviceId) override { testDevices_.push_back(deviceId); }
    std::unique_ptr<BannerAd> CreateBanner(const std::string& unitId, AdSize size,
                                           AdPosition position) override;
    std::unique_ptr<FullScreenAd> CreateInterstitial(const std::string& unitId) override;
    std::unique_ptr<FullScreenAd> CreateRewarded(const std::string& unitId) override;

    // Internal to the ad objects: runs `event` after `delay` seconds of real time, unless
    // `alive` has expired by then.
    void Schedule(double delay, std::weak_ptr<void> alive, std::function<void()> event);
    void Note(std::string request) { requests_.push_back(std::move(request)); }
    std::uint64_t NextAdId() { return nextAdId_++; }
    // Expires when the network goes: the ads it made may outlive it (their owners are torn
    // down in any order at exit) and then touch it no more.
    std::weak_ptr<void> lifetime() const { return lifetime_; }

  private:
    void RunDue();

    struct Event {
        double due;
        std::weak_ptr<void> alive;
        std::function<void()> run;
    };
    Engine& engine_;
    std::string name_;
    SimulatedAdSettings settings_;
    std::shared_ptr<AdPresenter> presenter_;
    std::vector<std::string> testDevices_;
    std::vector<std::string> requests_;
    std::vector<Event> events_;
    std::uint64_t nextAdId_ = 1;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // the network's own events
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
    Engine::PhaseHandlerId handler_ = 0;
};

}  // namespace stage
