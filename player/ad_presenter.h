// pulsereel — what the simulated ad networks look like on the desktop.
//
// UiAdPresenter draws the simulated networks' ads with the engine's UI, on a canvas of its
// own above every scene (it survives scene loads): a banner is a labelled strip of its size
// at the bottom or top of the screen; a full-screen ad covers the screen, catches every tap
// aimed at what lies behind it, and has a close control in its top-right corner that closes
// the ad as a viewer would. Sizes are in points of a 360 × 640 portrait screen, as ad sizes
// are given.
//
// InstallSimulatedAds installs a simulated "google" and "facebook" network that share one
// presenter, for the player's runs.
//
// Main thread. The presenter holds weak handles to what it made: objects that went with the
// engine read empty, and it builds its canvas again on the next ad.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/stage.h"
#include "engine/platform/simulated_ad_network.h"

namespace pulsereel {

class UiAdPresenter final : public stage::AdPresenter {
  public:
    static constexpr const char* kCanvasName = "Simulated Ads";
    static constexpr int kSortingOrder = 1000;  // above the app's own canvases

    void ShowBanner(std::uint64_t id, const std::string& label, stage::AdSize size,
                    stage::AdPosition position) override;
    void HideBanner(std::uint64_t id) override;
    void ShowFullScreen(std::uint64_t id, const std::string& label,
                        std::function<void()> close) override;
    void HideFullScreen(std::uint64_t id) override;

    // The object that shows ad `id`, or nullptr when none is shown.
    stage::GameObject* Shown(std::uint64_t id) const;

  private:
    stage::GameObject& Canvas();
    void Remove(std::uint64_t id);

    struct ShownAd {
        stage::Ref<stage::GameObject> object;
        std::shared_ptr<bool> open;  // full-screen ads: whether the close control still answers
    };
    stage::Ref<stage::GameObject> canvas_;
    std::map<std::uint64_t, ShownAd> shown_;
};

struct SimulatedAds {
    std::shared_ptr<stage::SimulatedAdNetwork> google;
    std::shared_ptr<stage::SimulatedAdNetwork> facebook;
    std::shared_ptr<UiAdPresenter> presenter;
};

SimulatedAds InstallSimulatedAds(stage::Engine& engine,
                                 const stage::SimulatedAdSettings& settings = {});

}  // namespace pulsereel
