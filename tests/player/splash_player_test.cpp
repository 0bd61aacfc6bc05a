// The player as a user starts it: with no subcommand it opens the Splash scene, and a
// headless run's screenshot shows the version line.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/png_file.h"
#include "tests/support/player_run.h"

namespace {

namespace fs = std::filesystem;

using pulsereeltest::PlayerRun;

PlayerRun RunPlayer(std::vector<std::string> arguments, const fs::path& scratch) {
    return pulsereeltest::RunPlayer(PULSEREEL_PLAYER, std::move(arguments), scratch);
}

// Pixels of the rows [top, bottom) clearly lighter than the splash's dark background.
int LitPixels(const stage::PixelLevel& image, int top, int bottom) {
    int lit = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.width; ++x) lit += image.pixels[(y * image.width + x) * 4] > 100;
    return lit;
}

TEST(SplashPlayerTest, AHeadlessRunWithoutASubcommandShowsTheSplashWithItsVersion) {
    const fs::path scratch =
        fs::temp_directory_path() / ("splash-player-test-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    const std::string shot = (scratch / "s.png").string();

    PlayerRun run = RunPlayer({"--headless", "--frames", "30", "--screenshot", shot, "--content",
                               std::string(PULSEREEL_SOURCE_DIR) + "/content"},
                              scratch);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("Starting app..."), std::string::npos) << "the splash ran: " << run.err;

    stage::PixelLevel image = stage::ReadPngRgba(shot);
    ASSERT_EQ(image.width, 540);
    ASSERT_EQ(image.height, 960);
    // The version line is 90 of 1920 reference units above the bottom: 45 pixels here.
    EXPECT_GT(LitPixels(image, 960 - 55, 960 - 35), 60) << "the version line is drawn";
    EXPECT_EQ(LitPixels(image, 960 - 110, 960 - 65), 0) << "and nothing else near the bottom";
    fs::remove_all(scratch);
}

// Pixels of the rows [top, bottom) in the editor's accent colour (its loading spinner).
int AccentPixels(const stage::PixelLevel& image, int top, int bottom) {
    int accent = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = &image.pixels[(y * image.width + x) * 4];
            accent += p[0] > 200 && p[1] < 120 && p[2] > 70 && p[2] < 150;
        }
    return accent;
}

// The splash waits for its interstitial, which the player's simulated network fills: the
// test ad covers the screen until its close control is tapped, then the app moves on to the
// editor, whose first-run cover waits for the user's photos. Every run ends cleanly.
TEST(SplashPlayerTest, TheTestInterstitialCoversTheSplashUntilClosedAndEveryRunEndsCleanly) {
    const fs::path scratch =
        fs::temp_directory_path() / ("splash-ad-test-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    const std::string content = std::string(PULSEREEL_SOURCE_DIR) + "/content";
    const std::string shot = (scratch / "ad.png").string();

    PlayerRun shown = RunPlayer(
        {"--headless", "--frames", "110", "--screenshot", shot, "--content", content}, scratch);
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_NE(shown.err.find("Show google inter ads.."), std::string::npos) << shown.err;
    stage::PixelLevel image = stage::ReadPngRgba(shot);
    // The ad's "Test Ad" heading sits at the middle of the screen; the close control top right.
    EXPECT_GT(LitPixels(image, 450, 510), 500) << "the test ad's heading is drawn";
    EXPECT_EQ(LitPixels(image, 960 - 55, 960 - 35), 0) << "the cover hides the version line";

    const std::string editorShot = (scratch / "editor.png").string();
    PlayerRun closed = RunPlayer({"--headless", "--frames", "140", "--tap", "468,45@110",
                                  "--screenshot", editorShot, "--content", content},
                                 scratch);
    ASSERT_EQ(closed.exitCode, 0) << closed.err;
    EXPECT_EQ(closed.err.find("couldn't be loaded"), std::string::npos) << closed.err;
    image = stage::ReadPngRgba(editorShot);
    EXPECT_GT(AccentPixels(image, 400, 480), 50) << "closing the ad opens the editor";
    EXPECT_EQ(LitPixels(image, 960 - 55, 960 - 35), 0) << "the splash is gone";

    PlayerRun unfilled = RunPlayer(
        {"--headless", "--frames", "110", "--ads", "nofill", "--content", content}, scratch);
    ASSERT_EQ(unfilled.exitCode, 0) << unfilled.err;
    EXPECT_EQ(unfilled.err.find("Show google inter ads.."), std::string::npos)
        << "no ad, nothing shown";
    EXPECT_EQ(unfilled.err.find("couldn't be loaded"), std::string::npos) << unfilled.err;
    fs::remove_all(scratch);
}

}  // namespace
