/*
 * Stands in for an ad network inside the engine: banner and full-screen ads queue their outcomes
 * on the network as timed events, and an Inbox phase handler runs the ones that are due. Callbacks
 * come from that queue, not from inside Load, Show or Close, so a caller is not re-entered by its
 * own request. Two lifetimes guard this: an event carries a weak reference to its owner's alive
 * token, and an ad holds one to the network, tested before network_ is used. Show has no effect
 * until a load has been filled and its event has run.
 */
#include "engine/platform/simulated_ad_network.h"

#include "engine/core/log.h"

namespace stage {
namespace {

std::string FillError(AdFill fill) {
    return fill == AdFill::NoFill ? "No fill" : "Network error (simulated)";
}

// Calls a copy of the callback: the callback may destroy the ad it belongs to, so nothing of
// the ad may be touched once it returns.
template <class Callback, class... Args>
void Report(const Callback& callback, Args&&... args) {
    Callback copy = callback;
    if (copy) copy(std::forward<Args>(args)...);
}

// A filled load outlasts hiding: Hide() leaves loaded_ set, so the banner can be shown again
// without another Load(), and each such showing reports its own impression.
class SimulatedBanner final : public BannerAd {
  public:
    SimulatedBanner(SimulatedAdNetwork& network, std::string unitId, AdSize size,
                    AdPosition position)
        : network_(network),
          networkLifetime_(network.lifetime()),
          unitId_(std::move(unitId)),
          size_(size),
          position_(position),
          id_(network.NextAdId()) {}
    ~SimulatedBanner() override { Destroy(); }

    void Load() override {
        if (networkGone()) return;
        network_.Note("banner load " + unitId_);
        // Read when the request is made and captured by value, so changing the settings while a
        // load is pending does not alter its answer.
        AdFill fill = network_.settings().banner;
        network_.Schedule(network_.settings().latencySeconds, alive_, [this, fill] {
            if (fill == AdFill::Fill) {
                loaded_ = true;
                Report(callbacks.loaded);
            } else {
                Report(callbacks.failed, FillError(fill));
            }
        });
    }
    void Show() override {
        if (!loaded_ || visible_ || networkGone()) return;
        visible_ = true;
        if (auto* presenter = network_.presenter())
            presenter->ShowBanner(id_, network_.name() + " test banner", size_, position_);
        // Queued whether or not there is a presenter, so impressions keep coming on a headless
        // run.
        network_.Schedule(0, alive_, [this] { Report(callbacks.impression); });
    }
    void Hide() override {
        if (!visible_) return;
        // Cleared before the network is tested, so isVisible() is right even when the network has
        // gone.
        visible_ = false;
        if (networkGone()) return;
        if (auto* presenter = network_.presenter()) presenter->HideBanner(id_);
    }
    void Destroy() override {
        Hide();
        // Expires this banner's queued events, so no callback arrives after Destroy(). A later
        // Load() is still noted, but with a null token its outcome is dropped.
        alive_.reset();
        loaded_ = false;
    }
    bool isLoaded() const override { return loaded_; }
    bool isVisible() const override { return visible_; }
    AdSize size() const override { return size_; }

  private:
    bool networkGone() const { return networkLifetime_.expired(); }

    SimulatedAdNetwork& network_;
    std::weak_ptr<void> networkLifetime_;
    std::string unitId_;
    AdSize size_;
    AdPosition position_;
    std::uint64_t id_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    bool loaded_ = false;
    bool visible_ = false;
};

// One filled load pays for one showing. The fill is fixed at construction, unlike a banner's, so a
// changed setting affects only full-screen ads created afterwards.
class SimulatedFullScreen final : public FullScreenAd {
  public:
    SimulatedFullScreen(SimulatedAdNetwork& network, std::string kind, std::string unitId,
                        AdFill fill)
        : network_(network),
          networkLifetime_(network.lifetime()),
          kind_(std::move(kind)),
          unitId_(std::move(unitId)),
          fill_(fill),
          id_(network.NextAdId()) {}
    ~SimulatedFullScreen() override { Destroy(); }

    void Load() override {
        if (networkGone()) return;
        network_.Note(kind_ + " load " + unitId_);
        network_.Schedule(network_.settings().latencySeconds, alive_, [this] {
            if (fill_ == AdFill::Fill) {
                loaded_ = true;
                Report(callbacks.loaded);
            } else {
                Report(callbacks.failed, FillError(fill_));
            }
        });
    }
    bool isLoaded() const override { return loaded_; }
    void Show() override {
        if (networkGone()) return;
        network_.Note(kind_ + " show " + unitId_);
        if (!loaded_ || showing_) {
            Log::Warning(network_.name() + ": " + kind_ +
                         " shown before it loaded; nothing is shown");
            return;
        }
        loaded_ = false;  // an ad shows once
        showing_ = true;
        if (auto* presenter = network_.presenter())
            presenter->ShowFullScreen(id_, network_.name() + " test " + kind_, [this] { Close(); });
        network_.Schedule(0, alive_, [this] {
            // Copied first because the opened callback may destroy this ad, and its callbacks with
            // it.
            auto impression = callbacks.impression;
            Report(callbacks.opened);
            Report(impression);
        });
        if (network_.settings().autoCloseSeconds >= 0) {
            network_.Schedule(network_.settings().autoCloseSeconds, alive_, [this] { Close(); });
        }
    }
    bool isShowing() const override { return showing_; }
    void Close() override {
        // A repeated close of the same showing ends here, so its callbacks are queued once.
        if (!showing_) return;
        showing_ = false;
        if (networkGone()) return;
        if (auto* presenter = network_.presenter()) presenter->HideFullScreen(id_);
        // The reward is reported before the close, so a game can grant it before it resumes. The
        // closed callback is copied first, since the rewarded one may destroy the ad.
        network_.Schedule(0, alive_, [this] {
            auto closed = callbacks.closed;
            if (kind_ == "rewarded") Report(callbacks.rewarded);
            Report(closed);
        });
    }
    void Destroy() override {
        // Hides the ad without going through Close(): destroying a shown ad reports neither a
        // reward nor a close.
        if (showing_) {
            showing_ = false;
            auto* presenter = networkGone() ? nullptr : network_.presenter();
            if (presenter) presenter->HideFullScreen(id_);
        }
        alive_.reset();
        loaded_ = false;
    }

  private:
    bool networkGone() const { return networkLifetime_.expired(); }

    SimulatedAdNetwork& network_;
    std::weak_ptr<void> networkLifetime_;
    std::string kind_;
    std::string unitId_;
    AdFill fill_;
    std::uint64_t id_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    bool loaded_ = false;
    bool showing_ = false;
};

}  // namespace

SimulatedAdNetwork::SimulatedAdNetwork(Engine& engine, std::string name,
                                       SimulatedAdSettings settings)
    : engine_(engine), name_(std::move(name)), settings_(settings) {
    handler_ =
        engine_.AddPhaseHandler(FramePhase::Inbox, "simulated ads " + name_, [this] { RunDue(); });
}

SimulatedAdNetwork::~SimulatedAdNetwork() {
    // The handler captures this, so it must not outlive the network. Events still queued are
    // discarded unanswered.
    engine_.RemovePhaseHandler(handler_);
}

void SimulatedAdNetwork::Initialize(std::function<void(const std::vector<AdapterStatus>&)> done) {
    Note("initialize");
    // Always reports ready, whatever fills are set. Loading does not depend on it: ads answer even
    // if this was never called.
    Schedule(settings_.latencySeconds, alive_, [this, done] {
        if (done) done({{name_ + " (simulated)", true}});
    });
}

std::unique_ptr<BannerAd> SimulatedAdNetwork::CreateBanner(const std::string& unitId, AdSize size,
                                                           AdPosition position) {
    return std::make_unique<SimulatedBanner>(*this, unitId, size, position);
}

std::unique_ptr<FullScreenAd> SimulatedAdNetwork::CreateInterstitial(const std::string& unitId) {
    return std::make_unique<SimulatedFullScreen>(*this, "interstitial", unitId,
                                                 settings_.interstitial);
}

std::unique_ptr<FullScreenAd> SimulatedAdNetwork::CreateRewarded(const std::string& unitId) {
    // Close() compares this exact kind string to decide whether to report a reward; it also
    // appears in the request log and the label.
    return std::make_unique<SimulatedFullScreen>(*this, "rewarded", unitId, settings_.rewarded);
}

// Turns the delay into an absolute due time: 0.5 requested at time 10 is due at 10.5. A negative
// delay counts as zero.
void SimulatedAdNetwork::Schedule(double delay, std::weak_ptr<void> alive,
                                  std::function<void()> event) {
    events_.push_back(
        {engine_.time().unscaledTime + std::max(0.0, delay), std::move(alive), std::move(event)});
}

void SimulatedAdNetwork::RunDue() {
    const double now = engine_.time().unscaledTime;
    // Outcomes may schedule further events; run what was due when the phase began.
    std::vector<Event> due;
    std::vector<Event> later;
    // The tiny tolerance keeps rounding from holding an event back a frame. Due events run in the
    // order they were scheduled, not by due time.
    for (Event& e : events_) (e.due <= now + 1e-9 ? due : later).push_back(std::move(e));
    // Must precede the callbacks: what they schedule is appended here and, even with zero delay,
    // waits for the next pass.
    events_ = std::move(later);
    for (Event& e : due) {
        // Tested just before each run, because an earlier callback in this pass may have destroyed
        // the owner.
        if (e.alive.expired()) continue;
        // Caught per event, so one throwing callback does not lose the rest of the batch.
        try {
            e.run();
        } catch (const std::exception& error) {
            Log::Error(name_ + ": an ad callback failed: " + error.what());
        }
    }
}

}  // namespace stage
