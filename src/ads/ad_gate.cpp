/*
 * Runs one interstitial attempt around a shared State. Begin replaces that State and starts the
 * request, the ad callbacks set its flags, and Wait polls for the answer before it picks between
 * showing the ad and moving on. Begin has to come before Wait, which ends at once, running
 * nothing, while there is no State.
 */
#include "src/ads/ad_gate.h"

#include "src/ads/ad_settings.h"
#include "src/ads/facebook_ad_handler.h"
#include "src/ads/google_ad_handlers.h"

void AdGate::State::Continue() {
    // The flag is set before the call, so a second close report, or a continuation that leads back
    // here, returns at once.
    if (continued) return;
    continued = true;
    if (continuation) continuation();
}

void AdGate::Begin(ADSPlatform interAd, stage::GameObject& owner,
                   std::function<void()> continuation) {
    state_ = std::make_shared<State>();
    state_->interAd = interAd;
    state_->continuation = std::move(continuation);
    // The callbacks hold the State weakly, so an ad left over from an earlier attempt neither
    // keeps that State alive nor marks the new one.
    std::weak_ptr<State> weak = state_;
    auto answered = [weak] {
        if (auto s = weak.lock()) s->responded = true;
    };
    auto closed = [weak] {
        if (auto s = weak.lock()) s->Continue();
    };
    switch (interAd) {
        case ADSPlatform::F:
            if (FaceBookADHandler* fb = FaceBookADHandler::instance.Get()) {
                fb->LoadInterstitial(owner, answered, answered, closed);
                return;
            }
            break;
        case ADSPlatform::G:
            if (GoogleADHandlers* google = GoogleADHandlers::instance.Get()) {
                google->RequestInterstitialAd(answered, answered, closed);
                return;
            }
            break;
        default:
            break;
    }
    // No network chosen, or no handler to ask: nothing to wait for.
    if (interAd != ADSPlatform::G && interAd != ADSPlatform::F)
        LoggerHelper::Print("No interstitial ad is used here.");
    state_->responded = true;
}

stage::Task AdGate::Wait(std::function<bool()> extraCondition) {
    // The task keeps its own reference, so another Begin cannot free the State during the wait.
    // The extra condition is asked only once the network has answered.
    std::shared_ptr<State> state = state_;
    if (!state) co_return;
    while (!(state->responded && (!extraCondition || extraCondition())))
        co_await stage::NextFrame{};

    GoogleADHandlers* google = GoogleADHandlers::instance.Get();
    FaceBookADHandler* facebook = FaceBookADHandler::instance.Get();
    bool googleLoaded = google && google->isInterstitialLoaded;
    bool facebookLoaded = facebook && facebook->isInterstitialLoaded;
    LoggerHelper::Print(std::string("AD status GOOGLE : ") + AdSettings::Flag(googleLoaded) +
                        " FACEBOOK : " + AdSettings::Flag(facebookLoaded));
    if (state->interAd == ADSPlatform::G && googleLoaded) {
        google->ShowInterstitialAd({});
        co_return;
    }
    if (state->interAd == ADSPlatform::F && facebookLoaded) {
        facebook->ShowInterstitialAd({});
        co_return;
    }
    state->Continue();
}
