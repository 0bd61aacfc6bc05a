// `pulsereel render` straight from an export record: the same choices give the same frames
// as the editor's export, a saved record renders them again in another process, and a record
// that cannot be rendered says which field is wrong.
#include <unistd.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/media/mp4_probe.h"
#include "tests/support/player_run.h"
#include "tests/support/sample_content.h"
#include "tests/support/scratch_home.h"

namespace {

namespace fs = std::filesystem;

using pulsereeltest::PlayerRun;

using pulsereeltest::kContent;
using pulsereeltest::kPhotos;
using pulsereeltest::kSong;

class RecordRenderTest : public ::testing::Test {
  protected:
    ~RecordRenderTest() override { ::unsetenv("PULSEREEL_FRAME_DUMP"); }

    // Renders with `arguments`, the frames given to the encoder dumped to `dump`.
    PlayerRun Render(std::vector<std::string> arguments, const fs::path& dump) {
        arguments.insert(arguments.begin(), {"render", "--content", kContent, "--json"});
        ::setenv("PULSEREEL_FRAME_DUMP", dump.c_str(), 1);
        PlayerRun run = pulsereeltest::RunPlayer(PULSEREEL_PLAYER, arguments, scratch);
        ::unsetenv("PULSEREEL_FRAME_DUMP");
        return run;
    }

    pulsereeltest::ScratchHome scratch{"record-test"};
};

// A short show with a particle effect, a title and a random plan: the editor's export, the
// record those choices make, and that record read back in a new process give one video.
TEST_F(RecordRenderTest, TheEditorsExportAndTheRecordGiveTheSameFrames) {
    const std::vector<std::string> choices = {
        "--photos",     kPhotos + "aqua.jpg," + kPhotos + "dune.jpg," + kPhotos + "garden.jpg",
        "--song",       kSong,
        "--length",     "6",
        "--resolution", "SD",
        "--particle",   "golden_bokeh",
        "--text",       "Same frames",
        "--transition", "blinds"};
    std::vector<std::string> viaEditor = choices;
    viaEditor.insert(viaEditor.end(), {"-o", (scratch / "editor.mp4").string()});
    PlayerRun editor = Render(viaEditor, scratch / "editor.yuv");
    ASSERT_EQ(editor.exitCode, 0) << editor.err;

    std::vector<std::string> saved = choices;
    saved.insert(saved.end(), {"--save-record", (scratch / "show.json").string(), "-o",
                               (scratch / "record.mp4").string()});
    PlayerRun record = Render(saved, scratch / "record.yuv");
    ASSERT_EQ(record.exitCode, 0) << record.err;
    const nlohmann::json calls = nlohmann::json::parse(record.out)["hostCalls"];
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "POPVideoStart"), calls.end())
        << "no splash: " << calls;
    EXPECT_NE(std::find(calls.begin(), calls.end(), "videoComplete"), calls.end()) << calls;

    const std::string editorFrames = pulsereeltest::ReadWholeFile(scratch / "editor.yuv");
    ASSERT_EQ(editorFrames.size(), 180u * 360 * 640 * 3 / 2) << "180 SD frames";
    EXPECT_TRUE(editorFrames == pulsereeltest::ReadWholeFile(scratch / "record.yuv"))
        << "the record's frames differ from the editor's";

    const nlohmann::json json = nlohmann::json::parse(std::ifstream(scratch / "show.json"));
    EXPECT_EQ(json["particle"]["id"], 3) << json;
    EXPECT_EQ(json["text"], "Same frames");
    PlayerRun again = Render(
        {"--record", (scratch / "show.json").string(), "-o", (scratch / "again.mp4").string()},
        scratch / "again.yuv");
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_TRUE(editorFrames == pulsereeltest::ReadWholeFile(scratch / "again.yuv"))
        << "the saved record renders other frames";
}

// Segments rendered apart, each in its own process, are together the frames of the whole run:
// the logic runs from time 0 in each, with the random plan and the particles seeded from the
// record. Each segment is picture only and starts with a key frame.
TEST_F(RecordRenderTest, SegmentsTogetherAreTheFramesOfTheWholeRun) {
    const fs::path file = scratch / "show.json";
    // One photo that does not load: the slides fall elsewhere than a segment first assumes.
    std::ofstream(file) << R"({"photos": [")" << kPhotos << "aqua.jpg\", \"" << kPhotos
                        << "dune.jpg\", \"/no/such/photo.jpg\", \"" << kPhotos
                        << R"(garden.jpg"], "song": ")" << kSong
                        << R"(", "resolution": "SD", "particle": {"id": 8}, "text": "Seams",
                        "length": 10, "random": true, "seed": 7})";
    PlayerRun whole = Render({"--record", file.string(), "-o", (scratch / "whole.mp4").string()},
                             scratch / "whole.yuv");
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    std::string joined;
    const std::pair<const char*, int> parts[] = {{"1/2", 180}, {"2/2", 120}};  // 300 frames
    for (const auto& [k, count] : parts) {
        SCOPED_TRACE(k);
        const fs::path out = scratch / (std::string("part") + k[0] + ".mp4");
        const fs::path dump = scratch / (std::string("part") + k[0] + ".yuv");
        PlayerRun part =
            Render({"--record", file.string(), "--segment", k, "-o", out.string()}, dump);
        ASSERT_EQ(part.exitCode, 0) << part.err;
        EXPECT_EQ(nlohmann::json::parse(part.out)["frames"], count);
        joined += pulsereeltest::ReadWholeFile(dump);
    }
    const std::string frames = pulsereeltest::ReadWholeFile(scratch / "whole.yuv");
    ASSERT_EQ(frames.size(), 300u * 360 * 640 * 3 / 2);
    EXPECT_TRUE(joined == frames) << "the segments' frames differ from the whole run's";

    PlayerRun tooMany =
        Render({"--record", file.string(), "--segment", "1/5", "-o", (scratch / "x.mp4").string()},
               scratch / "x.yuv");
    EXPECT_EQ(tooMany.exitCode, 1);
    EXPECT_NE(tooMany.err.find("at most 4 segments"), std::string::npos) << tooMany.err;
}

// The pid of a child of `parent` whose command line holds `argument`, or 0.
pid_t ChildWith(pid_t parent, const std::string& argument) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string stat = pulsereeltest::ReadWholeFile(entry.path() / "stat");
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 2));
        char state = 0;
        pid_t ppid = 0;
        fields >> state >> ppid;
        if (ppid != parent) continue;
        std::string command = pulsereeltest::ReadWholeFile(entry.path() / "cmdline");
        std::replace(command.begin(), command.end(), '\0', ' ');
        if (command.find(argument) != std::string::npos) return std::stoi(name);
    }
    return 0;
}

// Several workers make one video; a worker killed while it works fails the run with its
// reason, and nothing of the run is left in the folder.
TEST_F(RecordRenderTest, JobsMakeOneVideoAndAKilledWorkerFailsTheRun) {
    const fs::path videos = scratch / "videos";
    fs::create_directories(videos);
    const fs::path file = scratch / "show.json";
    std::ofstream(file) << R"({"photos": [")" << kPhotos << "aqua.jpg\", \"" << kPhotos
                        << R"(dune.jpg"], "song": ")" << kSong
                        << R"(", "resolution": "SD", "particle": {"id": 1}, "length": 6})";
    PlayerRun run =
        Render({"--record", file.string(), "--jobs", "2", "-o", (videos / "out.mp4").string()},
               scratch / "jobs.yuv");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json summary = nlohmann::json::parse(run.out);
    EXPECT_EQ(summary["frames"], 180);
    // The joined file plays: one H.264 stream of all the frames, the sound over their length.
    const stage::testing::Mp4Probe probe = stage::testing::ProbeMp4((videos / "out.mp4").string());
    ASSERT_TRUE(probe.error.empty()) << probe.error;
    EXPECT_EQ(probe.video.codec, "h264");
    EXPECT_EQ(probe.video.packets, 180);
    EXPECT_EQ(probe.audio.codec, "aac");
    EXPECT_NEAR(probe.audio.duration, 6.0, 1.0 / 30);
    EXPECT_TRUE(probe.IndexBeforeData());
    EXPECT_EQ(std::vector<std::string>{"out.mp4"}, [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(videos))
            names.push_back(entry.path().filename().string());
        return names;
    }()) << "no segment, log or record left beside the video";

    // A photo that does not load shortens a show of two seconds a photo: the sound made while
    // the workers rendered (for three photos) does not fit, and the join's own does.
    std::ofstream(file, std::ios::trunc)
        << R"({"photos": [")" << kPhotos << "aqua.jpg\", \"/no/such/photo.jpg\", \"" << kPhotos
        << R"(dune.jpg"], "song": ")" << kSong << R"(", "resolution": "SD"})";
    // The record rendered by two workers into NAME.mp4 (removed once probed), and its probe.
    auto withTwoWorkers = [&](const std::string& name, PlayerRun& run) {
        const fs::path video = videos / (name + ".mp4");
        run = Render({"--record", file.string(), "--jobs", "2", "-o", video.string()},
                     scratch / (name + ".yuv"));
        stage::testing::Mp4Probe probe = stage::testing::ProbeMp4(video.string());
        fs::remove(video);
        return probe;
    };
    PlayerRun shorter;
    const stage::testing::Mp4Probe shortProbe = withTwoWorkers("short", shorter);
    ASSERT_EQ(shorter.exitCode, 0) << shorter.err;
    ASSERT_TRUE(shortProbe.error.empty()) << shortProbe.error;
    EXPECT_EQ(shortProbe.video.packets, 120);
    EXPECT_NEAR(shortProbe.audio.duration, 4.0, 1.0 / 30);

    // A photo whose header reads but whose data is cut short, last of six, which the first
    // worker does not show: it takes the photo as loading until the run's check says
    // otherwise, and the video is that of the five photos that load. The reason is told once.
    const std::string whole = pulsereeltest::ReadWholeFile(kPhotos + "dune.jpg");
    const fs::path cut = scratch / "cut.jpg";
    std::ofstream(cut, std::ios::binary) << whole.substr(0, whole.size() / 2);
    std::ofstream(file, std::ios::trunc)
        << R"({"photos": [")" << kPhotos << "aqua.jpg\", \"" << kPhotos << "garden.jpg\", \""
        << kPhotos << "dune.jpg\", \"" << kPhotos << "ladybird.jpg\", \"" << kPhotos
        << "storm.jpg\", \"" << cut.string() << R"("], "song": ")" << kSong
        << R"(", "resolution": "SD"})";
    PlayerRun withCut;
    const stage::testing::Mp4Probe cutProbe = withTwoWorkers("cut", withCut);
    ASSERT_EQ(withCut.exitCode, 0) << withCut.err;
    ASSERT_TRUE(cutProbe.error.empty()) << cutProbe.error;
    EXPECT_EQ(cutProbe.video.packets, 300);
    EXPECT_NEAR(cutProbe.audio.duration, 10.0, 1.0 / 30);
    const std::string told = "1 of the 6 photos could not be loaded";
    const std::size_t first = withCut.err.find(told);
    EXPECT_NE(first, std::string::npos) << withCut.err;
    EXPECT_EQ(withCut.err.find(told, first + 1), std::string::npos) << withCut.err;

    // A worker's own reason reaches the user.
    std::ofstream(file, std::ios::trunc)
        << R"({"photos": [")" << kPhotos << "aqua.jpg\", \"" << kPhotos
        << R"(dune.jpg"], "song": "/no/such/song.ogg", "resolution": "SD", "length": 6})";
    PlayerRun noSong =
        Render({"--record", file.string(), "--jobs", "2", "-o", (videos / "none.mp4").string()},
               scratch / "none.yuv");
    EXPECT_EQ(noSong.exitCode, 1);
    EXPECT_NE(noSong.err.find("failed: the song /no/such/song.ogg"), std::string::npos)
        << noSong.err;

    // A longer show, so that the second worker can be caught at work.
    std::ofstream(file, std::ios::trunc)
        << R"({"photos": [")" << kPhotos << "aqua.jpg\", \"" << kPhotos
        << R"(dune.jpg"], "song": ")" << kSong << R"(", "resolution": "SD", "length": 60})";
    pulsereeltest::BackgroundPlayer player(
        PULSEREEL_PLAYER,
        {"render", "--content", kContent, "--record", file.string(), "--jobs", "2", "-o",
         (videos / "killed.mp4").string()},
        scratch / "killed.err");
    pid_t worker = 0;
    for (int i = 0; i < 3000 && worker == 0; ++i) {
        worker = ChildWith(player.pid, "2/2");
        if (worker == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(worker, 0) << player.Error();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(worker, SIGKILL);
    const int status = player.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(player.Error().find("segment 2 was killed by signal 9"), std::string::npos)
        << player.Error();
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(videos))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"out.mp4"}) << "no output and nothing else";

    // The run itself killed: its workers stop too, and nothing of it stays on disk.
    pulsereeltest::BackgroundPlayer orphaned(
        PULSEREEL_PLAYER,
        {"render", "--content", kContent, "--record", file.string(), "--jobs", "2", "-o",
         (videos / "orphaned.mp4").string()},
        scratch / "orphaned.err");
    pid_t workersOf[2] = {0, 0};
    for (int i = 0; i < 3000 && (workersOf[0] == 0 || workersOf[1] == 0); ++i) {
        workersOf[0] = ChildWith(orphaned.pid, "1/2");
        workersOf[1] = ChildWith(orphaned.pid, "2/2");
        if (workersOf[0] == 0 || workersOf[1] == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(workersOf[0], 0) << orphaned.Error();
    ASSERT_NE(workersOf[1], 0) << orphaned.Error();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(orphaned.pid, SIGKILL);
    orphaned.Wait();
    // Gone, or a zombie that nobody has reaped yet.
    auto running = [](pid_t pid) {
        const std::string stat =
            pulsereeltest::ReadWholeFile("/proc/" + std::to_string(pid) + "/stat");
        const std::size_t close = stat.rfind(')');
        return close != std::string::npos && stat.size() > close + 2 && stat[close + 2] != 'Z';
    };
    for (pid_t pid : workersOf) {
        bool stopped = false;
        for (int i = 0; i < 1000 && !stopped; ++i) {
            stopped = !running(pid);
            if (!stopped) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(stopped) << "worker " << pid << " outlived its run";
    }
    names.clear();
    for (const auto& entry : fs::directory_iterator(videos))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"out.mp4"}) << "nothing of the killed run";
}

TEST_F(RecordRenderTest, ARecordThatCannotBeRenderedNamesItsField) {
    const std::string photo = kPhotos + "aqua.jpg";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"photos": [")" + photo + R"("], "song": ")" + kSong + R"(", "resolution": "4K"})",
         "resolution: one of SD, HD, FULLHD"},
        {R"({"photos": [")" + photo + R"("], "song": ")" + kSong +
             R"(", "transition": {"id": 99}})",
         "transition.id: no built-in transition has the id 99"},
        {R"({"photos": [")" + photo + R"("], "song": ")" + kSong +
             R"(", "particle": {"name": "fog"}})",
         "particle.name: no built-in particle is named 'fog'"},
        {R"({"photos": ["/no/such.jpg"], "song": ")" + kSong + R"("})",
         "none of the 1 photos could be loaded"},
    };
    for (const auto& [text, reason] : cases) {
        SCOPED_TRACE(text);
        const fs::path file = scratch / "bad.json";
        std::ofstream(file) << text;
        PlayerRun run = Render({"--record", file.string(), "-o", (scratch / "bad.mp4").string()},
                               scratch / "bad.yuv");
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(scratch / "bad.mp4"));
    }
    // An outside value is named as an excerpt, however long it is.
    const std::string longSong = "/" + std::string(100000, 's') + ".ogg";
    std::ofstream(scratch / "long.json")
        << R"({"photos": [")" << photo << R"("], "song": ")" << longSong << R"("})";
    PlayerRun longName =
        Render({"--record", (scratch / "long.json").string(), "-o", (scratch / "bad.mp4").string()},
               scratch / "bad.yuv");
    EXPECT_EQ(longName.exitCode, 1) << longName.err.substr(0, 2000);
    EXPECT_LT(longName.err.size(), 4096u);
    EXPECT_NE(longName.err.find("(" + std::to_string(longSong.size()) + " bytes)"),
              std::string::npos)
        << longName.err.substr(0, 2000);

    // The output is checked as for any render: never one of the record's own inputs.
    const fs::path copy = scratch / "copy.jpg";
    fs::copy_file(photo, copy);
    const fs::path file = scratch / "good.json";
    std::ofstream(file) << R"({"photos": [")" << copy.string() << R"("], "song": ")" << kSong
                        << R"("})";
    PlayerRun onInput =
        Render({"--record", file.string(), "-o", copy.string()}, scratch / "bad.yuv");
    EXPECT_EQ(onInput.exitCode, 2) << onInput.err;
    EXPECT_NE(onInput.err.find("is the input"), std::string::npos) << onInput.err;
    EXPECT_EQ(fs::file_size(copy), fs::file_size(photo));
}

}  // namespace
