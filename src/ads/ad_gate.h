// AdGate — how a flow waits for an interstitial before it moves on.
//
// Begin() requests the interstitial of the chosen network (Facebook registers it with the
// flow's object); both a load and a failure count as the network's answer. Wait() is a timed
// task of the flow: once a frame it checks for the answer (and the flow's own extra
// condition), logs both networks' load state, then shows the ad, whose close runs the
// continuation, or runs the continuation at once when nothing loaded or no network is chosen.
// The continuation runs exactly once.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/stage.h"
#include "src/shared/shared_types.h"

class AdGate {
  public:
    AdGate() = default;

    void Begin(ADSPlatform interAd, stage::GameObject& owner, std::function<void()> continuation);
    stage::Task Wait(std::function<bool()> extraCondition = {});

    bool responded() const { return state_ && state_->responded; }
    bool continued() const { return state_ && state_->continued; }

  private:
    struct State {
        ADSPlatform interAd = ADSPlatform::N;
        bool responded = false;
        bool continued = false;
        std::function<void()> continuation;
        void Continue();
    };
    std::shared_ptr<State> state_;
};
