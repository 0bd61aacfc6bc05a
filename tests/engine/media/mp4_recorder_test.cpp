extern "C" {
#include <libavcodec/avcodec.h>
}

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>

#include "engine/core/frame_phase.h"
#include "engine/media/mp4_recorder.h"
#include "engine/media/recording_clock.h"
#include "engine/picture/rgba_to_yuv.h"
#include "tests/engine/media/media_test_support.h"
#include "tests/engine/media/mp4_probe.h"

namespace stage::testing {
namespace {

// A grey field with a white bar that moves one step per frame, and a chroma tint that
// changes with it, so that consecutive frames differ.
YuvFrame MovingPattern(int width, int height, std::int64_t index) {
    // Every value follows from `index` alone, so a frame can be made again for comparison. The
    // bar's left edge wraps at the width and its right edge is clipped: at width 360, frame 44
    // starts at column 352 and draws 8 of its 16 columns.
    YuvFrame frame = BlankYuvFrame(width, height);
    std::fill(frame.y.begin(), frame.y.end(), 60);
    const int bar = static_cast<int>((index * 8) % width);
    for (int y = 0; y < height; ++y)
        for (int x = bar; x < std::min(width, bar + 16); ++x) frame.y[y * frame.width + x] = 235;
    // The tint moves away from neutral 128 in opposite directions, U up to 159 and V down to 97,
    // and starts again every 32 frames.
    std::fill(frame.u.begin(), frame.u.end(), static_cast<std::uint8_t>(128 + (index % 32)));
    std::fill(frame.v.begin(), frame.v.end(), static_cast<std::uint8_t>(128 - (index % 32)));
    return frame;
}

// `frames` sample frames of a 440 Hz tone at half level, starting at sample `first`.
std::vector<float> Tone(std::int64_t first, int frames, int channels, int rate) {
    // Interleaved, with `frames` values for each channel: 1600 frames of stereo are 3200 floats.
    std::vector<float> samples(static_cast<std::size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i) {
        // The phase comes from the absolute sample number, so blocks made one after another join
        // without a click: a block starting at 1600 goes on where the one from 0 to 1599 ended.
        const float value =
            0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * (first + i) / rate));
        for (int c = 0; c < channels; ++c) samples[i * channels + c] = value;
    }
    return samples;
}

// Collects the paths of finished recordings and deletes them when the test is over, even if an
// assertion ended it early. Recordings that fail give no path and are not collected.
class Mp4RecorderTest : public MediaEngineTest {
  protected:
    ~Mp4RecorderTest() override {
        // Removing a path that is already gone is no error here, so a recording deleted before
        // this point does no harm.
        for (auto& path : written) std::filesystem::remove(path);
    }

    // Finishes `recorder` and runs frames until the operation is done.
    AsyncResult<std::string> Finish(Mp4Recorder& recorder) {
        // The operation completes while engine frames run, so waiting on it without running them
        // would not do. The check is an EXPECT because a fatal assertion cannot be used in a
        // function that returns a value; after a timeout the caller gets the unfinished operation.
        auto finished = recorder.FinishWriting();
        EXPECT_TRUE(FramesUntil([&] { return finished.isDone(); }, 50));
        if (finished.hasResult()) written.push_back(finished.result());
        return finished;
    }

    std::vector<std::string> written;
};

// The common starting point, which the tests then narrow. One second between key frames at 30
// frames a second puts them at 0, 30, 60 and so on.
RecorderSettings PortraitSettings() {
    RecorderSettings settings;
    settings.width = 360;
    settings.height = 640;
    settings.frameRate = 30;
    settings.sampleRate = 48000;
    settings.channelCount = 2;
    settings.videoBitRate = 5909760;
    settings.keyFrameInterval = 1;
    return settings;
}

TEST_F(Mp4RecorderTest, ThreeSecondsOfPatternAndToneMakeAPlayableFile) {
    // The encoder settings of a many-CPU machine and of a two-CPU one (a faster preset with
    // options over it): the same promises either way.
    for (unsigned cpus : {16u, 2u}) {
        // Names the round in failure messages, as both run the same checks.
        SCOPED_TRACE(std::to_string(cpus) + " CPUs");
        RecorderSettings settings = PortraitSettings();
        settings.preset = X264PresetFor(cpus);
        settings.encoderOptions = X264OptionsFor(cpus);
        Mp4Recorder recorder(settings);
        // Made just before the first frame is fed; it is the one source of timestamps for picture
        // and sound.
        RecordingClock clock;
        std::int64_t frameIndex = 0, sampleIndex = 0;
        // Feed exactly as the capture phase of an offline export does: one frame and one
        // frame's worth of sound per engine frame, stamped by the recording clock.
        auto handler = engine.AddPhaseHandler(FramePhase::Capture, "test capture", [&] {
            if (frameIndex >= 90) return;
            const double t = clock.Timestamp();
            // Picture and sound of one engine frame share the timestamp `t`, read once, so they
            // cannot drift apart here.
            recorder.CommitFrame(MovingPattern(settings.width, settings.height, frameIndex++), t);
            // 48000 / 30 = 1600 samples for each frame; after 90 frames that is 144000, exactly
            // three seconds.
            recorder.CommitSamples(Tone(sampleIndex, 1600, 2, 48000), t);
            sampleIndex += 1600;
        });
        while (frameIndex < 90) engine.RunFrame();
        // The handler holds references to this round's recorder, clock and counters. It has to go
        // before they are destroyed, and before Finish runs more engine frames.
        engine.RemovePhaseHandler(handler);

        auto finished = Finish(recorder);
        ASSERT_FALSE(finished.failed()) << finished.error();
        const std::string path = finished.result();
        // The settings name no path or folder, so the recorder's own default is expected.
        EXPECT_EQ(std::filesystem::path(path).parent_path(), Mp4Recorder::DefaultFolder());
        EXPECT_EQ(path, recorder.path());

        const Mp4Probe probe = ProbeMp4(path);
        ASSERT_TRUE(probe.error.empty()) << probe.error;
        EXPECT_TRUE(probe.IndexBeforeData());
        EXPECT_EQ(probe.video.codec, "h264");
        EXPECT_EQ(probe.video.profile, FF_PROFILE_H264_HIGH);
        EXPECT_EQ(probe.video.pixelFormat, "yuv420p");
        EXPECT_EQ(probe.video.width, 360);
        EXPECT_EQ(probe.video.height, 640);
        EXPECT_NEAR(probe.video.frameRate, 30.0, 1e-6);
        EXPECT_EQ(probe.video.packets, 90);
        // A key frame each second: 90 frames with one every 30.
        EXPECT_EQ(probe.video.keyFrameIndices, (std::vector<std::int64_t>{0, 30, 60}));
        EXPECT_NEAR(probe.video.duration, 3.0, 1e-6);
        EXPECT_EQ(probe.audio.codec, "aac");
        EXPECT_EQ(probe.audio.profile, FF_PROFILE_AAC_LOW);
        EXPECT_EQ(probe.audio.sampleRate, 48000);
        EXPECT_EQ(probe.audio.channels, 2);
        // Sound is stored in whole AAC frames, about 0.021 s each at this rate, so its length may
        // differ a little from the picture's; one video frame is the limit.
        EXPECT_NEAR(probe.audio.duration, probe.video.duration, 1.0 / 30.0);
        EXPECT_GT(probe.audioRms, 0.25);  // a 0.5 sine has 0.354
    }
}

TEST_F(Mp4RecorderTest, IrregularTimestampsBecomeAConstantRate) {
    RecorderSettings settings = PortraitSettings();
    settings.width = 64, settings.height = 64;
    Mp4Recorder recorder(settings);
    // Offset by 10 s: the first frame is time zero, whatever its clock reading. A frame on an
    // already used number is skipped; a gap is filled with repeats.
    const double times[] = {10.0, 10.034, 10.05, 10.051, 10.2};  // frames 0, 1, 2, (2), 6
    // Less the first reading and times 30, these are about 0, 1.02, 1.5, 1.53 and 6. Rounded to
    // the nearest number, 1.5 and 1.53 both fall on 2, so the fourth picture is the one skipped.
    for (int i = 0; i < 5; ++i) recorder.CommitFrame(MovingPattern(64, 64, i), times[i]);
    // Sound starting 0.1 s after the first frame is preceded by silence.
    recorder.CommitSamples(Tone(0, 4800, 2, 48000), 10.1);
    auto finished = Finish(recorder);
    ASSERT_FALSE(finished.failed()) << finished.error();
    // Numbers 0, 1, 2 and 6 come from commits; 3, 4 and 5 are repeats that fill the gap, which
    // makes seven.
    EXPECT_EQ(recorder.framesEncoded(), 7);
    const Mp4Probe probe = ProbeMp4(finished.result());
    EXPECT_EQ(probe.video.packets, 7);
    EXPECT_NEAR(probe.video.duration, 7.0 / 30.0, 1e-6);
    // 0.1 s of leading silence and 4800 / 48000 = 0.1 s of tone.
    EXPECT_NEAR(probe.audio.duration, 0.2, 1.0 / 30.0);
}

TEST_F(Mp4RecorderTest, FailuresEndTheRecordingWithAReason) {
    // One way to fail: the settings that cause it, a piece of the expected message and the stop
    // reason that goes with it. An empty path leaves the choice of file to the recorder.
    struct Case {
        const char* name;
        int width, height;
        std::string outputPath;
        bool commitFrames;
        const char* reason;
        RecorderStopReason stop;
    };
    const Case cases[] = {
        {"missing folder", 64, 64, "/nonexistent-folder/out.mp4", true, "cannot create the file",
         RecorderStopReason::CannotCreate},
        {"disk full", 64, 64, "/dev/full", true, "No space left on device",
         RecorderStopReason::NoSpace},
        {"odd size", 63, 64, "", true, "must be positive and even",
         RecorderStopReason::CannotCreate},
        {"no frame", 64, 64, "", false, "no frame was recorded", RecorderStopReason::EncoderFailed},
        // 64x64 frames into a 128x128 recording: the encoder side refuses them.
        {"wrong frame size", 128, 128, "", true, "does not fit", RecorderStopReason::EncoderFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that the error line looked for below must come from this
        // recording and not from an earlier one.
        log.Clear();
        RecorderSettings settings = PortraitSettings();
        settings.width = c.width, settings.height = c.height;
        settings.outputPath = c.outputPath;
        // Even an impossible size or path must not throw here. The fault is reported through the
        // finish, so commits in between have to be harmless.
        Mp4Recorder recorder(settings);
        // Enough frames that buffered output must reach the disk.
        for (int i = 0; c.commitFrames && i < 60; ++i) {
            // Always 64x64, whatever the settings say; that mismatch is what the wrong-size case
            // tests.
            recorder.CommitFrame(MovingPattern(64, 64, i), i / 30.0);
            recorder.CommitSamples(Tone(i * 1600, 1600, 2, 48000), i / 30.0);
        }
        auto finished = Finish(recorder);
        ASSERT_TRUE(finished.failed());
        EXPECT_NE(finished.error().find(c.reason), std::string::npos) << finished.error();
        // The message is for people and the stop reason for code, so both are checked.
        EXPECT_EQ(recorder.stopReason(), c.stop) << ToString(recorder.stopReason());
        EXPECT_TRUE(log.Contains(LogLevel::Error, "recorder: ")) << log.Text();
        // /dev/full exists whatever the recorder does, and an empty path names no file to look
        // for.
        if (!c.outputPath.empty() && c.outputPath != "/dev/full") {
            EXPECT_FALSE(std::filesystem::exists(c.outputPath));
        }
    }
    // A device given as the path is never deleted with the partial recording.
    EXPECT_FALSE(std::filesystem::is_regular_file("/dev/full"));
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

TEST_F(Mp4RecorderTest, AbandoningStopsAtOnceAndTheFinishSaysWhy) {
    RecorderSettings settings = PortraitSettings();
    settings.width = 64, settings.height = 64;
    Mp4Recorder recorder(settings);
    for (int i = 0; i < 10; ++i) recorder.CommitFrame(MovingPattern(64, 64, i), i / 30.0);
    // Read while the recording is still going: no reason is set until something ends it.
    EXPECT_EQ(recorder.stopReason(), RecorderStopReason::None);
    recorder.Abandon();
    // Set by the time Abandon returns, without waiting for the finish.
    EXPECT_EQ(recorder.stopReason(), RecorderStopReason::Abandoned);
    // Later commits are discarded; the finish fails with the reason, and no file is left.
    recorder.CommitFrame(MovingPattern(64, 64, 10), 10 / 30.0);
    // Finishing after giving up must still complete, with a failure, or anyone waiting for the
    // operation would hang.
    auto finished = Finish(recorder);
    ASSERT_TRUE(finished.failed());
    EXPECT_NE(finished.error().find("abandoned"), std::string::npos) << finished.error();
    EXPECT_FALSE(std::filesystem::exists(recorder.path()));
    // Frames still queued when the recording was abandoned may or may not have been encoded, so
    // only the upper limit is certain; the eleventh, committed afterwards, must not count.
    EXPECT_LE(recorder.framesEncoded(), 10);
}

// In its folder a recording shows only once it is finished, under a hidden name; one that is
// given up, or finished and never moved away, leaves the folder as it was.
TEST_F(Mp4RecorderTest, ARecordingNobodyTookLeavesNoFile) {
    namespace fs = std::filesystem;
    // A folder of its own, since the test is about what the folder holds and any other file would
    // spoil the check.
    const fs::path folder =
        fs::temp_directory_path() / ("recorder-folder-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    RecorderSettings settings = PortraitSettings();
    settings.width = 64, settings.height = 64;
    settings.outputFolder = folder.string();
    for (bool finish : {false, true}) {
        SCOPED_TRACE(finish ? "finished" : "abandoned");
        {
            // The inner block ends the recorder's life before the folder is looked at again; its
            // destruction is what clears away a finished file that was not moved.
            Mp4Recorder recorder(settings);
            EXPECT_EQ(fs::path(recorder.path()).parent_path(), folder);
            for (int i = 0; i < 10; ++i) recorder.CommitFrame(MovingPattern(64, 64, i), i / 30.0);
            // Frames are already committed, yet nothing may show in the folder before the finish.
            EXPECT_TRUE(fs::is_empty(folder));
            if (finish) {
                auto finished = Finish(recorder);
                ASSERT_FALSE(finished.failed()) << finished.error();
                EXPECT_TRUE(fs::exists(finished.result()));
                EXPECT_EQ(fs::path(finished.result()).parent_path(), folder);
                // The leading dot is what hides the file from ordinary listings.
                EXPECT_EQ(fs::path(finished.result()).filename().string()[0], '.');
            }
        }
        // The fixture deletes its collected paths only after the test body, so an empty folder
        // here is the recorder's own doing.
        EXPECT_TRUE(fs::is_empty(folder));
    }
    fs::remove_all(folder);
}

TEST_F(Mp4RecorderTest, RgbaFramesAreConvertedAndRecordedWithoutSound) {
    RecorderSettings settings = PortraitSettings();
    // Without channels there is no sound track at all, rather than a silent one, as the probe
    // confirms below.
    settings.width = 32, settings.height = 32;
    settings.channelCount = 0;
    Mp4Recorder recorder(settings);
    std::vector<std::uint8_t> rgba(32 * 32 * 4, 200);
    // The second argument is the length of a row in bytes: 32 pixels of 4 bytes, with no padding.
    for (int i = 0; i < 30; ++i) recorder.CommitFrame(rgba.data(), 32 * 4, i / 30.0);
    auto finished = Finish(recorder);
    ASSERT_FALSE(finished.failed()) << finished.error();
    const Mp4Probe probe = ProbeMp4(finished.result());
    EXPECT_EQ(probe.video.packets, 30);
    EXPECT_FALSE(probe.audio.present);
}

TEST_F(Mp4RecorderTest, TheTimesSayWhereTheEncoderAndSoundThreadsWentAndOutliveTheRecorder) {
    RecorderSettings settings = PortraitSettings();
    settings.width = 64, settings.height = 64;
    // Declared outside the block, so the shared times are read after the recorder has been
    // destroyed and its tallies no longer change.
    std::shared_ptr<RecordingTimes> times;
    {
        Mp4Recorder recorder(settings);
        times = recorder.times();
        // RGBA input rather than ready YUV frames, so that the conversion tally has work to count.
        std::vector<std::uint8_t> rgba(64 * 64 * 4, 90);
        for (int i = 0; i < 20; ++i) {
            recorder.CommitFrame(rgba.data(), 64 * 4, i / 30.0);
            recorder.CommitSamples(Tone(i * 1600, 1600, 2, 48000), i / 30.0);
        }
        auto finished = Finish(recorder);
        ASSERT_FALSE(finished.failed()) << finished.error();
    }
    const RecordingTimes& t = *times;
    for (const TimeTally* work : {&t.conversion, &t.videoEncoding, &t.soundEncoding, &t.finishing})
        EXPECT_GT(work->seconds(), 0);
    // Sound encoding is left out of the sum because it runs on a thread of its own and is no part
    // of this thread's busy time.
    EXPECT_GE(t.busy.seconds(),
              t.conversion.seconds() + t.videoEncoding.seconds() + t.finishing.seconds())
        << "the busy time holds every kind of the encoder thread's work";
    EXPECT_GT(t.busyCpu.seconds(), 0);
    EXPECT_GT(t.soundCpu.seconds(), 0) << "the sound thread's own";
    EXPECT_GT(t.idle.seconds(), 0) << "the thread waited for the first item";
    // The tally for reading pictures back must stay at zero, as the frames came straight from
    // memory.
    EXPECT_EQ(t.readback.seconds(), 0) << "no camera input fed this recording";
}

TEST_F(Mp4RecorderTest, TheFrameDumpHoldsEveryEncodedFrameRepeatsIncluded) {
    RecorderSettings settings = PortraitSettings();
    settings.width = 32, settings.height = 16;
    settings.channelCount = 0;
    settings.frameDumpPath = (std::filesystem::temp_directory_path() /
                              ("frame-dump-" + std::to_string(::getpid()) + ".yuv"))
                                 .string();
    Mp4Recorder recorder(settings);
    // Frames 0 and 1, then a gap to frame 4: frames 2 and 3 repeat frame 1.
    const double times[] = {0.0, 1 / 30.0, 4 / 30.0};
    std::vector<YuvFrame> committed;
    for (int i = 0; i < 3; ++i) {
        // The test keeps each picture, to compare the dump with it byte by byte.
        committed.push_back(MovingPattern(32, 16, i));
        recorder.CommitFrame(committed.back(), times[i]);
    }
    auto finished = Finish(recorder);
    ASSERT_FALSE(finished.failed()) << finished.error();
    // Three commits and two repeats.
    EXPECT_EQ(recorder.framesEncoded(), 5);

    // Read only after the finish has succeeded, when all five frames have been written.
    std::ifstream file(settings.frameDumpPath, std::ios::binary);
    const std::vector<std::uint8_t> dump{std::istreambuf_iterator<char>(file), {}};
    file.close();
    std::filesystem::remove(settings.frameDumpPath);
    // Full-size Y and quarter-size U and V: 512 + 128 + 128 = 768 bytes, so the whole dump is
    // 3840.
    const std::size_t frameBytes = 32 * 16 * 3 / 2;
    ASSERT_EQ(dump.size(), 5 * frameBytes);
    // For each frame of the dump, the commit it shows: positions 2 and 3 hold picture 1 again.
    const int expected[] = {0, 1, 1, 1, 2};
    for (int k = 0; k < 5; ++k) {
        const YuvFrame& f = committed[expected[k]];
        // The dump stores the planes one after another, Y, U, V, without headers or padding, so
        // frame k starts at byte k * 768; frame 4 starts at 3072.
        std::vector<std::uint8_t> planes = f.y;
        planes.insert(planes.end(), f.u.begin(), f.u.end());
        planes.insert(planes.end(), f.v.begin(), f.v.end());
        EXPECT_TRUE(std::equal(planes.begin(), planes.end(), dump.begin() + k * frameBytes))
            << "frame " << k << " of the dump is committed frame " << expected[k];
    }
}

TEST_F(Mp4RecorderTest, ClockCountsUnscaledEngineTimeFromItsStart) {
    // Moves engine time off zero first, so that the clock's zero must come from its own start and
    // not from the engine's.
    engine.RunFrame();
    RecordingClock clock;
    EXPECT_EQ(clock.Timestamp(), 0.0);
    // Stops scaled time altogether. The 0.75 s below can then come only from unscaled time, as in
    // a recording made while the game is paused.
    Time::SetTimeScale(0);
    engine.Step(0.5);
    engine.Step(0.25);
    EXPECT_DOUBLE_EQ(clock.Timestamp(), 0.75);
    clock.Restart();
    engine.Step(0.1);
    // Counted from the restart alone: 0.1, not 0.85.
    EXPECT_DOUBLE_EQ(clock.Timestamp(), 0.1);
}

}  // namespace
}  // namespace stage::testing
