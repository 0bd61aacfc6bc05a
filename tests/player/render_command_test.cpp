// `pulsereel render` run as a user runs it: short shows through the whole app (splash, editor,
// export, render scene, host hand-over), checked in the MP4 files it leaves: frame sizes,
// frame counts, codecs, the sound against the song, the first slide against the template as
// the thumbnail command draws it, the watermark switch, and the failures that leave nothing
// where the host looks.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/audio_decoder.h"
#include "engine/picture/png_codec.h"
#include "tests/engine/media/mp4_probe.h"
#include "tests/player/video_frames.h"
#include "tests/support/player_run.h"

namespace {

namespace fs = std::filesystem;

using pulsereeltest::PlayerRun;

const std::string kContent = std::string(PULSEREEL_SOURCE_DIR) + "/content";
const std::string kPhotos = kContent + "/sample/photos/";
const std::string kSong = kContent + "/sample/songs/speeditup.ogg";
constexpr int kHighProfile = 100;  // H.264 High

class RenderCommandTest : public ::testing::Test {
  protected:
    RenderCommandTest()
        : scratch(fs::temp_directory_path() /
                  ("render-test-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        fs::remove_all(scratch);
        fs::create_directories(scratch / "home");
        // The player keeps its stored settings under the home folder: each test has its own.
        ::setenv("HOME", (scratch / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (scratch / "home" / "data").c_str(), 1);
    }
    ~RenderCommandTest() override { fs::remove_all(scratch); }

    // A short show of two photos; `extra` holds flag and value pairs that add to the show's
    // or take the place of its own.
    PlayerRun Render(const std::string& output, std::vector<std::string> extra = {}) {
        std::vector<std::pair<std::string, std::string>> flags = {
            {"--photos", kPhotos + "aqua.jpg," + kPhotos + "dune.jpg"},
            {"--song", kSong},
            {"--length", "2"}};
        for (std::size_t i = 0; i + 1 < extra.size(); i += 2) {
            auto same = std::find_if(flags.begin(), flags.end(),
                                     [&](const auto& f) { return f.first == extra[i]; });
            if (same != flags.end())
                same->second = extra[i + 1];
            else
                flags.emplace_back(extra[i], extra[i + 1]);
        }
        std::vector<std::string> arguments = {"render", "--content", kContent,
                                              "-o",     output,      "--json"};
        for (const auto& [flag, value] : flags) arguments.insert(arguments.end(), {flag, value});
        // Runs side by side keep their streams apart.
        const fs::path streams = scratch / ("streams-" + fs::path(output).filename().string());
        fs::create_directories(streams);
        return pulsereeltest::RunPlayer(PULSEREEL_PLAYER, arguments, streams);
    }

    // Every file in `folder` (hidden ones too).
    static std::vector<std::string> FilesIn(const fs::path& folder) {
        std::vector<std::string> names;
        if (fs::is_directory(folder))
            for (const auto& entry : fs::directory_iterator(folder))
                names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path scratch;
};

struct SizeCase {
    const char* canvas;
    const char* resolution;
    int width, height;
};

// Each shape at each resolution, run side by side: the frame size of the table, 30 frames a
// second of show, an index before the data, the codecs a phone plays.
void CheckShape(
    RenderCommandTest& test, const fs::path& scratch, std::vector<SizeCase> cases,
    const std::function<PlayerRun(const std::string&, std::vector<std::string>)>& render) {
    std::vector<std::future<PlayerRun>> runs;
    for (const SizeCase& c : cases) {
        const std::string out =
            (scratch / (std::string(c.canvas) + c.resolution + ".mp4")).string();
        runs.push_back(std::async(std::launch::async, [&render, out, c] {
            return render(out, {"--canvas", c.canvas, "--resolution", c.resolution});
        }));
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const SizeCase& c = cases[i];
        SCOPED_TRACE(std::string(c.canvas) + " " + c.resolution);
        PlayerRun run = runs[i].get();
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string out =
            (scratch / (std::string(c.canvas) + c.resolution + ".mp4")).string();
        const nlohmann::json summary = nlohmann::json::parse(run.out);
        EXPECT_EQ(summary["path"], out);
        EXPECT_EQ(summary["frames"], 60);
        EXPECT_EQ(summary["size"], fs::file_size(out));
        // The recording phase's breakdown: each thread's parts fit in its time.
        const nlohmann::json& phases = summary["recordingPhases"];
        const nlohmann::json &main = phases["main"], &encoder = phases["encoder"];
        EXPECT_GT(main["drawing"].get<double>(), 0);
        EXPECT_GT(main["readback"].get<double>(), 0);
        EXPECT_LE(main["drawing"].get<double>() + main["readback"].get<double>() +
                      main["sound"].get<double>() + main["waiting"].get<double>(),
                  main["wall"].get<double>());
        EXPECT_GT(encoder["video"].get<double>(), 0);
        EXPECT_GT(encoder["sound"].get<double>(), 0);
        EXPECT_LE(encoder["video"].get<double>() + encoder["sound"].get<double>() +
                      encoder["conversion"].get<double>(),
                  encoder["busy"].get<double>());
        const stage::testing::Mp4Probe probe = stage::testing::ProbeMp4(out);
        ASSERT_TRUE(probe.error.empty()) << probe.error;
        EXPECT_EQ(probe.video.width, c.width);
        EXPECT_EQ(probe.video.height, c.height);
        EXPECT_EQ(probe.video.packets, 60);
        EXPECT_NEAR(probe.video.duration, 2.0, 1.0 / 30);
        EXPECT_EQ(probe.video.codec, "h264");
        EXPECT_EQ(probe.video.profile, kHighProfile);
        EXPECT_EQ(probe.video.pixelFormat, "yuv420p");
        EXPECT_EQ(probe.audio.codec, "aac");
        EXPECT_EQ(probe.audio.sampleRate, 48000);
        EXPECT_EQ(probe.audio.channels, 2);
        EXPECT_NEAR(probe.audio.duration, 2.0, 1.0 / 30);
        EXPECT_TRUE(probe.IndexBeforeData());
    }
    (void)test;
}

TEST_F(RenderCommandTest, PortraitAtEveryResolutionHasItsFrameSize) {
    CheckShape(*this, scratch,
               {{"P", "SD", 360, 640}, {"P", "HD", 480, 854}, {"P", "FULLHD", 720, 1280}},
               [this](const std::string& o, std::vector<std::string> e) { return Render(o, e); });
}

TEST_F(RenderCommandTest, SquareAtEveryResolutionHasItsFrameSize) {
    CheckShape(*this, scratch,
               {{"S", "SD", 360, 360}, {"S", "HD", 480, 480}, {"S", "FULLHD", 720, 720}},
               [this](const std::string& o, std::vector<std::string> e) { return Render(o, e); });
}

TEST_F(RenderCommandTest, LandscapeAtEveryResolutionHasItsFrameSize) {
    CheckShape(*this, scratch,
               {{"L", "SD", 640, 360}, {"L", "HD", 854, 480}, {"L", "FULLHD", 1280, 720}},
               [this](const std::string& o, std::vector<std::string> e) { return Render(o, e); });
}

// The normalised correlation of the recording's left channel with the song's, at `lag` frames.
double Correlation(const std::vector<float>& a, const std::vector<float>& b, int lag, int count) {
    double ab = 0, aa = 0, bb = 0;
    for (int i = 0; i < count; ++i) {
        const int j = i + lag;
        if (j < 0 || static_cast<std::size_t>(j) * 2 >= b.size()) continue;
        const double x = a[static_cast<std::size_t>(i) * 2], y = b[static_cast<std::size_t>(j) * 2];
        ab += x * y, aa += x * x, bb += y * y;
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

// The sound is the song from its start, within a frame; the host saw the plugin's calls of a
// launch and an export in their order.
TEST_F(RenderCommandTest, TheSoundIsTheSongsStartAndTheHostSeesTheExportInOrder) {
    const std::string out = (scratch / "sound.mp4").string();
    PlayerRun run = Render(out, {"--resolution", "SD"});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    auto recorded = stage::AudioDecoder::DecodeFile(out);
    auto song = stage::AudioDecoder::DecodeFile(kSong);
    ASSERT_EQ(recorded->channels(), 2);
    ASSERT_EQ(song->channels(), 2);
    const std::vector<float> a(recorded->data().begin(), recorded->data().end());
    const std::vector<float> b(song->data().begin(), song->data().end());
    // Skip the encoder's first block, compare a second of sound.
    const int count = 48000;
    int bestLag = 0;
    double best = -1;
    for (int lag = -3200; lag <= 3200; lag += 8) {
        const double c = Correlation(a, b, lag, count);
        if (c > best) best = c, bestLag = lag;
    }
    EXPECT_GT(best, 0.9) << "the recording is the song";
    EXPECT_LE(std::abs(bestLag), 1600) << "within one frame of the song's start";

    const nlohmann::json summary = nlohmann::json::parse(run.out);
    std::vector<std::string> calls = summary["hostCalls"].get<std::vector<std::string>>();
    auto at = [&calls](const std::string& name) {
        return std::find(calls.begin(), calls.end(), name) - calls.begin();
    };
    const std::vector<std::string> order = {"POPVideoStart", "getDirectoryDCIM", "videoComplete",
                                            "playerscreen"};
    for (std::size_t i = 0; i < order.size(); ++i) {
        ASSERT_LT(at(order[i]), static_cast<long>(calls.size())) << order[i] << " was called";
        if (i > 0)
            EXPECT_LT(at(order[i - 1]), at(order[i])) << order[i - 1] << " before " << order[i];
    }
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "videoComplete"), 1);
    // The slideshow stops the recording once; a stop after that is only logged.
    EXPECT_EQ(run.err.find("However This method is already executed"), std::string::npos);
}

double MeanDifference(const pulsereeltest::VideoFrame& frame, const stage::Picture& picture,
                      int rows) {
    double sum = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < frame.width; ++x)
            for (int c = 0; c < 3; ++c)
                sum += std::abs(
                    frame.rgb[(static_cast<std::size_t>(y) * frame.width + x) * 3 + c] -
                    picture.pixels[(static_cast<std::size_t>(y) * picture.width + x) * 4 + c]);
    return sum / (rows * frame.width * 3.0);
}

// The first slide is the first photo in the first-slide template, as the thumbnail command
// (the editor's way of drawing a template) shows it one second in; the watermark is drawn
// exactly when it is on, and nothing else changes with it.
TEST_F(RenderCommandTest, TheFirstSlideMatchesItsTemplateAndTheWatermarkShowsOnlyWhenOn) {
    const std::string on = (scratch / "on.mp4").string(), off = (scratch / "off.mp4").string();
    // One after the other: both runs keep the switch in the same stored settings.
    PlayerRun onRun = Render(on, {"--resolution", "SD", "--watermark", "on"});
    ASSERT_EQ(onRun.exitCode, 0) << onRun.err;
    PlayerRun offRun = Render(off, {"--resolution", "SD", "--watermark", "off"});
    ASSERT_EQ(offRun.exitCode, 0) << offRun.err;

    const std::string thumb = (scratch / "thumb.png").string();
    PlayerRun drawn = pulsereeltest::RunPlayer(
        PULSEREEL_PLAYER,
        {"thumbnail", "--content", kContent, "--at", "1", "--canvas", "1080x1920", "--size",
         "360x640", "templates/transitions/first_slide.json", kPhotos + "aqua.jpg", thumb},
        scratch / "home");
    ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
    const stage::Picture expected = stage::ReadPngFile(thumb);

    const auto withMark = pulsereeltest::DecodeFrames(on, {30}).at(0);
    const auto without = pulsereeltest::DecodeFrames(off, {30}).at(0);
    // Above the watermark's corner band, the frame is the template's picture.
    EXPECT_LT(MeanDifference(without, expected, 540), 4.0);
    EXPECT_LT(MeanDifference(withMark, expected, 540), 4.0);
    // The corner band: the watermark's pill and label change it only when on.
    auto corner = [](const pulsereeltest::VideoFrame& f, int channel) {
        return f.Mean(channel, 220, 600, 350, 630);
    };
    auto cornerOf = [](const stage::Picture& p) {
        double sum = 0;
        for (int y = 600; y < 630; ++y)
            for (int x = 220; x < 350; ++x)
                sum += p.pixels[(static_cast<std::size_t>(y) * p.width + x) * 4];
        return sum / (30 * 130);
    };
    EXPECT_NEAR(corner(without, 0), cornerOf(expected), 6.0) << "no watermark when off";
    EXPECT_GT(std::abs(corner(withMark, 0) - cornerOf(expected)), 10.0) << "a watermark when on";
}

// Inputs the export cannot use, and a video folder it cannot write: a clear reason, exit 1,
// and no video or partial file where the host looks.
TEST_F(RenderCommandTest, FailuresAreClearAndLeaveNothingInTheVideoFolder) {
    const fs::path broken = scratch / "broken.jpg";
    std::ofstream(broken) << "not a picture";
    const fs::path notAFolder = scratch / "plain-file";
    std::ofstream(notAFolder) << "x";
    fs::create_directories(scratch / "videos");
    const std::string out = (scratch / "videos" / "out.mp4").string();
    struct Case {
        const char* name;
        std::string output;
        std::vector<std::string> extra;
        const char* reason;
    };
    const Case cases[] = {
        {"missing song", out, {"--song", (scratch / "absent.ogg").string()}, "the song"},
        {"all photos broken",
         out,
         {"--photos", broken.string() + "," + broken.string()},
         "none of the 2 photos could be loaded"},
        {"unwritable video folder",
         (notAFolder / "out.mp4").string(),
         {"--resolution", "SD"},
         "the video is at "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerRun run = Render(c.output, c.extra);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        EXPECT_TRUE(FilesIn(scratch / "videos").empty());
        // A finished video that could not be placed is named where it is; it is removed here.
        const std::size_t at = run.err.find("the video is at ");
        if (at != std::string::npos) {
            const std::string left = run.err.substr(at + 16, run.err.find('\n', at) - at - 16);
            EXPECT_TRUE(fs::exists(left)) << left;
            fs::remove(left);
        }
    }
    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{"--canvas", "X"}, std::vector<std::string>{"--canvsa", "S"}}) {
        PlayerRun usage = Render(out, wrong);
        EXPECT_EQ(usage.exitCode, 2) << wrong[0] << ": " << usage.err;
    }
}

// A render killed halfway leaves no video, whole or partial, in the video folder.
TEST_F(RenderCommandTest, AKillInTheMiddleLeavesNoVideoBehind) {
    const fs::path videos = scratch / "videos";
    fs::create_directories(videos);
    const fs::path log = scratch / "err.txt";
    const std::vector<std::string> arguments = {PULSEREEL_PLAYER,
                                                "render",
                                                "--content",
                                                kContent,
                                                "--photos",
                                                kPhotos + "aqua.jpg," + kPhotos + "dune.jpg",
                                                "--song",
                                                kSong,
                                                "--length",
                                                "6",
                                                "-o",
                                                (videos / "out.mp4").string()};
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Killed once the recording is under way (its progress line says so).
    bool recording = false;
    for (int i = 0; i < 3000 && !recording; ++i) {
        recording = pulsereeltest::ReadWholeFile(log).find("rendering 30%") != std::string::npos;
        if (!recording) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(recording) << pulsereeltest::ReadWholeFile(log);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(FilesIn(videos).empty());
}

}  // namespace
