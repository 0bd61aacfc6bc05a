// `pulsereel render` given hostile but plausible input: flags that are not what they look
// like, names that are not UTF-8, user data nested past the readers' limit, and a 50 MB field
// that must not come back whole on the terminal or in the log.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/player_run.h"
#include "tests/support/sample_content.h"
#include "tests/support/scratch_home.h"

namespace {

namespace fs = std::filesystem;

using pulsereeltest::PlayerRun;

using pulsereeltest::kContent;
using pulsereeltest::kPhotos;
using pulsereeltest::kSong;

class RenderInputsTest : public ::testing::Test {
  protected:
    PlayerRun Render(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(),
                         {"render", "--content", kContent, "-o", (scratch / "out.mp4").string()});
        return pulsereeltest::RunPlayer(PULSEREEL_PLAYER, arguments, scratch);
    }
    // A user data file with the sample photos and `song`, and `extra` JSON members.
    std::string UserData(const std::string& song, const std::string& extra = {}) {
        const fs::path file = scratch / "userdata.json";
        std::ofstream(file) << "{\"imagepath\": \"" << kPhotos << "aqua.jpg?" << kPhotos
                            << "dune.jpg\", \"song\": \"" << song << "\", \"canvasMode\": \"P\""
                            << extra << "}";
        return file.string();
    }

    pulsereeltest::ScratchHome scratch{"render-inputs"};
};

// Each ends before anything is rendered, with the flag and the value in its words.
TEST_F(RenderInputsTest, InputThatIsNotWhatItLooksLikeIsRefusedByName) {
    const std::string notUtf8 = (scratch / "holiday\xFF.jpg").string();
    fs::copy_file(kPhotos + "aqua.jpg", notUtf8);
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string message;
    };
    const Case cases[] = {
        {{"--length", "0x10"}, 2, "--length 0x10: decimal seconds"},
        {{"--length", "inf"}, 2, "--length inf: decimal seconds"},
        {{"--photo", notUtf8, "--song", kSong},
         2,
         "the photo " + (scratch / "holiday\\xFF.jpg").string() + ": not UTF-8"},
        {{"--photos", kPhotos + "aqua.jpg", "--song", notUtf8},
         2,
         "--song " + (scratch / "holiday\\xFF.jpg").string() + ": not UTF-8"},
        {{"--text", "caf\xE9"}, 2, "--text caf\\xE9: not UTF-8"},
        {{UserData(kSong, ", \"x\": " + deep), "--transition", "2"},
         1,
         "is not JSON: at line 1, column "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const PlayerRun run = Render(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err.substr(0, 2000);
        EXPECT_FALSE(fs::exists(scratch / "out.mp4"));
        if (c.exitCode == 1)
            EXPECT_NE(run.err.find("arrays and objects nested more than 1024 levels deep"),
                      std::string::npos);
    }
}

// A song path of 50 MB: the terminal gets the warning and the failure, each with an excerpt of
// the path and its length; the log file gets the whole log, as bounded.
TEST_F(RenderInputsTest, AHugeFieldIsLoggedAsAnExcerptAndTheWholeLogGoesToItsFile) {
    const std::string song = (scratch / std::string(50 * 1024 * 1024, 'a')).string() + ".mp3";
    const std::string userData = UserData(song);
    // One process, and workers: the terminal and the log file hear the same either way.
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        const fs::path log = scratch / ("render" + std::string(jobs) + ".log");
        const PlayerRun run = Render({userData, "--log", log.string(), "--jobs", jobs});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_LT(run.err.size(), 4096u) << run.err.substr(0, 4096);
        EXPECT_NE(
            run.err.find("a... (" + std::to_string(song.size()) + " bytes) could not be loaded"),
            std::string::npos)
            << run.err.substr(0, 4096);
        EXPECT_EQ(run.err.find("[info]"), std::string::npos) << "the terminal shows no info lines";
        const std::string logged = pulsereeltest::ReadWholeFile(log);
        EXPECT_NE(logged.find("[info] render: "), std::string::npos) << "the whole log";
        EXPECT_LT(logged.size(), 64u * 1024) << "nothing in it whole";

        const PlayerRun verbose = Render({userData, "--verbose", "--jobs", jobs});
        EXPECT_EQ(verbose.exitCode, 1);
        EXPECT_NE(verbose.err.find("[info] render: "), std::string::npos);
        EXPECT_LT(verbose.err.size(), 64u * 1024);
    }
}

}  // namespace
