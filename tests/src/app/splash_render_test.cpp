// The shipped "Splash" scene on a headless screen: the version line is drawn at the bottom,
// and the dialogs stay hidden until the host asks for them.
#include <gtest/gtest.h>

#include "engine/content/asset_database.h"
#include "engine/content/content_scene_loader.h"
#include "engine/content/content_source.h"
#include "engine/platform/application.h"
#include "engine/render/pixel_readback.h"
#include "tests/engine/render/render_fixture.h"

namespace {

using stage::testing::PixelAt;

class SplashRenderTest : public stage::testing::RenderTest {
  protected:
    static constexpr int kWidth = 360, kHeight = 640;

    SplashRenderTest() {
        stage::ApplicationIdentity identity;
        identity.version = "3.4.1";
        stage::Application::SetIdentity(identity);
        auto& database = engine.Service<stage::AssetDatabase>();
        database.UseSource(std::make_shared<stage::DirectorySource>(
            std::string(PULSEREEL_SOURCE_DIR) + "/content"));
        loader = std::make_unique<stage::ContentSceneLoader>(database);
        engine.scenes().SetLoader(loader.get());
        StartScreen(kWidth, kHeight);
        engine.scenes().LoadScene("Splash");
    }
    ~SplashRenderTest() override { engine.scenes().SetLoader(nullptr); }
    // How many pixels of the rows [top, bottom) are lighter than the background.
    static int LitPixels(const stage::Picture& image, int top, int bottom) {
        int lit = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < kWidth; ++x) lit += PixelAt(image, x, y).r > 100;
        return lit;
    }
    // Whether a dialog panel (#2A2838, 880 by 560 reference units) covers its area; a few
    // edge pixels of text may come close to that colour, a panel is thousands.
    static bool PanelShown(const stage::Picture& image) {
        int matching = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                auto p = PixelAt(image, x, y);
                matching += std::abs(p.r - 0x2A) <= 2 && std::abs(p.g - 0x28) <= 2 &&
                            std::abs(p.b - 0x38) <= 2;
            }
        return matching > 10000;
    }

    std::unique_ptr<stage::ContentSceneLoader> loader;
};

TEST_F(SplashRenderTest, TheVersionIsDrawnAtTheBottomAndTheDialogsAreHidden) {
    Frame();
    stage::Picture image = Frame();
    if (const char* out = std::getenv("PULSEREEL_SPLASH_PNG"))
        stage::SavePng(render().screenTarget(), out);

    // The version line sits 90 of 1920 reference units above the bottom: 30 pixels here.
    const int versionRow = kHeight - 30;
    EXPECT_GT(LitPixels(image, versionRow - 8, versionRow + 8), 40) << "the version line is drawn";
    EXPECT_EQ(LitPixels(image, versionRow - 60, versionRow - 20), 0)
        << "nothing between it and the tagline";
    EXPECT_FALSE(PanelShown(image)) << "no dialog panel is shown";

    engine.PostHostMessage("LaunchApp", "ShowUpdateAvailableDialog");
    Frame();
    stage::Picture withDialog = Frame();
    if (const char* out = std::getenv("PULSEREEL_SPLASH_DIALOG_PNG"))
        stage::SavePng(render().screenTarget(), out);
    EXPECT_TRUE(PanelShown(withDialog)) << "the update dialog is shown";
}

}  // namespace
