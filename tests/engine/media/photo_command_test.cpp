// The player's photo command, run as a content maker runs it: `pulsereel photo IN OUT.png
// [--max N]`, with its exit code, what it prints and the PNG it writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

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
}

// OUT is checked before the photo is read, as every output of the player is: never the input
// itself under any spelling, nothing but a file or a new name in a folder one may write.
TEST_F(PhotoCommandTest, AnOutItMustNotWriteIsRefusedAndLeftAsItWas) {
    const fs::path photo = folder / "a.jpg";
    fs::copy_file(Fixture("grey.jpg"), photo);
    fs::create_symlink(photo, folder / "link.jpg");
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0644), 0);
    const std::string bytes = ReadWholeFile(photo);
    const std::pair<std::string, const char*> cases[] = {
        {photo.string(), "is the input"},
        {(folder / "link.jpg").string(), "is the input"},
        {(folder / "fifo").string(), "is a FIFO"},
        {folder.string(), "is a folder"},
        {(folder / "no-folder" / "x.png").string(), "does not exist"},
    };
    for (const auto& [output, reason] : cases) {
        SCOPED_TRACE(output);
        const PlayerRun run = Run({photo.string(), output});
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_NE(run.err.find("photo: OUT " + output + ": "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
    }
    EXPECT_EQ(ReadWholeFile(photo), bytes);
    EXPECT_TRUE(fs::is_fifo(folder / "fifo"));
    // A good OUT is replaced whole, with nothing left beside it.
    const PlayerRun run = Run({photo.string(), (folder / "link.png").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.jpg", "fifo", "link.jpg", "link.png",
                                               "player-stderr.txt", "player-stdout.txt"}));
}

}  // namespace
}  // namespace stage::testing
