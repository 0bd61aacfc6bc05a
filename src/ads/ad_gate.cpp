/*
 * Ties a flow to one interstitial request through a shared State. Begin creates the State and
 * gives the handler callbacks that mark it answered or continue it; Wait polls it from the flow's
 * task and ends by showing the ad or continuing. Begin must come before Wait, and the gate must
 * stay alive while Wait runs and until a shown ad closes, because the callbacks hold the State
 * weakly.
 */
#include "src/ads/ad_gate.h"

#include "src/ads/ad_settings.h"
#include "src/ads/facebook_ad_handler.h"
#include "src/ads/google_ad_handlers.h"

// The flag is set before the call, so a close that arrives during or after the continuation finds
// it set and does nothing.
void AdGate::State::Continue() {
    if (continued) return;
    continued = true;
    if (continuation) continuation();
}

void AdGate::Begin(ADSPlatform interAd, stage::GameObject& owner,
                   std::function<void()> continuation) {
    state_ = std::make_shared<State>();
    state_->interAd = interAd;
    state_->continuation = std::move(continuation);
    state_->requestedAt = stage::Time::realtimeSinceStartup();
    // Weak, so a callback kept by a handler does not keep an old State alive. After a second
    // Begin, a late answer to the first request cannot mark the new one.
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
    // Marked as answered, so Wait does not sit out the timeout for a request that was never sent.
    state_->responded = true;
}

// With a request at 10.0 s and no answer, this turns true at 15.0 s. Before Begin it is false.
bool AdGate::timedOut() const {
    return state_ && !state_->responded &&
           stage::Time::realtimeSinceStartup() - state_->requestedAt >= kAnswerTimeout;
}

stage::Task AdGate::Wait(std::function<bool()> extraCondition) {
    std::shared_ptr<State> state = state_;
    if (!state) co_return;
    // The timeout stands in for the network's answer but not for extraCondition: with no answer
    // since 10 s and the condition met at 20 s, the wait ends at 20 s, not 15 s.
    while (!((state->responded || timedOut()) && (!extraCondition || extraCondition())))
        co_await stage::NextFrame{};
    if (!state->responded) {
        LoggerHelper::Print("No answer from the ad network: going on without an ad");
        state->Continue();
        co_return;
    }
    LogAdStatus();
    // The handlers report the close through the callback given with the request.
    if (ShowLoadedInterstitial(state->interAd, {})) co_return;
    state->Continue();
}

void AdGate::LogAdStatus() {
    GoogleADHandlers* google = GoogleADHandlers::instance.Get();
    FaceBookADHandler* facebook = FaceBookADHandler::instance.Get();
    const bool googleLoaded = google && google->isInterstitialLoaded;
    const bool facebookLoaded = facebook && facebook->isInterstitialLoaded;
    LoggerHelper::Print(std::string("AD status GOOGLE : ") + AdSettings::Flag(googleLoaded) +
                        " FACEBOOK : " + AdSettings::Flag(facebookLoaded));
}

bool AdGate::ShowLoadedInterstitial(ADSPlatform interAd, std::function<void()> onAdClosed) {
    bool tried = false;
    bool shown = false;
    if (interAd == ADSPlatform::G) {
        GoogleADHandlers* google = GoogleADHandlers::instance.Get();
        if (google && google->isInterstitialLoaded) {
            tried = true;
            shown = google->ShowInterstitialAd(std::move(onAdClosed));
        }
    } else if (interAd == ADSPlatform::F) {
        FaceBookADHandler* facebook = FaceBookADHandler::instance.Get();
        if (facebook && facebook->isInterstitialLoaded) {
            tried = true;
            shown = facebook->ShowInterstitialAd(std::move(onAdClosed));
        }
    }
    // An ad that was not loaded, or no network, returns false without this log line.
    if (tried && !shown) LoggerHelper::Print("The interstitial did not show: going on without it");
    return shown;
}
