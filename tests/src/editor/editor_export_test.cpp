// The editor's export: one press is one export, and an ad network that never answers holds
// it only a few seconds before the render scene activates without an ad.
#include <gtest/gtest.h>

#include "engine/core/stage.h"
#include "engine/platform/ad_networks.h"
#include "engine/platform/simulated_ad_network.h"
#include "src/ads/facebook_ad_handler.h"
#include "src/ads/google_ad_handlers.h"
#include "src/editor/editor_export.h"
#include "tests/support/editor_stand_in.h"

namespace {

// Stands in for the render scene: counts its builds.
struct RenderScene : stage::SceneLoader {
    // Two presses that each started an export would build the scene twice, so this count is what
    // tells one export from two.
    int builds = 0;
    // Only this one name is known, so a load of another scene cannot pass for the render scene.
    bool HasScene(std::string_view name) const override { return name == "CardSlideScene"; }
    std::vector<std::unique_ptr<stage::GameObject>> Build(std::string_view) override {
        ++builds;
        std::vector<std::unique_ptr<stage::GameObject>> roots;
        roots.push_back(stage::GameObject::CreateDetached("Render root"));
        return roots;
    }
};

class EditorExportTest : public ::testing::Test {
  protected:
    // The clock adds a thirtieth of a second with each frame, so 30 frames are one second. The
    // network is installed before the ad handlers exist, and the closing frame lets the components
    // start before a test presses Export.
    EditorExportTest()
        : engine(std::make_unique<stage::FixedClock>(1.0 / 30), stage::EngineOptions{1}) {
        engine.scenes().SetLoader(&scenes);
        google = std::make_shared<stage::SimulatedAdNetwork>(engine, "Google");
        engine.Service<stage::AdNetworks>().Install("google", google);
        editor = std::make_unique<pulsereeltest::EditorStandIn>();
        editor->settings->GoogleInterId = "google-inter";
        auto& ads = stage::GameObject::Create("Ads");
        ads.AddComponent<GoogleADHandlers>();
        ads.AddComponent<FaceBookADHandler>();
        exporter = &editor->ui->gameObject().AddComponent<EditorExport>();
        engine.RunFrame();
    }
    // `scenes` is declared after `engine` and so is destroyed before it. Clearing the loader here
    // keeps the engine from holding a pointer to a dead object while it shuts down.
    ~EditorExportTest() override { engine.scenes().SetLoader(nullptr); }
    // Frames until the render scene is active, at most `limit`.
    int FramesUntilRenderScene(int limit) {
        // Counts from 1, so a result above 0 means the scene was reached, and -1 means the limit
        // ran out.
        for (int frame = 1; frame <= limit; ++frame) {
            engine.RunFrame();
            if (engine.scenes().activeScene().name() == "CardSlideScene") return frame;
        }
        return -1;
    }

    stage::LogCapture log;
    stage::Engine engine;
    RenderScene scenes;
    std::shared_ptr<stage::SimulatedAdNetwork> google;
    std::unique_ptr<pulsereeltest::EditorStandIn> editor;
    EditorExport* exporter = nullptr;
};

TEST_F(EditorExportTest, APressTwiceStartsOneExport) {
    // The network answers, but with no ad, so the export need not wait for the timeout and fits in
    // 60 frames, two seconds.
    google->settings().interstitial = stage::AdFill::NoFill;
    editor->ui->interAd = ADSPlatform::G;
    // Taken after the setup's frame, so requests made while the handlers started are left out of
    // the comparison.
    const std::size_t before = google->requests().size();
    exporter->Export();
    // No frame runs between the presses: the second arrives while the first export is still under
    // way.
    exporter->Export();
    EXPECT_GT(FramesUntilRenderScene(60), 0);
    EXPECT_EQ(scenes.builds, 1);
    EXPECT_EQ(google->requests().size(), before + 1) << "one interstitial asked for";
}

TEST_F(EditorExportTest, AnAdNetworkThatNeverAnswersHoldsTheExportOnlyAFewSeconds) {
    // A billion seconds of delay lies far beyond the 900 frames (30 s) the test allows, so no
    // answer can arrive.
    google->settings().latencySeconds = 1e9;
    editor->ui->interAd = ADSPlatform::G;
    exporter->Export();
    const int frames = FramesUntilRenderScene(30 * 30);
    ASSERT_GT(frames, 0) << "the export went on without the ad";
    // The lower bound shows that the wait really took place. A timeout of 4 s, for example, would
    // need at least 4 * 30 - 2 = 118 frames; the 2 leaves room for where the frame boundaries
    // fall.
    EXPECT_GE(frames, static_cast<int>(AdGate::kAnswerTimeout * 30) - 2);
    EXPECT_TRUE(log.Contains("No answer from the ad network"));
    EXPECT_EQ(scenes.builds, 1);
}

}  // namespace
