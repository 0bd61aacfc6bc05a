// The ad handlers and the gate by which flows wait for an interstitial.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/stage.h"
#include "engine/platform/ad_networks.h"
#include "engine/platform/application.h"
#include "engine/platform/simulated_ad_network.h"
#include "player/host/host_simulator.h"
#include "src/ads/ad_gate.h"
#include "src/ads/facebook_ad_handler.h"
#include "src/ads/google_ad_handlers.h"
#include "src/app/package_manager.h"
#include "src/shared/logger_helper.h"

namespace {

// Drives the ad gate through simulated Google and Facebook networks, with a fixed clock in place
// of real waiting. A small component starts the gate and then its wait task, and counts how often
// the gate lets it go on. The fixture builds the engine, networks, settings and ad handlers. Each
// test then sets a network's answer, starts the flow or calls a handler directly, steps frames by
// hand, and checks the count, the requests the networks recorded and the captured log. Time passes
// only through stepped frames, so the order of setup, request and stepping decides what a test
// sees.
class Flow : public stage::Component {
  public:
    AdGate gate;
    // A count rather than a flag, so that a gate continuing twice shows up as 2.
    int continued = 0;
    void Run(ADSPlatform interAd, std::function<bool()> extraCondition = {}) {
        // The callback captures this component, so the component must outlive the wait.
        gate.Begin(interAd, gameObject(), [this] { ++continued; });
        StartTask(gate.Wait(std::move(extraCondition)));
    }
};

class AdGateTest : public ::testing::Test {
  protected:
    // Each frame advances the clock by 0.1 s, so tests turn seconds into frames by multiplying by
    // ten.
    AdGateTest() : engine(std::make_unique<stage::FixedClock>(0.1), stage::EngineOptions{1}) {
        google = std::make_shared<stage::SimulatedAdNetwork>(engine, "Google");
        facebook = std::make_shared<stage::SimulatedAdNetwork>(engine, "Facebook");
        // An answer takes 0.3 s, which is three frames: after two frames a request is still
        // pending.
        google->settings().latencySeconds = facebook->settings().latencySeconds = 0.3;
        engine.Service<stage::AdNetworks>().Install("google", google);
        engine.Service<stage::AdNetworks>().Install("facebook", facebook);
        auto& logger = stage::GameObject::Create("Logger").AddComponent<LoggerHelper>();
        settings = std::make_shared<APPMANAGER>();
        settings->isLogEnabled = true;
        settings->GoogleInterId = "google-inter";
        settings->FacebookInterId = "facebook-inter";
        // The settings object is shared, so a test can still change it after the handlers exist.
        logger.appManager = settings;
        auto& ads = stage::GameObject::Create("Ads");
        ads.AddComponent<GoogleADHandlers>();
        ads.AddComponent<FaceBookADHandler>();
        flow = &stage::GameObject::Create("Flow").AddComponent<Flow>();
    }
    // The interop host and the platform are static state; without this reset, a test that switches
    // to Android would leak into the next one.
    ~AdGateTest() override {
        stage::JavaInterop::Install(nullptr);
        stage::Application::SetPlatform(stage::RuntimePlatform::Desktop);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.RunFrame();
    }

    // Declared before the engine, so it is built first and destroyed last and can catch messages
    // from the engine's whole life.
    stage::LogCapture log;
    stage::Engine engine;
    std::shared_ptr<stage::SimulatedAdNetwork> google, facebook;
    std::shared_ptr<APPMANAGER> settings;
    // Not owned here: the component belongs to its game object.
    Flow* flow;
};

TEST_F(AdGateTest, WithNoNetworkChosenTheFlowContinuesAtOnceWithoutAskingAnyNetwork) {
    flow->Run(ADSPlatform::N);
    // No frame has run yet, so the flow continued within Run itself.
    EXPECT_EQ(flow->continued, 1);
    EXPECT_TRUE(google->requests().empty());
    EXPECT_TRUE(facebook->requests().empty());
    EXPECT_TRUE(log.Contains("AD status GOOGLE : False FACEBOOK : False")) << log.Text();
}

TEST_F(AdGateTest, AFailedLoadOpensTheGateWithoutShowingAnything) {
    google->settings().interstitial = stage::AdFill::NoFill;
    flow->Run(ADSPlatform::G);
    Frames(2);
    EXPECT_EQ(flow->continued, 0);
    Frames(1);  // the answer comes after 0.3 s, and the gate opens in the same frame's task check
    EXPECT_EQ(flow->continued, 1);
    // Further frames would reveal a second continue after the failed load.
    Frames(5);
    EXPECT_EQ(flow->continued, 1);
    // The load comes first because the flow asks for it before any frame has run.
    EXPECT_THAT(google->requests(),
                ::testing::ElementsAre("interstitial load google-inter", "initialize"));
}

// The name becomes the suffix of the generated test's name, so it must be unique and hold only
// letters, digits or underscores.
struct NetworkCase {
    const char* name;
    ADSPlatform interAd;
};

class LoadedInterstitial : public AdGateTest, public ::testing::WithParamInterface<NetworkCase> {};

TEST_P(LoadedInterstitial, ContinuesExactlyOnceWhenTheShownAdIsClosed) {
    stage::SimulatedAdNetwork& network = GetParam().interAd == ADSPlatform::G ? *google : *facebook;
    // The ad closes itself ten frames after it is shown. It loads at about frame 3, so it is still
    // up at frame 5 and gone well before frame 20.
    network.settings().autoCloseSeconds = 1.0;
    flow->Run(GetParam().interAd);
    Frames(5);  // loaded and shown
    EXPECT_EQ(flow->continued, 0) << "the ad is on screen";
    EXPECT_THAT(network.requests(), ::testing::Contains(::testing::HasSubstr("interstitial show")));
    Frames(15);
    EXPECT_EQ(flow->continued, 1);
}

TEST_P(LoadedInterstitial, ANetworkThatNeverAnswersLetsTheFlowGoOnAfterTheTimeout) {
    stage::SimulatedAdNetwork& network = GetParam().interAd == ADSPlatform::G ? *google : *facebook;
    network.settings().latencySeconds = 1e9;
    flow->Run(GetParam().interAd);
    // The timeout in frames, less two. For a timeout of T seconds this stops at frame 10T - 2, and
    // the three frames below end at 10T + 1, just past it.
    Frames(static_cast<int>(AdGate::kAnswerTimeout * 10) - 2);
    EXPECT_EQ(flow->continued, 0);
    Frames(3);
    EXPECT_EQ(flow->continued, 1);
    EXPECT_TRUE(log.Contains("No answer from the ad network")) << log.Text();
    EXPECT_THAT(network.requests(),
                ::testing::Not(::testing::Contains(::testing::HasSubstr("interstitial show"))));
}

TEST_P(LoadedInterstitial, AShowThatPutsNothingOnScreenContinuesAtOnce) {
    // The handler's flag says loaded, but the network holds no ad: the show only logs and no
    // close will come, so the flow must not wait for one.
    stage::SimulatedAdNetwork& network = GetParam().interAd == ADSPlatform::G ? *google : *facebook;
    network.settings().interstitial = stage::AdFill::NoFill;
    bool released = false;
    // The extra condition holds the flow back; otherwise the failed load would open the gate at
    // the third frame, before the flag can be changed.
    flow->Run(GetParam().interAd, [&] { return released; });
    Frames(5);
    // A reference to the handler's own field, so the assignment below changes what the gate sees.
    bool& loaded = GetParam().interAd == ADSPlatform::G
                       ? GoogleADHandlers::instance->isInterstitialLoaded
                       : FaceBookADHandler::instance->isInterstitialLoaded;
    ASSERT_FALSE(loaded);
    loaded = true;
    released = true;
    Frames(1);
    EXPECT_EQ(flow->continued, 1);
    EXPECT_TRUE(log.Contains("The interstitial did not show")) << log.Text();
}

INSTANTIATE_TEST_SUITE_P(Networks, LoadedInterstitial,
                         ::testing::Values(NetworkCase{"Google", ADSPlatform::G},
                                           NetworkCase{"Facebook", ADSPlatform::F}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdGateTest, TestModeAsksTheHostForGoogleUnitsAndUsesTheFixedFacebookPlacement) {
    auto host = std::make_shared<pulsereel::HostSimulator>(engine, pulsereel::HostSettings{});
    host->settings();
    stage::ApplicationIdentity identity;
    identity.identifier = host->settings().applicationId;
    stage::Application::SetIdentity(identity);
    stage::JavaInterop::Install(host);
    stage::Application::SetPlatform(stage::RuntimePlatform::Android);
    stage::GameObject::Create("Bridge").AddComponent<PackageManager>().SetContex();
    // Set after the handlers were created, so the requests below must read the mode when they are
    // made.
    settings->isTesAd = true;
    GoogleADHandlers::instance->RequestInterstitialAd({}, {}, {});
    GoogleADHandlers::instance->RequestBanner(stage::AdSize::Banner());
    FaceBookADHandler::instance->LoadInterstitial(flow->gameObject(), {}, {}, {});
    // The unit comes from the host, not from the configured "google-inter".
    EXPECT_THAT(google->requests(),
                ::testing::Contains("interstitial load " + host->settings().interstitialId));
    EXPECT_THAT(google->requests(),
                ::testing::Contains("banner load " + host->settings().bannerId));
    EXPECT_THAT(facebook->requests(),
                ::testing::Contains("interstitial load IMG_16_9_APP_INSTALL#YOUR_PLACEMENT_ID"));
    EXPECT_EQ(host->CallsNamed("getInter").size(), 1u);
}

TEST_F(AdGateTest, ASecondHandlerRemovesItsObjectAndBothSurviveSceneLoads) {
    auto& extra = stage::GameObject::Create("Ads (copy)");
    stage::Ref<stage::GameObject> extraRef(extra);
    extra.AddComponent<GoogleADHandlers>();
    // One frame lets the duplicate's removal take effect, after which the weak reference reads as
    // empty.
    Frames(1);
    EXPECT_FALSE(extraRef);
    // Objects in the persistent scene are kept when other scenes are loaded, so membership is
    // checked here without loading one.
    EXPECT_EQ(GoogleADHandlers::instance->gameObject().scene(), &engine.scenes().persistentScene());
    // Initialization also waits for the 0.3 s latency: one frame is too early, six are enough.
    EXPECT_TRUE(GoogleADHandlers::instance->isGoogleInitilzied == false);
    Frames(5);
    EXPECT_TRUE(GoogleADHandlers::instance->isGoogleInitilzied)
        << "the simulated adapter reports ready";
    EXPECT_TRUE(log.Contains("Adapter: Google (simulated) is initialized.")) << log.Text();
}

}  // namespace
