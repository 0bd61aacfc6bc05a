// The simulated ad network: latency, fill, showing and closing, liveness of ad objects.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/stage.h"
#include "engine/platform/ad_networks.h"
#include "engine/platform/simulated_ad_network.h"

namespace stage {
namespace {

// Drives a simulated ad network frame by frame and checks what it tells an ad's callbacks and its
// presenter. Two logs carry the evidence: the presenter appends to events what is put on or taken
// off screen, and the callbacks set by Listen append to outcomes what the ad reports. Tests create
// an ad, attach callbacks, call Load, run frames until the latency has passed, then call Show and
// compare the logs in order. The last test needs no ads and checks which engine holds an installed
// network.
class RecordingPresenter : public AdPresenter {
  public:
    std::vector<std::string> events;
    std::function<void()> closeControl;
    void ShowBanner(std::uint64_t, const std::string& label, AdSize size, AdPosition) override {
        events.push_back("show banner " + label + " " + std::to_string(size.width) + "x" +
                         std::to_string(size.height));
    }
    void HideBanner(std::uint64_t) override { events.push_back("hide banner"); }
    void ShowFullScreen(std::uint64_t, const std::string& label,
                        std::function<void()> close) override {
        events.push_back("show " + label);
        // Kept rather than called, so the ad stays up until a test invokes it in place of the
        // user's tap.
        closeControl = std::move(close);
    }
    void HideFullScreen(std::uint64_t) override { events.push_back("hide full screen"); }
};

class AdNetworkTest : public ::testing::Test {
  protected:
    AdNetworkTest()
        : engine(std::make_unique<FixedClock>(0.1), EngineOptions{1}), network(engine, "Google") {
        presenter = std::make_shared<RecordingPresenter>();
        network.SetPresenter(presenter);
        // At 0.1 s a frame, two frames (0.2 s) fall short of this and four (0.4 s) are past it;
        // the tests' frame counts rely on that margin.
        network.settings().latencySeconds = 0.3;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.RunFrame();
    }
    LogCapture log;
    // Must stay declared before network, which is constructed from it and so has to be destroyed
    // first.
    Engine engine;
    SimulatedAdNetwork network;
    std::shared_ptr<RecordingPresenter> presenter;
    std::vector<std::string> outcomes;

    // All callbacks write to one list, so ElementsAre checks their order and that none comes
    // twice.
    void Listen(AdCallbacks& c) {
        c.loaded = [this] { outcomes.push_back("loaded"); };
        c.failed = [this](const std::string& e) { outcomes.push_back("failed: " + e); };
        c.opened = [this] { outcomes.push_back("opened"); };
        c.closed = [this] { outcomes.push_back("closed"); };
        c.impression = [this] { outcomes.push_back("impression"); };
        c.rewarded = [this] { outcomes.push_back("rewarded"); };
    }
};

TEST_F(AdNetworkTest, AnInterstitialLoadsAfterTheLatencyEvenWhilePausedThenShowsAndClosesOnce) {
    auto ad = network.CreateInterstitial("unit-1");
    Listen(ad->callbacks);
    Time::SetTimeScale(0);  // real time drives the network
    ad->Load();
    Frames(2);
    EXPECT_TRUE(outcomes.empty());
    Frames(2);
    EXPECT_THAT(outcomes, ::testing::ElementsAre("loaded"));
    ad->Show();
    Frames(1);
    EXPECT_THAT(presenter->events, ::testing::ElementsAre("show Google test interstitial"));
    presenter->closeControl();
    presenter->closeControl();  // a second tap on the close control changes nothing
    Frames(2);
    EXPECT_THAT(outcomes, ::testing::ElementsAre("loaded", "opened", "impression", "closed"));
    EXPECT_FALSE(ad->isLoaded()) << "an interstitial shows once";
}

struct FillCase {
    AdFill fill;
    const char* outcome;
};

class InterstitialFill : public AdNetworkTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(InterstitialFill, AnswersAsSet) {
    network.settings().interstitial = GetParam().fill;
    auto ad = network.CreateInterstitial("unit");
    Listen(ad->callbacks);
    ad->Load();
    // Four frames make 0.4 s, past the 0.3 s latency, so the answer must be in, whether a load or
    // a failure.
    Frames(4);
    EXPECT_THAT(outcomes, ::testing::ElementsAre(GetParam().outcome));
    // The remaining checks are for ads that failed to load; a filled one would show here.
    if (GetParam().fill == AdFill::Fill) return;
    ad->Show();
    Frames(2);
    EXPECT_EQ(outcomes.size(), 1u) << "an ad that did not load shows nothing";
    EXPECT_TRUE(presenter->events.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Fills, InterstitialFill,
    ::testing::Values(FillCase{AdFill::Fill, "loaded"}, FillCase{AdFill::NoFill, "failed: No fill"},
                      FillCase{AdFill::Failure, "failed: Network error (simulated)"}));

TEST_F(AdNetworkTest, AutoCloseEndsAShownAdByItself) {
    network.settings().autoCloseSeconds = 0.5;
    auto ad = network.CreateRewarded("reward-unit");
    Listen(ad->callbacks);
    ad->Load();
    Frames(4);
    ad->Show();
    // 0.8 s of frames covers the 0.5 s before closing, and closeControl is never called, so the
    // close can only come from the setting.
    Frames(8);
    EXPECT_THAT(outcomes,
                ::testing::ElementsAre("loaded", "opened", "impression", "rewarded", "closed"));
}

TEST_F(AdNetworkTest, ADestroyedAdReportsNothingAndBannersShowAfterLoading) {
    auto interstitial = network.CreateInterstitial("unit");
    Listen(interstitial->callbacks);
    interstitial->Load();
    // Dropped while its load is still waiting; a late answer would put "loaded" in outcomes.
    interstitial.reset();
    auto banner =
        network.CreateBanner("banner-unit", AdSize::MediumRectangle(), AdPosition::Bottom);
    // Shows the banner from inside its own loaded callback, so Show has to work while the network
    // is still reporting.
    banner->callbacks.loaded = [&] { banner->Show(); };
    banner->Load();
    Frames(5);
    EXPECT_TRUE(outcomes.empty());
    EXPECT_TRUE(banner->isVisible());
    banner->Destroy();
    EXPECT_THAT(presenter->events,
                ::testing::ElementsAre("show banner Google test banner 300x250", "hide banner"));
    // A request is recorded when Load is called, so the destroyed interstitial's is still listed.
    EXPECT_THAT(network.requests(),
                ::testing::ElementsAre("interstitial load unit", "banner load banner-unit"));
}

// At exit the ads' owners (scene objects) may go after the network that made them.
TEST_F(AdNetworkTest, AdsThatOutliveTheirNetworkDoNothingAndDieQuietly) {
    auto early = std::make_unique<SimulatedAdNetwork>(engine, "Facebook");
    early->SetPresenter(presenter);
    early->settings().latencySeconds = 0;
    auto shown = early->CreateInterstitial("unit");
    auto banner = early->CreateBanner("banner-unit", AdSize::Banner(), AdPosition::Bottom);
    shown->Load();
    banner->Load();
    Frames(2);
    shown->Show();
    banner->Show();
    // Cleared before the network goes, so a hide sent by its destruction would fail the test too.
    presenter->events.clear();
    early.reset();
    shown->Close();
    shown->Load();
    banner->Hide();
    banner->Show();
    // Gives anything the ads left waiting on the engine a chance to run without their network.
    Frames(3);
    shown.reset();
    banner.reset();
    EXPECT_TRUE(presenter->events.empty());
}

// The installed networks belong to the engine: one started after (or inside) it finds none.
TEST_F(AdNetworkTest, NetworksInstalledIntoOneEngineAreNotSeenByTheNext) {
    auto installed = std::make_shared<SimulatedAdNetwork>(engine, "Google");
    engine.Service<AdNetworks>().Install("google", installed);
    {
        // Lives inside the first engine's lifetime and ends before the next check, which shows
        // that its teardown leaves the first engine's networks in place.
        Engine next(std::make_unique<FixedClock>(0.1), EngineOptions{1});
        EXPECT_EQ(next.Service<AdNetworks>().Find("google"), nullptr);
    }
    EXPECT_EQ(engine.Service<AdNetworks>().Find("google"), installed.get());
    // Installing null under a name removes what was there.
    engine.Service<AdNetworks>().Install("google", nullptr);
    EXPECT_EQ(engine.Service<AdNetworks>().Find("google"), nullptr);
}

}  // namespace
}  // namespace stage
