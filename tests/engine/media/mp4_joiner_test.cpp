// The MP4 joiner: parts of one gradient video, written apart, put together again.
#include "engine/media/mp4_joiner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "engine/ffmpeg/ffmpeg_support.h"
#include "engine/media/mp4_metadata.h"
#include "tests/engine/media/gradient_video.h"
#include "tests/engine/media/mp4_probe.h"
#include "tests/player/video_frames.h"

namespace stage {
namespace {

namespace fs = std::filesystem;

// The default size of every part. The size refusal below quotes it in its expected message, "not
// 320x240", so the two must change together.
constexpr int kWidth = 320, kHeight = 240;

// Decoding timestamps of the file's video packets, in file order.
std::vector<std::int64_t> VideoDts(const std::string& path) {
    AVFormatContext* opened = nullptr;
    // A file that does not open gives an empty list, which the caller's size assertion turns into
    // a plain failure.
    if (avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0) return {};
    ffmpeg::InputFormatPtr format(opened);
    const int video = av_find_best_stream(opened, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    ffmpeg::PacketPtr packet(av_packet_alloc());
    std::vector<std::int64_t> dts;
    while (av_read_frame(opened, packet.get()) >= 0) {
        if (packet->stream_index == video) dts.push_back(packet->dts);
        // Each successful read leaves the packet holding a reference to its data, other streams'
        // packets included, so it is dropped on every turn.
        av_packet_unref(packet.get());
    }
    return dts;
}

// The numbers 0 to count - 1, which ask DecodeFrames for every frame of a file.
std::vector<int> Indices(int count) {
    std::vector<int> indices(count);
    for (int i = 0; i < count; ++i) indices[i] = i;
    return indices;
}

class Mp4JoinerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name keep folders apart when several tests or test
        // processes run at once.
        folder = fs::temp_directory_path() /
                 ("mp4_joiner_test_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // The gradient video's frames [first, end) as a part of its own.
    std::string Part(const std::string& name, std::int64_t first, std::int64_t end,
                     int width = kWidth, int height = kHeight) {
        // Frames keep their number in the whole video but are stamped from zero within the part:
        // frame 90 of the gradient is written at time 0 of "b.mp4". Joining therefore has to shift
        // the timestamps, while the pictures run on across the seam.
        const std::string path = (folder / name).string();
        testing::WriteGradientVideo(path, testing::GradientSettings(width, height), first, end);
        return path;
    }

    fs::path folder;
};

TEST_F(Mp4JoinerTest, PartsFollowEachOtherWithTheirPacketsAndOneSoundTrack) {
    // 210 frames at 30 a second make the seven seconds that the tone and the durations below count
    // on. The last part is shorter, so a joiner that assumed equal parts would show.
    const std::vector<std::string> parts = {Part("a.mp4", 0, 90), Part("b.mp4", 90, 180),
                                            Part("c.mp4", 180, 210)};
    // Seven seconds of a 440 Hz tone, stereo.
    std::vector<float> tone(7 * 48000 * 2);
    // The samples are interleaved, and the integer division i / 2 gives both channels the same
    // moment: elements 0 and 1 are sample 0, elements 2 and 3 are sample 1.
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] =
            0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * (i / 2) / 48000.0));
    const EncodedSound sound = EncodedSound::Encode({48000, 2, 0, true}, tone, "the tone");
    const fs::path out = folder / "joined.mp4";

    const Mp4JoinResult result = JoinMp4(parts, &sound, out);
    EXPECT_EQ(result.videoFrames, 210);
    EXPECT_EQ(result.partFrames, (std::vector<std::int64_t>{90, 90, 30}));
    // Counted per channel: 336000, half the number of floats in the tone.
    EXPECT_EQ(result.soundSamples, 7 * 48000);

    const testing::Mp4Probe probe = testing::ProbeMp4(out.string());
    ASSERT_TRUE(probe.error.empty()) << probe.error;
    EXPECT_TRUE(probe.IndexBeforeData());
    EXPECT_EQ(probe.video.codec, "h264");
    EXPECT_EQ(probe.video.packets, 210);
    // With a key frame every 90 frames, each part has just one, its first. They land at 0, 0 + 90
    // and 90 + 90.
    EXPECT_EQ(probe.video.keyFrameIndices, (std::vector<std::int64_t>{0, 90, 180}));
    EXPECT_NEAR(probe.video.duration, 7.0, 1e-6);
    EXPECT_EQ(probe.audio.codec, "aac");
    EXPECT_EQ(probe.audio.channels, 2);
    // An AAC frame of 1024 samples lasts about 0.021 s at 48 kHz, so the tolerance leaves room for
    // one partly filled frame.
    EXPECT_NEAR(probe.audio.duration, 7.0, 0.03);
    EXPECT_GT(probe.audioRms, 0.3);
    EXPECT_EQ(ReadMp4VideoFrames(out.string()), 210);

    const std::vector<std::int64_t> dts = VideoDts(out.string());
    ASSERT_EQ(dts.size(), 210u);
    // Strictly rising over the whole file, so a part whose timestamps were not moved far enough
    // would be caught at its seam.
    for (std::size_t i = 1; i < dts.size(); ++i) ASSERT_LT(dts[i - 1], dts[i]) << "packet " << i;

    // The same packets: the joined frames decode to the parts' frames, seams included.
    const auto joined = pulsereeltest::DecodeFrames(out.string(), Indices(210));
    // Runs on over all the parts without a reset, so that part p's first frame is compared with
    // the joined frame right after part p - 1's last.
    std::size_t n = 0;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const auto frames = pulsereeltest::DecodeFrames(parts[p], Indices(result.partFrames[p]));
        for (const auto& frame : frames) ASSERT_EQ(joined[n++].rgb, frame.rgb) << "frame " << n;
    }
}

TEST_F(Mp4JoinerTest, RefusesPartsThatCannotFollowEachOtherAndLeavesNothing) {
    const std::string a = Part("a.mp4", 0, 90);
    // The part at fault stands last in each case, after a good one; the check on the message
    // relies on that order to know which path must be named.
    struct Case {
        const char* name;
        std::vector<std::string> parts;
        const char* fault;
    };
    const std::string smaller = Part("small.mp4", 90, 120, 160, 120);
    const std::string notVideo = (folder / "notes.mp4").string();
    std::ofstream(notVideo) << "not a video";
    const Case cases[] = {
        {"another size", {a, smaller}, "its size is 160x120, not 320x240"},
        {"not a video", {a, notVideo}, "cannot be opened"},
        {"missing", {a, (folder / "gone.mp4").string()}, "gone.mp4: cannot be opened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out = folder / "joined.mp4";
        try {
            JoinMp4(c.parts, nullptr, out);
            // Reached only when nothing was thrown. It records the failure without leaving the
            // test, so the remaining checks and cases still run.
            ADD_FAILURE() << "joined";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.parts.back()), std::string::npos) << e.what();
        }
        // Checked after every case, since all of them share one folder and one output path: a file
        // left by one would be blamed on the next.
        EXPECT_FALSE(fs::exists(out));
        // Only the parts are left in the folder: no pending file either.
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_FALSE(IsPendingFileName(entry.path().filename().string())) << entry.path();
    }
}

}  // namespace
}  // namespace stage
