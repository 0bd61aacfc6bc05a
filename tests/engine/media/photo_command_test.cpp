// The player's photo command, run as a content maker runs it: `pulsereel photo IN OUT.png
// [--max N]`, with its exit code, what it prints and the PNG it writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/picture/png_codec.h"
#include "tests/engine/media/media_test_support.h"
#include "tests/support/player_run.h"

namespace stage::testing {
namespace {

namespace fs = std::filesystem;

using pulsereeltest::PlayerRun;
using pulsereeltest::ReadWholeFile;

class PhotoCommandTest : public ::testing::Test {
  protected:
    PhotoCommandTest()
        : folder(fs::temp_directory_path() / ("photo-command-" + std::to_string(::getpid()))) {
        fs::create_directories(folder);
    }
    ~PhotoCommandTest() override { fs::remove_all(folder); }

    // Runs `pulsereel photo` with `arguments`.
    PlayerRun Run(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), "photo");
        return pulsereeltest::RunPlayer(PULSEREEL_PLAYER, std::move(arguments), folder);
    }

    fs::path folder;
};

// A photo stored sideways (EXIF 6) comes out upright and capped, as the slideshow shows it.
TEST_F(PhotoCommandTest, SavesWhatTheLoaderMade) {
    const fs::path output = folder / "upright.png";
    const PlayerRun run = Run({Fixture("orientation-6.jpg"), output.string(), "--max", "16"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("JPEG 16x32"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("orientation 6"), std::string::npos) << run.out;
    const std::string bytes = ReadWholeFile(output);
    const Picture picture =
        DecodePng({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, PngLimits{});
    ASSERT_EQ(picture.width, 16);
    ASSERT_EQ(picture.height, 8);
    const Rgba8 topLeft = picture.At(4, 2), bottomRight = picture.At(12, 6);
    EXPECT_GT(topLeft.r, 200);  // red
    EXPECT_LT(topLeft.g, 60);
    EXPECT_GT(bottomRight.g, 200);  // white
    EXPECT_GT(bottomRight.b, 200);
}

TEST_F(PhotoCommandTest, AFileThatIsNoPictureFailsWithItsReason) {
    const fs::path output = folder / "none.png";
    const PlayerRun run = Run({Fixture("text.jpg"), output.string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("not a JPEG or PNG picture"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(output));

    const PlayerRun unwritable =
        Run({Fixture("grey.jpg"), (folder / "no-folder" / "x.png").string()});
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_NE(unwritable.err.find("photo: "), std::string::npos) << unwritable.err;
}

}  // namespace
}  // namespace stage::testing
