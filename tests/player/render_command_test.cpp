// `pulsereel render` run as a user runs it: short shows through the whole app (splash, editor,
// export, render scene, host hand-over), checked in the MP4 files it leaves: frame sizes,
// frame counts, codecs, the sound against the song, the first slide against the template as
// the thumbnail command draws it, the watermark switch, and the failures that leave nothing
// where the host looks.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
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

using pulsereeltest::BackgroundPlayer;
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
        ::setenv("XDG_CACHE_HOME", (scratch / "home" / "cache").c_str(), 1);
    }
    ~RenderCommandTest() override { fs::remove_all(scratch); }

    // A short show of two photos at the shortest length the editor's duration slider allows
    // (two seconds a photo); `extra` holds flag and value pairs (an empty value for a switch)
    // that add to the show's or take the place of its own. With a user data file, the photos and
    // the song are the file's.
    PlayerRun Render(const std::string& output, std::vector<std::string> extra = {},
                     const std::string& userData = {}) {
        std::vector<std::pair<std::string, std::string>> flags = {{"--length", "4"}};
        if (userData.empty())
            flags.insert(flags.end(), {{"--photos", kPhotos + "aqua.jpg," + kPhotos + "dune.jpg"},
                                       {"--song", kSong}});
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
        if (!userData.empty()) arguments.push_back(userData);
        // A flag with an empty value is a switch.
        for (const auto& [flag, value] : flags) {
            arguments.push_back(flag);
            if (!value.empty()) arguments.push_back(value);
        }
        // Runs side by side keep their streams apart.
        const fs::path streams =
            scratch / ("streams-" + fs::path(output).filename().string().substr(0, 100));
        fs::create_directories(streams);
        return pulsereeltest::RunPlayer(PULSEREEL_PLAYER, arguments, streams);
    }

    // A user data file in the host's format with the two photos and the song, and `ids` (JSON
    // members such as "\"transitionId\": 8") added.
    std::string UserDataFile(const std::string& name, const std::string& ids) {
        const fs::path file = scratch / name;
        std::ofstream(file) << "{\"imagepath\": \"" << kPhotos << "aqua.jpg?" << kPhotos
                            << "dune.jpg\", \"song\": \"" << kSong << "\", \"canvasMode\": \"P\", "
                            << ids << "}";
        return file.string();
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
            // One process: the breakdown by thread is a single run's.
            return render(out, {"--canvas", c.canvas, "--resolution", c.resolution, "--jobs", "1"});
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
        EXPECT_EQ(summary["frames"], 120);
        EXPECT_EQ(summary["size"], fs::file_size(out));
        // The recording phase's breakdown: each thread's parts fit in its time.
        const nlohmann::json& phases = summary["recordingPhases"];
        const nlohmann::json &main = phases["main"], &encoder = phases["encoder"],
                             &sound = phases["sound"];
        EXPECT_GT(main["drawing"].get<double>(), 0);
        EXPECT_GT(main["readback"].get<double>(), 0);
        EXPECT_LE(main["drawing"].get<double>() + main["readback"].get<double>() +
                      main["sound"].get<double>() + main["waiting"].get<double>(),
                  main["wall"].get<double>());
        EXPECT_GT(encoder["video"].get<double>(), 0);
        EXPECT_LE(encoder["video"].get<double>() + encoder["conversion"].get<double>(),
                  encoder["busy"].get<double>());
        // The sound is encoded on a thread of its own, not between the picture's frames.
        EXPECT_GT(sound["encoding"].get<double>(), 0);
        EXPECT_GT(sound["cpu"].get<double>(), 0);
        const stage::testing::Mp4Probe probe = stage::testing::ProbeMp4(out);
        ASSERT_TRUE(probe.error.empty()) << probe.error;
        EXPECT_EQ(probe.video.width, c.width);
        EXPECT_EQ(probe.video.height, c.height);
        EXPECT_EQ(probe.video.packets, 120);
        EXPECT_NEAR(probe.video.duration, 4.0, 1.0 / 30);
        EXPECT_EQ(probe.video.codec, "h264");
        EXPECT_EQ(probe.video.profile, kHighProfile);
        EXPECT_EQ(probe.video.pixelFormat, "yuv420p");
        EXPECT_EQ(probe.audio.codec, "aac");
        EXPECT_EQ(probe.audio.sampleRate, 48000);
        EXPECT_EQ(probe.audio.channels, 2);
        EXPECT_NEAR(probe.audio.duration, 4.0, 1.0 / 30);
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
    // One process: the host's calls are those of the render scene's own run.
    PlayerRun run = Render(out, {"--resolution", "SD", "--jobs", "1"});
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
    // Straight from the record: the render scene's calls, and no splash before them.
    EXPECT_EQ(at("POPVideoStart"), static_cast<long>(calls.size()));
    const std::vector<std::string> order = {"getDirectoryDCIM", "videoComplete", "playerscreen"};
    for (std::size_t i = 0; i < order.size(); ++i) {
        ASSERT_LT(at(order[i]), static_cast<long>(calls.size())) << order[i] << " was called";
        if (i > 0) {
            EXPECT_LT(at(order[i - 1]), at(order[i])) << order[i - 1] << " before " << order[i];
        }
    }
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "videoComplete"), 1);
    // The slideshow stops the recording once; a stop after that is only logged.
    EXPECT_EQ(run.err.find("However This method is already executed"), std::string::npos);
}

// The mean difference of the RGB values over the rows [top, bottom).
double MeanDifference(const pulsereeltest::VideoFrame& frame, const stage::Picture& picture,
                      int top, int bottom) {
    double sum = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < frame.width; ++x)
            for (int c = 0; c < 3; ++c)
                sum += std::abs(
                    frame.rgb[(static_cast<std::size_t>(y) * frame.width + x) * 3 + c] -
                    picture.pixels[(static_cast<std::size_t>(y) * picture.width + x) * 4 + c]);
    return sum / ((bottom - top) * frame.width * 3.0);
}

double MeanDifference(const pulsereeltest::VideoFrame& frame, const stage::Picture& picture,
                      int rows) {
    return MeanDifference(frame, picture, 0, rows);
}

// The middle `width` x `height` of `picture`.
stage::Picture CropCentre(const stage::Picture& picture, int width, int height) {
    stage::Picture out(width, height);
    const int left = (picture.width - width) / 2, top = (picture.height - height) / 2;
    for (int y = 0; y < height; ++y)
        std::copy_n(
            &picture.pixels[((static_cast<std::size_t>(y) + top) * picture.width + left) * 4],
            width * 4, &out.pixels[static_cast<std::size_t>(y) * width * 4]);
    return out;
}

// The first slide is the first photo in the first-slide template, as the thumbnail command
// (the editor's way of drawing a template) shows it one second in, zoomed by the 6 % the
// composition's slides sit at (motion off, so that they hold still); the watermark is drawn
// exactly when it is on, and nothing else changes with it.
TEST_F(RenderCommandTest, TheFirstSlideMatchesItsTemplateAndTheWatermarkShowsOnlyWhenOn) {
    const std::string on = (scratch / "on.mp4").string(), off = (scratch / "off.mp4").string();
    // One after the other: both runs keep the switch in the same stored settings.
    PlayerRun onRun = Render(on, {"--resolution", "SD", "--watermark", "on", "--motion", "off"});
    ASSERT_EQ(onRun.exitCode, 0) << onRun.err;
    PlayerRun offRun = Render(off, {"--resolution", "SD", "--watermark", "off", "--motion", "off"});
    ASSERT_EQ(offRun.exitCode, 0) << offRun.err;

    // 360x640 zoomed by 1.06 about the centre.
    const std::string thumb = (scratch / "thumb.png").string();
    PlayerRun drawn = pulsereeltest::RunPlayer(
        PULSEREEL_PLAYER,
        {"thumbnail", "--content", kContent, "--at", "1", "--canvas", "1080x1920", "--size",
         "382x678", "templates/transitions/first_slide.json", kPhotos + "aqua.jpg", thumb},
        scratch / "home");
    ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
    const stage::Picture expected = CropCentre(stage::ReadPngFile(thumb), 360, 640);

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

// A user data file as the host sends it goes through the editor's intake: its catalogue ids
// pick the transition and the particle effect the video shows. Transition 8 is the mirrored
// grid: one and a half seconds into the second slide it covers the frame as its template
// draws it (and not as Zoom Punch, the render scene's own, would); particle effect 1 is
// Snowfall, whose title band is its own and not Golden Bokeh's.
TEST_F(RenderCommandTest, AUserDataFileSelectsTheTransitionAndParticleByTheirCatalogueIds) {
    const std::string out = (scratch / "ids.mp4").string();
    PlayerRun run = Render(out, {"--resolution", "SD", "--motion", "off"},
                           UserDataFile("ids.json", "\"transitionId\": 8, \"particleId\": 1"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(nlohmann::json::parse(run.out)["frames"], 120);

    auto draw = [this](const std::vector<std::string>& arguments, const std::string& name) {
        const std::string file = (scratch / name).string();
        std::vector<std::string> all = arguments;
        all.insert(all.begin() + 1, {"--content", kContent});
        all.insert(all.end(), {kPhotos + "dune.jpg", file});
        PlayerRun drawn = pulsereeltest::RunPlayer(PULSEREEL_PLAYER, all, scratch / "home");
        EXPECT_EQ(drawn.exitCode, 0) << drawn.err;
        return stage::ReadPngFile(file);
    };
    auto slide = [&draw](const char* name) {
        return CropCentre(draw({"thumbnail", "--at", "1.5", "--canvas", "1080x1920", "--size",
                                "382x678", std::string("templates/transitions/") + name + ".json"},
                               std::string(name) + ".png"),
                          360, 640);
    };
    auto particle = [&draw](const char* name) {
        return draw({"particle-thumbnail", "--at", "3.5", "--shape", "P", "--size", "360x640",
                     std::string("templates/particles/") + name + ".json"},
                    std::string(name) + ".png");
    };
    const auto frame = pulsereeltest::DecodeFrames(out, {105}).at(0);
    // The body of the frame, under the title band and above the watermark.
    const double grid = MeanDifference(frame, slide("mirrored_grid"), 200, 540);
    const double zoom = MeanDifference(frame, slide("zoom_punch"), 200, 540);
    EXPECT_LT(grid, 15.0) << "the mirrored grid plays the second slide";
    EXPECT_LT(grid * 3, zoom);
    // The title band.
    const double snow = MeanDifference(frame, particle("snowfall"), 80, 140);
    const double bokeh = MeanDifference(frame, particle("golden_bokeh"), 80, 140);
    EXPECT_LT(snow * 3, bokeh) << "Snowfall's title is over the show";
}

// Transition id -1 in the user data turns random mode on: the editor draws one built-in
// transition per photo change, and the export plays that plan to the end (the recording's
// unload of unused assets keeps the transitions still to come).
TEST_F(RenderCommandTest, RandomModeFromTheUserDataPlaysItsPlanInTheExport) {
    const std::string out = (scratch / "random.mp4").string();
    PlayerRun run = Render(out, {"--resolution", "SD", "--motion", "off"},
                           UserDataFile("random.json", "\"transitionId\": -1"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("Found an error on PlayNextAnimation"), std::string::npos) << run.err;
    const auto frames = pulsereeltest::DecodeFrames(out, {45, 105});
    double difference = 0;
    for (std::size_t i = 0; i < frames[0].rgb.size(); ++i)
        difference += std::abs(frames[0].rgb[i] - frames[1].rgb[i]);
    EXPECT_GT(difference / frames[0].rgb.size(), 20.0) << "the second photo is on screen";
}

// The position along x of the best match of `moved` against `still` over the rows [top,
// bottom): how far the picture moved to the right, in pixels.
int HorizontalShift(const pulsereeltest::VideoFrame& moved, const pulsereeltest::VideoFrame& still,
                    int top, int bottom) {
    int best = 0;
    double bestDifference = 1e9;
    for (int shift = -12; shift <= 12; ++shift) {
        double sum = 0;
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 16; x < moved.width - 16; ++x)
                for (int c = 0; c < 3; ++c, ++count)
                    sum += std::abs(
                        moved.rgb[(static_cast<std::size_t>(y) * moved.width + x) * 3 + c] -
                        still.rgb[(static_cast<std::size_t>(y) * still.width + x - shift) * 3 + c]);
        if (sum / count < bestDifference) bestDifference = sum / count, best = shift;
    }
    return best;
}

// Motion on moves the whole composition in the export as in the editor's preview: the first
// motion, MotionX, drifts the slides 24 units to the right over its first two seconds, which
// at 0.5 s is 6 of the composition's 1080 units (2 pixels of a 360-pixel frame) and at 1.5 s 18
// (6 pixels). With motion
// off they stay where they are, and so does the watermark either way.
TEST_F(RenderCommandTest, MotionOnDriftsTheCompositionAndMotionOffHoldsIt) {
    const std::string on = (scratch / "moving.mp4").string();
    const std::string off = (scratch / "still.mp4").string();
    auto moving = std::async(std::launch::async, [&] {
        return Render(on, {"--resolution", "SD", "--motion", "on"});
    });
    PlayerRun stillRun = Render(off, {"--resolution", "SD", "--motion", "off"});
    PlayerRun movingRun = moving.get();
    ASSERT_EQ(movingRun.exitCode, 0) << movingRun.err;
    ASSERT_EQ(stillRun.exitCode, 0) << stillRun.err;
    EXPECT_EQ(movingRun.err.find("no controller to play"), std::string::npos) << movingRun.err;

    const auto moved = pulsereeltest::DecodeFrames(on, {15, 45});
    const auto still = pulsereeltest::DecodeFrames(off, {15, 45});
    const int early = HorizontalShift(moved[0], still[0], 100, 500);
    EXPECT_GE(early, 1) << "2 pixels at 0.5 s";
    EXPECT_LE(early, 3);
    const int later = HorizontalShift(moved[1], still[1], 100, 500);
    EXPECT_GE(later, 5) << "6 pixels at 1.5 s";
    EXPECT_LE(later, 7);
    // The watermark is no part of the slides.
    EXPECT_NEAR(moved[1].Mean(0, 220, 600, 350, 630), still[1].Mean(0, 220, 600, 350, 630), 3.0);
}

// Inputs the export cannot use: a clear reason, exit 1, and no video or partial file where the
// host looks.
TEST_F(RenderCommandTest, FailuresAreClearAndLeaveNothingInTheVideoFolder) {
    const fs::path broken = scratch / "broken.jpg";
    std::ofstream(broken) << "not a picture";
    fs::create_directories(scratch / "videos");
    const std::string out = (scratch / "videos" / "out.mp4").string();
    struct Case {
        const char* name;
        std::string output;
        std::vector<std::string> extra;
        const char* reason;
        std::string userData;
    };
    // 61 photos, one more than the longest video shows: as flags and in a user data file.
    std::string tooMany = broken.string();
    std::string tooManyInUserData = broken.string();
    for (int i = 1; i < 61; ++i) {
        tooMany += "," + broken.string();
        tooManyInUserData += "?" + broken.string();
    }
    const fs::path crowded = scratch / "crowded.json";
    std::ofstream(crowded) << "{\"imagepath\": \"" << tooManyInUserData << "\", \"song\": \""
                           << kSong << "\"}";
    const Case cases[] = {
        {"missing song", out, {"--song", (scratch / "absent.ogg").string()}, "the song", {}},
        {"more photos than the longest video shows",
         out,
         {"--photos", tooMany},
         "61 photos: a video shows at most 60 (120 s at 2 s a photo)",
         {}},
        {"more photos in the user data than the longest video shows",
         out,
         {},
         "61 photos: a video shows at most 60 (120 s at 2 s a photo)",
         crowded.string()},
        {"all photos broken",
         out,
         {"--photos", broken.string() + "," + broken.string()},
         "none of the 2 photos could be loaded",
         {}},
        {"an id no catalogue has",
         out,
         {},
         "transitionId 42 is unknown",
         UserDataFile("unknown.json", "\"transitionId\": 42, \"particleId\": 1")},
        {"a template name no catalogue has",
         out,
         {"--particle", "no_such_effect"},
         "--particle no_such_effect: neither an id",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerRun run = Render(c.output, c.extra, c.userData);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        EXPECT_TRUE(FilesIn(scratch / "videos").empty());
    }
    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{"--canvas", "X"}, std::vector<std::string>{"--canvsa", "S"}}) {
        PlayerRun usage = Render(out, wrong);
        EXPECT_EQ(usage.exitCode, 2) << wrong[0] << ": " << usage.err;
    }
}

// A photo that cannot be loaded is left out, and the video still has the length the user chose:
// the photos that loaded share it. The summary tells what the file holds.
TEST_F(RenderCommandTest, APhotoLeftOutKeepsTheChosenLengthAndTheSummaryTellsTheFile) {
    // One process, and workers joined: the user hears of the photo once either way.
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        const std::string out = (scratch / "left-out.mp4").string();
        PlayerRun run = Render(out, {"--photos",
                                     kPhotos + "aqua.jpg," + (scratch / "absent.jpg").string() +
                                         "," + kPhotos + "dune.jpg",
                                     "--length", "6", "--resolution", "SD", "--jobs", jobs});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string told = "1 of the 3 photos could not be loaded";
        ASSERT_NE(run.err.find(told), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find(told, run.err.find(told) + 1), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("absent.jpg: no such file"),
                  run.err.rfind("absent.jpg: no such file"))
            << run.err;
        const stage::testing::Mp4Probe probe = stage::testing::ProbeMp4(out);
        ASSERT_TRUE(probe.error.empty()) << probe.error;
        EXPECT_EQ(probe.video.packets, 180) << "6 s at 30 frames a second";
        EXPECT_NEAR(probe.video.duration, 6.0, 1.0 / 30);
        const nlohmann::json summary = nlohmann::json::parse(run.out);
        EXPECT_EQ(summary["frames"], probe.video.packets);
        EXPECT_NEAR(summary["length"].get<double>(), probe.video.duration, 1.0 / 30);
    }
}

// A host that never answers the finished video does not hold the render scene for good: it
// goes on to the player screen after its own wait, with the video complete.
TEST_F(RenderCommandTest, AHostThatNeverAnswersTheVideoIsWaitedForOnlySoLong) {
    const std::string out = (scratch / "silent.mp4").string();
    PlayerRun run = Render(out, {"--resolution", "SD", "--silent-host", ""});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json summary = nlohmann::json::parse(run.out);
    const std::vector<std::string> calls = summary["hostCalls"].get<std::vector<std::string>>();
    const auto complete = std::find(calls.begin(), calls.end(), "videoComplete");
    ASSERT_NE(complete, calls.end());
    EXPECT_NE(std::find(complete, calls.end(), "playerscreen"), calls.end())
        << "the hand-over came without the host's answer";
    EXPECT_NE(run.err.find("No answer from the host"), std::string::npos) << run.err;
    EXPECT_EQ(stage::testing::ProbeMp4(out).video.packets, 120);
}

// Outputs the command must not write are refused before anything is rendered: exit 2, the
// path and the reason on stderr, and whatever is at the path (an input, a FIFO, a device, a
// folder) as it was.
TEST_F(RenderCommandTest, AnOutputItMustNotWriteIsRefusedBeforeRendering) {
    const fs::path videos = scratch / "videos";
    fs::create_directories(videos / "sub");
    const fs::path photo = scratch / "v.jpg", song = scratch / "song.ogg";
    fs::copy_file(kPhotos + "aqua.jpg", photo);
    fs::copy_file(kSong, song);
    fs::create_symlink(photo, scratch / "link.jpg");
    fs::create_hard_link(photo, scratch / "hard.jpg");
    const std::string userData = UserDataFile("ud.json", "\"transitionId\": 1");
    ASSERT_EQ(::mkfifo((scratch / "fifo").c_str(), 0644), 0);
    std::ofstream(scratch / "plain-file") << "x";
    const std::string ownPhotos = photo.string() + "," + kPhotos + "dune.jpg";
    struct Case {
        const char* name;
        std::string output;
        const char* reason;
        std::vector<std::string> extra;
        std::string userData;
    };
    const Case cases[] = {
        {"a photo", photo.string(), "is the input", {"--photos", ownPhotos}, {}},
        {"a photo spelt another way",
         (videos / ".." / "v.jpg").string(),
         "is the input",
         {"--photos", ownPhotos},
         {}},
        {"a link to a photo",
         (scratch / "link.jpg").string(),
         "is the input",
         {"--photos", ownPhotos},
         {}},
        {"a hard link to a photo",
         (scratch / "hard.jpg").string(),
         "is the input",
         {"--photos", ownPhotos},
         {}},
        {"the song", song.string(), "is the input", {"--song", song.string()}, {}},
        {"the user data", userData, "is the input", {}, userData},
        {"a photo the user data names", kPhotos + "dune.jpg", "is the input", {}, userData},
        {"a folder", videos.string(), "is a folder", {}, {}},
        {"a folder with a slash", videos.string() + "/", "names a folder", {}, {}},
        {"the root", "/", "names a folder", {}, {}},
        {"a FIFO", (scratch / "fifo").string(), "is a FIFO", {}, {}},
        {"a device", "/dev/null", "is a device", {}, {}},
        {"a missing folder", (scratch / "absent" / "out.mp4").string(), "does not exist", {}, {}},
        {"a file as the folder",
         (scratch / "plain-file" / "out.mp4").string(),
         "is not a folder",
         {},
         {}},
        {"a name too long",
         (videos / (std::string(300, 'n') + ".mp4")).string(),
         "bytes long",
         {},
         {}},
    };
    const std::string photoBytes = pulsereeltest::ReadWholeFile(photo);
    // One process, and workers: both refuse before anything is rendered.
    for (const char* jobs : {"1", "2"})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", --jobs " + jobs);
            std::vector<std::string> extra = c.extra;
            extra.insert(extra.end(), {"--jobs", jobs});
            const PlayerRun run = Render(c.output, extra, c.userData);
            EXPECT_EQ(run.exitCode, 2) << run.err;
            EXPECT_NE(run.err.find("-o " + c.output + ": "), std::string::npos) << run.err;
            EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
            EXPECT_EQ(run.err.find("rendering"), std::string::npos) << "it rendered: " << run.err;
        }
    EXPECT_EQ(pulsereeltest::ReadWholeFile(photo), photoBytes);
    EXPECT_EQ(fs::file_size(song), fs::file_size(kSong));
    EXPECT_TRUE(fs::is_fifo(scratch / "fifo"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(FilesIn(videos), std::vector<std::string>{"sub"});
    EXPECT_EQ(FilesIn(scratch / "home" / "Videos"), std::vector<std::string>{});
    if (::geteuid() != 0) {
        // Root writes into any folder; anyone else is told up front.
        fs::permissions(videos / "sub", fs::perms::owner_read | fs::perms::owner_exec);
        const PlayerRun run = Render((videos / "sub" / "out.mp4").string());
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_NE(run.err.find("cannot write into the folder"), std::string::npos) << run.err;
        fs::permissions(videos / "sub", fs::perms::owner_all);
    }
}

// A render under way, stopped by each signal, with -o and without: SIGTERM, SIGINT and SIGHUP
// give the recording up (exit 128 + the signal, the reason on stderr), SIGKILL simply ends it.
// Either way the video folder holds what it held before (an older video at -o, untouched) and
// the recorder's own folder holds nothing.
TEST_F(RenderCommandTest, AStopAtAnyMomentLeavesNothingBehind) {
    struct Case {
        int signal;
        bool output;
        const char* jobs = "1";
    };
    // With workers too: the run stops them and leaves none of its files.
    const Case cases[] = {{SIGTERM, true},      {SIGINT, true},     {SIGHUP, false},
                          {SIGKILL, true},      {SIGKILL, false},   {SIGTERM, true, "2"},
                          {SIGINT, false, "2"}, {SIGHUP, true, "2"}};
    const fs::path recordings = scratch / "home" / "cache" / "Pulsereel" / "recordings";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.output ? " with -o" : " without -o") +
                     ", --jobs " + c.jobs);
        const fs::path videos = c.output ? scratch / "videos" : scratch / "home" / "Videos";
        fs::remove_all(videos);
        fs::create_directories(videos);
        std::ofstream(videos / "out.mp4") << "an older video";
        std::vector<std::string> arguments = {"render",
                                              "--content",
                                              kContent,
                                              "--photos",
                                              kPhotos + "aqua.jpg," + kPhotos + "dune.jpg",
                                              "--song",
                                              kSong,
                                              "--length",
                                              "4",
                                              "--resolution",
                                              "SD",
                                              "--jobs",
                                              c.jobs};
        if (c.output) arguments.insert(arguments.end(), {"-o", (videos / "out.mp4").string()});
        BackgroundPlayer player(PULSEREEL_PLAYER, arguments, scratch / "err.txt");
        // Stopped once the recording is under way (its progress line says so).
        ASSERT_TRUE(player.WaitForError("rendering 20%")) << player.Error();
        ::kill(player.pid, c.signal);
        const int status = player.Wait();
        if (c.signal == SIGKILL) {
            EXPECT_TRUE(WIFSIGNALED(status));
        } else {
            ASSERT_TRUE(WIFEXITED(status)) << player.Error();
            EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal);
            EXPECT_NE(player.Error().find(std::string("stopped by SIG")), std::string::npos)
                << player.Error();
            EXPECT_NE(player.Error().find("no video was made"), std::string::npos);
        }
        EXPECT_EQ(FilesIn(videos), std::vector<std::string>{"out.mp4"});
        EXPECT_EQ(pulsereeltest::ReadWholeFile(videos / "out.mp4"), "an older video");
        EXPECT_EQ(FilesIn(recordings), std::vector<std::string>{});
    }
}

// A video that cannot be put at -o in the end (a folder took its place during the render) is
// kept whole beside it under a name of its own, named on stderr and in --json.
TEST_F(RenderCommandTest, AVideoThatCannotBePutInPlaceIsKeptAndNamed) {
    // One process, and workers joined: either way the whole video is kept.
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        const fs::path videos = scratch / ("videos" + std::string(jobs));
        fs::create_directories(videos);
        const fs::path out = videos / "out.mp4";
        BackgroundPlayer player(
            PULSEREEL_PLAYER,
            {"render", "--content", kContent, "--photos",
             kPhotos + "aqua.jpg," + kPhotos + "dune.jpg", "--song", kSong, "--length", "6",
             "--resolution", "SD", "-o", out.string(), "--json", "--jobs", jobs},
            scratch / "err.txt", scratch / "out.txt");
        ASSERT_TRUE(player.WaitForError("rendering 30%")) << player.Error();
        fs::create_directories(out / "inside");
        const int status = player.Wait();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1) << player.Error();
        EXPECT_NE(player.Error().find(out.string() + " is a folder"), std::string::npos)
            << player.Error();
        const nlohmann::json summary =
            nlohmann::json::parse(pulsereeltest::ReadWholeFile(scratch / "out.txt"));
        const fs::path kept = summary["keptVideo"].get<std::string>();
        EXPECT_NE(player.Error().find("the video is at " + kept.string()), std::string::npos);
        EXPECT_EQ(kept.parent_path(), videos);
        EXPECT_EQ(kept.filename().string().rfind("Pulsereel_", 0), 0u) << kept;
        const stage::testing::Mp4Probe probe = stage::testing::ProbeMp4(kept);
        ASSERT_TRUE(probe.error.empty()) << probe.error;
        EXPECT_EQ(probe.video.packets, 180);
        EXPECT_EQ(probe.audio.codec, "aac");
        EXPECT_TRUE(fs::is_directory(out / "inside"));
        EXPECT_EQ(FilesIn(videos).size(), 2u) << "the folder and the kept video, nothing else";
    }
}

}  // namespace
