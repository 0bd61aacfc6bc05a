// The desktop host's export, run as the window runs it but headless on the fixed clock: the
// player with --host taps through one export of its user data (the editor, SD, Export), records
// it in the render scene, hands the video to the host and comes back to the editor; the MP4
// is checked where the host keeps its videos, and the host's log names it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/picture/png_codec.h"
#include "tests/engine/media/mp4_probe.h"
#include "tests/support/player_run.h"

namespace {

namespace fs = std::filesystem;

using pulsereeltest::PlayerRun;

const std::string kContent = std::string(PULSEREEL_SOURCE_DIR) + "/content";

class ExportWalkthroughTest : public ::testing::Test {
  protected:
    ExportWalkthroughTest()
        : scratch(fs::temp_directory_path() /
                  ("walkthrough-test-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        fs::remove_all(scratch);
        fs::create_directories(scratch / "home");
        // The player keeps its stored settings under the home folder: each test has its own.
        ::setenv("HOME", (scratch / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (scratch / "home" / "data").c_str(), 1);
    }
    ~ExportWalkthroughTest() override { fs::remove_all(scratch); }

    PlayerRun Player(std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), {"--content", kContent});
        return pulsereeltest::RunPlayer(PULSEREEL_PLAYER, arguments, scratch);
    }

    static std::vector<fs::path> FilesIn(const fs::path& folder) {
        std::vector<fs::path> files;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error)) files.push_back(entry);
        return files;
    }

    fs::path scratch;
};

TEST_F(ExportWalkthroughTest, TheHostsUserDataGoesFromTheEditorToAVideoAndBackToTheEditor) {
    // Two of the sample's photos with its song, transition and web particle: a short show.
    const std::string sample = kContent + "/sample/";
    const fs::path userData = scratch / "user-data.json";
    std::ofstream(userData) << R"({"song": ")" << sample
                            << R"(songs/speeditup.ogg", "imagepath": ")" << sample
                            << "photos/aqua.jpg?" << sample << R"(photos/dune.jpg",
        "canvasMode": "P", "particleId": 101, "transitionId": 3, "BGParticle": ""})";
    const fs::path shots = scratch / "shots", videos = scratch / "videos";
    // No ads: they would only add their waits.
    PlayerRun run = Player({"--host", "--headless", "--frames", "3000", "--ads", "nofill",
                            "--user-data", userData.string(), "--export-walkthrough",
                            shots.string(), "--video-folder", videos.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    // One whole video where the host keeps them, nothing half-written beside it.
    const std::vector<fs::path> files = FilesIn(videos);
    ASSERT_EQ(files.size(), 1u);
    const fs::path video = files.front();
    EXPECT_EQ(video.extension(), ".mp4");
    const stage::testing::Mp4Probe probe = stage::testing::ProbeMp4(video.string());
    ASSERT_TRUE(probe.error.empty()) << probe.error;
    EXPECT_EQ(probe.video.width, 360) << "SD was chosen in the dialog";
    EXPECT_EQ(probe.video.height, 640);
    EXPECT_NEAR(probe.video.duration, 4, 0.1) << "two photos, two seconds each";
    ASSERT_TRUE(probe.audio.present);
    EXPECT_GT(probe.audioRms, 0.01) << "the song is in the recording";

    // The host heard of the video, answered, was asked to play it, and the editor came back.
    EXPECT_NE(run.err.find("host: videoComplete: the video is at " + video.string()),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("host: playerscreen: the video " + video.string()), std::string::npos);
    EXPECT_LT(run.err.find("host: playerscreen"),
              run.err.find("export walkthrough: the editor to play the preview again"));
    EXPECT_NE(run.out.find("export walkthrough: " + video.string()), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("Web Particle json is"), std::string::npos)
        << "the host sent the sample's particle catalogue, where particle 101 is";

    for (const char* name :
         {"1-editor.png", "2-resolution.png", "3-rendering.png", "4-editor-again.png"}) {
        SCOPED_TRACE(name);
        const stage::Picture shot = stage::ReadPngFile((shots / name).string());
        EXPECT_EQ(shot.width, 540);
        EXPECT_EQ(shot.height, 960);
    }
}

// The player stopped by SIGTERM while the editor's export records: it says so, exits with 128
// + the signal, and neither the host's video folder nor the recorder's own holds anything.
TEST_F(ExportWalkthroughTest, AStopDuringTheExportLeavesNoRecording) {
    const fs::path videos = scratch / "videos", recordings = scratch / "cache";
    ::setenv("XDG_CACHE_HOME", recordings.c_str(), 1);
    pulsereeltest::BackgroundPlayer player(
        PULSEREEL_PLAYER,
        {"--host", "--headless", "--frames", "3000", "--ads", "nofill", "--export-walkthrough",
         (scratch / "shots").string(), "--video-folder", videos.string(), "--content", kContent},
        scratch / "err.txt");
    ASSERT_TRUE(player.WaitForError("Started Recoding...")) << player.Error();
    ::kill(player.pid, SIGTERM);
    const int status = player.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << player.Error();
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    EXPECT_NE(player.Error().find("pulsereel: stopped by SIGTERM"), std::string::npos);
    EXPECT_TRUE(FilesIn(videos).empty());
    EXPECT_TRUE(FilesIn(recordings / "Pulsereel" / "recordings").empty());
}

TEST_F(ExportWalkthroughTest, ItsOptionsGoWithTheHostAndAFolderThatCannotBeMadeIsAnError) {
    PlayerRun alone = Player({"--headless", "--frames", "2", "--export-walkthrough", "shots"});
    EXPECT_EQ(alone.exitCode, 2);
    EXPECT_NE(alone.err.find("go with --host"), std::string::npos) << alone.err;

    const fs::path file = scratch / "a-file";
    { std::ofstream(file) << "not a folder"; }
    PlayerRun blocked = Player(
        {"--host", "--headless", "--frames", "2", "--video-folder", (file / "videos").string()});
    EXPECT_EQ(blocked.exitCode, 1);
    EXPECT_NE(blocked.err.find("cannot be made"), std::string::npos) << blocked.err;

    PlayerRun tooShort =
        Player({"--host", "--headless", "--frames", "30", "--export-walkthrough",
                (scratch / "shots").string(), "--video-folder", (scratch / "videos").string()});
    EXPECT_EQ(tooShort.exitCode, 1);
    EXPECT_NE(tooShort.err.find("did not finish"), std::string::npos) << tooShort.err;
}

}  // namespace
