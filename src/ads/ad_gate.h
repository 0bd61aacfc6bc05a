// AdGate — how a flow waits for an interstitial before it moves on.
//
// Begin() requests the interstitial of the chosen network (Facebook registers it with the
// flow's object); both a load and a failure count as the network's answer. Wait() is a timed
// task of the flow: once a frame it checks for the answer (and the flow's own extra
// condition), logs both networks' load state, then shows the ad, whose close runs the
// continuation, or runs the continuation at once when nothing loaded or no network is chosen.
// The continuation runs exactly once.
//
// Nothing waits for good: a network that has not answered within kAnswerTimeout real seconds
// of the request counts as having nothing to show, and a show that puts nothing on screen
// (an ad the network no longer holds) continues at once, since no close would ever come. An
// ad that is on screen still waits for the viewer to close it.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/stage.h"
#include "src/shared/shared_types.h"

class AdGate {
  public:
    // How long a flow waits for an ad network's answer to a load (real seconds).
    static constexpr double kAnswerTimeout = 5;

    AdGate() = default;

    void Begin(ADSPlatform interAd, stage::GameObject& owner, std::function<void()> continuation);
    stage::Task Wait(std::function<bool()> extraCondition = {});

    bool responded() const { return state_ && state_->responded; }
    bool continued() const { return state_ && state_->continued; }
    // True once kAnswerTimeout real seconds have passed since Begin without an answer.
    bool timedOut() const;

    // Logs "AD status GOOGLE : {0} FACEBOOK : {1}" with both handlers' load flags.
    static void LogAdStatus();
    // Shows the interstitial of `interAd` when its handler reports one loaded. True when an ad
    // is on screen afterwards; false (logged when a show was tried) when the flow must go on.
    static bool ShowLoadedInterstitial(ADSPlatform interAd, std::function<void()> onAdClosed);

  private:
    struct State {
        ADSPlatform interAd = ADSPlatform::N;
        bool responded = false;
        bool continued = false;
        double requestedAt = 0;
        std::function<void()> continuation;
        void Continue();
    };
    std::shared_ptr<State> state_;
};
