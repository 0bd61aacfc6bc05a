// The desktop's simulated ads as the viewer sees them: a banner strip at the bottom, and a
// full-screen ad over the app whose close control closes it through the network.
#include <gtest/gtest.h>

#include "engine/platform/ad_networks.h"
#include "engine/render/pixel_readback.h"
#include "engine/ui/input_script.h"
#include "player/ad_presenter.h"
#include "tests/engine/render/render_fixture.h"

namespace {

using stage::testing::PixelAt;

// Draws simulated ads into a 360 × 640 screen and judges them by pixel colours and by the ad's own
// state. Each test creates an ad, sets its callbacks, then loads it; the loaded callback shows it,
// and drawing frames carries the ad through its latency of 0.1 s.
class AdPresenterTest : public stage::testing::RenderTest {
  protected:
    static constexpr int kWidth = 360, kHeight = 640;

    AdPresenterTest() {
        StartScreen(kWidth, kHeight);
        stage::SimulatedAdSettings settings;
        settings.latencySeconds = 0.1;
        ads = pulsereel::InstallSimulatedAds(engine, settings);
    }

    // The banner yellow, within a little of it.
    static bool IsBannerColour(stage::testing::Rgba p) {
        // Blue under 100 is what keeps white from passing, and green between 201 and 229 keeps out
        // pure yellow and orange.
        return p.r > 240 && p.g > 200 && p.g < 230 && p.b < 100;
    }

    pulsereel::SimulatedAds ads;
};

TEST_F(AdPresenterTest, ABannerIsAStripOfItsSizeAtTheBottomUntilItIsDestroyed) {
    auto banner =
        ads.google->CreateBanner("unit", stage::AdSize::Banner(), stage::AdPosition::Bottom);
    // The callback captures the local by reference, so the banner must stay in scope while frames
    // are drawn.
    banner->callbacks.loaded = [&] { banner->Show(); };
    banner->Load();
    for (int i = 0; i < 5; ++i) Frame();
    stage::Picture image = Frame();
    // 320 × 50 points of a 360-point-wide screen: here, the same in pixels.
    if (const char* out = std::getenv("PULSEREEL_BANNER_PNG"))
        stage::SavePng(render().screenTarget(), out);
    // Centred, 320 of 360 pixels leave 20 on either side, so the strip spans x 20 to 340 and y 590
    // to 640. The probes sit about three pixels either side of those edges: 22 and 337 inside, 17
    // and 343 outside.
    EXPECT_TRUE(IsBannerColour(PixelAt(image, 22, kHeight - 3)));
    EXPECT_TRUE(IsBannerColour(PixelAt(image, 337, kHeight - 47)));
    EXPECT_FALSE(IsBannerColour(PixelAt(image, 17, kHeight - 3)))
        << "narrower than the screen, centred";
    EXPECT_FALSE(IsBannerColour(PixelAt(image, 343, kHeight - 3)));
    EXPECT_FALSE(IsBannerColour(PixelAt(image, 180, kHeight - 53))) << "no taller than its size";

    banner->Destroy();
    image = Frame();
    EXPECT_FALSE(IsBannerColour(PixelAt(image, 22, kHeight - 3)));
}

TEST_F(AdPresenterTest, AFullScreenAdCoversTheScreenAndItsCloseControlClosesIt) {
    int closed = 0;
    auto ad = ads.facebook->CreateInterstitial("unit");
    ad->callbacks.loaded = [&] { ad->Show(); };
    ad->callbacks.closed = [&] { ++closed; };
    ad->Load();
    for (int i = 0; i < 5; ++i) Frame();
    // Stops here if the ad never showed, since the cover looked up below would not exist.
    ASSERT_TRUE(ad->isShowing());
    stage::Picture image = Frame();
    auto corner = PixelAt(image, 5, kHeight - 5);
    EXPECT_LT(corner.r, 30) << "the cover is dark over the whole screen";
    if (const char* out = std::getenv("PULSEREEL_INTERSTITIAL_PNG"))
        stage::SavePng(render().screenTarget(), out);

    stage::GameObject* cover = stage::GameObject::FindByName("FullScreen 1");
    ASSERT_NE(cover, nullptr);
    stage::InputScript input(engine);
    input.Tap(stage::InputScript::ScreenPointOf(cover->GetChild(2)));  // the close control
    input.Frames(2);
    EXPECT_FALSE(ad->isShowing());
    // Exactly one, so a close reported twice fails too.
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(stage::GameObject::FindByName("FullScreen 1"), nullptr);
}

}  // namespace
