// The UI demo scene, run as the player executable: its picture after a scripted tap against
// a golden image, the window under Xvfb, and the player's answers to bad options.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/picture/png_codec.h"
#include "tests/support/player_run.h"

namespace stage::testing {
namespace {

namespace fs = std::filesystem;

using pulsereeltest::PlayerRun;

// Runs the player as a child process and judges it only from outside, by exit code, error text and
// the PNG it saves. Headless() builds the options shared by the headless picture tests, each test
// appends its own tap, and Player() runs the program with the test's scratch directory. The
// picture is then read back and compared as a whole or at single pixels through At(). The
// directory lives only as long as the fixture, so a picture worth keeping has to be copied out
// before the test ends.
class DemoSceneTest : public ::testing::Test {
  protected:
    // The process id and the test name together keep tests that run at the same time in separate
    // processes from sharing a directory.
    DemoSceneTest()
        : scratch(fs::temp_directory_path() /
                  ("ui-demo-test-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        fs::create_directories(scratch);
    }
    ~DemoSceneTest() override { fs::remove_all(scratch); }

    PlayerRun Run(const std::string& program, std::vector<std::string> arguments) const {
        return pulsereeltest::RunPlayer(program, std::move(arguments), scratch);
    }
    PlayerRun Player(std::vector<std::string> arguments) const {
        return Run(PULSEREEL_PLAYER, std::move(arguments));
    }
    // Thirty frames leave 25 after a tap at frame 5, which is the time the panel has to slide in
    // before the screenshot. The list is returned by value, so a caller can append to it freely.
    std::vector<std::string> Headless(const std::string& shot) const {
        return {"--ui-demo", "--headless", "--size",       "270x480",
                "--frames",  "30",         "--screenshot", shot};
    }

    fs::path scratch;
};

struct Pixel {
    int r, g, b;
};
// Rows are stored one after another with four bytes a pixel: in a 270-wide picture (30, 440)
// starts at byte (440 * 270 + 30) * 4 = 475320. Nothing checks the range, so x and y must lie
// inside the picture. The result is a copy and may outlive a temporary picture.
Pixel At(const Picture& image, int x, int y) {
    const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
    return {p[0], p[1], p[2]};
}

// The animated panel slides up into the lower part of the screen once Play is tapped; before,
// that place shows the background.
TEST_F(DemoSceneTest, HeadlessPictureAfterATapMatchesTheGolden) {
    const fs::path shot = scratch / "tapped.png";
    auto arguments = Headless(shot.string());
    arguments.insert(arguments.end(), {"--tap", "PlayButton@5"});
    PlayerRun run = Player(arguments);
    // A failed run has to stop the test here, since there may be no screenshot to read.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Picture picture = ReadPngFile(shot.string());
    ASSERT_EQ(picture.width, 270);
    ASSERT_EQ(picture.height, 480);
    Pixel panel = At(picture, 30, 440);
    EXPECT_GT(panel.b, 200) << "the panel's purple";
    EXPECT_GT(panel.r, 100);

    // The same run without the tap is the control: it shows that the purple at (30, 440) comes
    // from the tap.
    const fs::path untouched = scratch / "untouched.png";
    ASSERT_EQ(Player(Headless(untouched.string())).exitCode, 0);
    Pixel background = At(ReadPngFile(untouched.string()), 30, 440);
    EXPECT_LT(background.b, 60) << "no panel without the tap";

    const fs::path golden =
        fs::path(PULSEREEL_SOURCE_DIR) / "tests/engine/ui/golden/ui_demo_after_tap.png";
    // Only the value 1 rewrites the golden. The skip also ends the test, so the new golden is not
    // compared with the picture it was just copied from.
    if (const char* update = std::getenv("PULSEREEL_UPDATE_GOLDEN");
        update && std::string(update) == "1") {
        fs::create_directories(golden.parent_path());
        fs::copy_file(shot, golden, fs::copy_options::overwrite_existing);
        GTEST_SKIP() << "golden written: " << golden;
    }
    ASSERT_TRUE(fs::exists(golden))
        << golden << " is missing; run with PULSEREEL_UPDATE_GOLDEN=1 to create it";
    Picture expected = ReadPngFile(golden.string());
    // Equal sizes must be certain before the loop, which uses one index for both pixel arrays.
    ASSERT_EQ(expected.width, picture.width);
    ASSERT_EQ(expected.height, picture.height);
    // Counts channel values, not pixels: a difference of 3 passes, 4 counts, and a pixel wrong in
    // red, green and blue adds three.
    std::size_t bad = 0;
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        if (std::abs(int(picture.pixels[i]) - int(expected.pixels[i])) > 3) ++bad;
    if (bad > 0)
        fs::copy_file(shot, fs::path(PULSEREEL_BINARY_DIR) / "ui_demo_after_tap.failed.png",
                      fs::copy_options::overwrite_existing);
    EXPECT_EQ(bad, 0u) << "channel values differ from the golden by more than 3";
}

// Pixels count from the top-left corner, as the screenshot shows them: the Play button's
// centre at half the 540×960 layout is (70, 95).
TEST_F(DemoSceneTest, ATapAtAPixelHitsWhatTheNamedTapHits) {
    const fs::path byName = scratch / "by_name.png", byPixel = scratch / "by_pixel.png";
    auto named = Headless(byName.string());
    named.insert(named.end(), {"--tap", "PlayButton@5"});
    // Pixel (70, 95) is (140, 190) in the layout. Both pictures come from the same player, so they
    // are compared without a tolerance.
    auto pixel = Headless(byPixel.string());
    pixel.insert(pixel.end(), {"--tap", "70,95@5"});
    ASSERT_EQ(Player(named).exitCode, 0);
    ASSERT_EQ(Player(pixel).exitCode, 0);
    EXPECT_EQ(ReadPngFile(byName.string()).pixels, ReadPngFile(byPixel.string()).pixels);
}

TEST_F(DemoSceneTest, TheWindowRunsUnderXvfb) {
    // The lookup goes through sh because "command -v" is a shell builtin; it exits non-zero when
    // the program is not found.
    if (Run("sh", {"-c", "command -v xvfb-run"}).exitCode != 0)
        GTEST_SKIP() << "xvfb-run is not installed";
    const fs::path shot = scratch / "window.png";
    PlayerRun run = Run("xvfb-run", {"-a", "-s", "-screen 0 640x640x24", PULSEREEL_PLAYER,
                                     "--ui-demo", "--size", "270x480", "--frames", "10", "--tap",
                                     "PlayButton@3", "--screenshot", shot.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Picture picture = ReadPngFile(shot.string());
    EXPECT_EQ(picture.width, 270);
    EXPECT_EQ(picture.height, 480);
    // The picture's size alone would not tell a window from a headless run; this text in the error
    // output does.
    EXPECT_NE(run.err.find("SDL2 window"), std::string::npos) << run.err;
}

TEST_F(DemoSceneTest, BadOptionsAreRefusedWithAReason) {
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        const char* message;
    };
    // The unknown object name is the one case that exits with 1: its option is well formed, but no
    // such object is found. The others exit with 2.
    const Case cases[] = {
        {{"--ui-demo", "--headless"}, 2, "needs --frames"},
        {{"--scene", "NoSuchScene", "--headless", "--frames", "1"}, 2, "no scene 'NoSuchScene'"},
        {{"--ui-demo", "--headless", "--frames", "3", "--tap", "Nowhere@2"},
         1,
         "no active object is named 'Nowhere'"},
        {{"--ui-demo", "--headless", "--frames", "3", "--tap", "PlayButton"}, 2, "NAME@FRAME"},
        {{"--ui-demo", "--headless", "--frames", "3", "--size", "wide"}, 2, "WIDTHxHEIGHT"},
        {{"--ui-demo", "--headless", "--frames", "3", "--content", "/nonexistent/content"},
         2,
         "does not exist"},
    };
    // Expectations rather than assertions, so one failing case does not hide the rest.
    for (const Case& c : cases) {
        PlayerRun run = Player(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace stage::testing
