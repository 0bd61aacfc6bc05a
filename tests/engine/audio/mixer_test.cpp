// The mixer and the offline pull: exact frame counts, summing, clamping, taps.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/audio_decoder.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "tests/engine/audio/audio_fixture.h"
#include "tests/engine/audio/tone_file_writer.h"

namespace {

using audiotest::AudioTest;
using audiotest::RampClip;
using audiotest::TapRecorder;

struct PullCase {
    const char* name;
    double frameSeconds;
    int frames;
    std::int64_t expectedTotal;
};

void PrintTo(const PullCase& c, std::ostream* out) {
    *out << c.name;
}

class OfflinePull : public testing::TestWithParam<PullCase> {};

// The offline output pulls the frames of the elapsed unscaled time, carrying the fraction,
// so the total never drifts from time × rate, and consecutive blocks tile the timeline.
TEST_P(OfflinePull, PullsExactlyTheFramesOfTheElapsedTime) {
    const PullCase& c = GetParam();
    stage::Engine engine(std::make_unique<stage::FixedClock>(c.frameSeconds));
    stage::AudioSystem audio(engine);
    // Every block is the frame's share, to within the one frame the fraction carries, and
    // starts where the previous one ended.
    const double share = c.frameSeconds * 48000;
    std::int64_t next = 0;
    int badBlocks = 0;
    audio.AddOutputTap([&](const stage::AudioBlock& block) {
        if (block.firstFrame != next ||
            block.frames() < static_cast<std::int64_t>(std::floor(share)) ||
            block.frames() > static_cast<std::int64_t>(std::ceil(share))) {
            ++badBlocks;
        }
        next = block.firstFrame + block.frames();
    });
    engine.Run(c.frames);

    EXPECT_EQ(audio.framesMixed(), c.expectedTotal);
    EXPECT_EQ(next, c.expectedTotal);
    EXPECT_EQ(badBlocks, 0);
}

INSTANTIATE_TEST_SUITE_P(FrameRates, OfflinePull,
                         testing::Values(PullCase{"ten_seconds_at_30fps", 1.0 / 30, 300, 480000},
                                         PullCase{"ten_seconds_at_60fps", 1.0 / 60, 600, 480000},
                                         PullCase{"ten_seconds_at_24fps", 1.0 / 24, 240, 480000},
                                         PullCase{"ten_seconds_at_29_97fps", 1001.0 / 30000, 300,
                                                  480480},
                                         PullCase{"seven_frames_per_second", 1.0 / 7, 70, 480000},
                                         PullCase{"an_hour_at_30fps", 1.0 / 30, 108000, 172800000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AudioSystem, TimeScaleZeroDoesNotStopTheSound) {
    stage::Engine engine(std::make_unique<stage::FixedClock>(1.0 / 30));
    stage::AudioSystem audio(engine);
    stage::Time::SetTimeScale(0);
    engine.Run(30);
    EXPECT_EQ(audio.framesMixed(), 48000);
}

TEST(AudioSystem, IsCurrentWhileItLivesAndOnlyOneExists) {
    stage::Engine engine(std::make_unique<stage::FixedClock>(1.0 / 30));
    EXPECT_EQ(stage::AudioSystem::Current(), nullptr);
    {
        stage::AudioSystem audio(engine, {.output = stage::AudioOutputKind::Null});
        EXPECT_EQ(stage::AudioSystem::Current(), &audio);
        EXPECT_EQ(audio.outputKind(), stage::AudioOutputKind::Null);
        EXPECT_EQ(audio.sampleRate(), 48000);
        EXPECT_EQ(audio.channels(), 2);
        engine.Run(3);
        EXPECT_EQ(audio.framesMixed(), 4800);
        EXPECT_THROW(stage::AudioSystem second(engine), std::logic_error);
        EXPECT_EQ(stage::AudioSystem::Current(), &audio);
    }
    EXPECT_EQ(stage::AudioSystem::Current(), nullptr);
    engine.Run(3);  // the capture handler is gone with the system
}

class MixerTest : public AudioTest {};

TEST_F(MixerTest, SourcesAreSummedAndTheSumIsClamped) {
    auto a = RampClip(48000, "a");
    auto loud = stage::AudioClip::Create("loud", std::vector<float>(48000 * 2, 0.75f), 2, 48000);
    auto& first = Source(a, "first");
    auto& second = Source(a, "second");
    TapRecorder mix;
    audio->AddOutputTap(mix.Callback());
    first.Play();
    second.Play();
    second.volume = 0.5f;
    Frames(1);
    ASSERT_EQ(mix.samples.size(), 3200u);
    EXPECT_FLOAT_EQ(mix.samples[200], 1.5f * 101 / 1e6f);
    EXPECT_FLOAT_EQ(mix.samples[201], -1.5f * 101 / 1e6f);

    auto& third = Source(loud, "third");
    auto& fourth = Source(loud, "fourth");
    third.Play();
    fourth.Play();
    first.Stop();
    second.Stop();
    mix.samples.clear();
    Frames(1);
    for (float s : mix.samples) ASSERT_EQ(s, 1.0f);
}

// The recorder's input: a tap on one source gives exactly the samples of its clip, while
// other sources play into the mix, and the source stays audible in the mix.
TEST_F(MixerTest, ATapYieldsTheSameSamplesAsTheSourcesClip) {
    audiotest::TempDir dir;
    audiotest::WriteTone(dir / "song.mp3", {"mp3", 44100, 2, 2.0, 440, 0.5});
    auto song = stage::AudioDecoder::DecodeFile((dir / "song.mp3").string());
    auto other = RampClip(48000 * 3, "other");

    auto& music = Source(song, "music");
    auto& noise = Source(other, "noise");
    TapRecorder tap;
    TapRecorder mix;
    music.AddTap(tap.Callback());
    audio->AddOutputTap(mix.Callback());
    Frames(2);  // before playing: silence on the tap, still delivered
    music.Play();
    noise.Play();
    Frames(70);  // past the song's end: it stops and the tap goes silent

    const std::size_t before = 3200 * 2;
    const auto data = song->data();
    ASSERT_GE(tap.samples.size(), before + data.size());
    for (std::size_t i = 0; i < before; ++i) ASSERT_EQ(tap.samples[i], 0.0f);
    for (std::size_t i = 0; i < data.size(); ++i)
        ASSERT_EQ(tap.samples[before + i], data[i]) << "sample " << i;
    for (std::size_t i = before + data.size(); i < tap.samples.size(); ++i)
        ASSERT_EQ(tap.samples[i], 0.0f);
    EXPECT_FALSE(music.isPlaying());

    // In the mix the song is still there, summed with the other source.
    const std::size_t probe = before + 1000 * 2;
    EXPECT_NEAR(mix.samples[probe], data[1000 * 2] + other->data()[1000 * 2], 1e-6);
    EXPECT_EQ(tap.blockStarts, mix.blockStarts);
}

TEST_F(MixerTest, TapsMayRemoveThemselvesAndThrowWithoutHarm) {
    auto clip = RampClip(48000);
    auto& source = Source(clip);
    source.Play();
    int calls = 0;
    stage::AudioTapId id;
    id = source.AddTap([&](const stage::AudioBlock&) {
        ++calls;
        source.RemoveTap(id);
    });
    source.AddTap(
        [](const stage::AudioBlock&) { throw std::runtime_error("encoder queue closed"); });
    stage::LogCapture log;
    Frames(3);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(log.Count("encoder queue closed"), 3u) << log.Text();
    EXPECT_FALSE(source.RemoveTap(id));
    EXPECT_TRUE(source.hasTaps());
}

TEST_F(MixerTest, ATapCanDestroyASourceMidMix) {
    auto clip = RampClip(48000);
    auto& first = Source(clip, "first");
    auto& second = Source(clip, "second");
    first.Play();
    second.Play();
    stage::Ref<stage::AudioSource> victim(second);
    first.AddTap([&](const stage::AudioBlock&) {
        if (victim) stage::Engine::DestroyImmediate(victim->gameObject());
    });
    Frames(2);
    EXPECT_FALSE(victim);
    EXPECT_TRUE(first.isPlaying());
}

TEST_F(MixerTest, OutputDataIsTheNewestMixedSamples) {
    auto clip = RampClip(48000);
    auto& source = Source(clip);
    source.Play();
    Frames(1);
    std::vector<float> left(4), right(4);
    audio->GetOutputData(left, 0);
    audio->GetOutputData(right, 1);
    EXPECT_FLOAT_EQ(left[3], 1600 / 1e6f);
    EXPECT_FLOAT_EQ(left[0], 1597 / 1e6f);
    EXPECT_FLOAT_EQ(right[3], -1600 / 1e6f);
    std::vector<float> tooMany(1 << 20);
    EXPECT_THROW(audio->GetOutputData(tooMany, 0), std::invalid_argument);
    EXPECT_THROW(audio->GetOutputData(left, 2), std::out_of_range);
}

TEST_F(MixerTest, OutputDataReadsAcrossTheHistoryRingAndZerosBeforeTheFirstFrame) {
    auto clip = RampClip(96000);
    auto& source = Source(clip);
    source.Play();
    Frames(1);
    // 4,000 samples asked for after 1,600 were mixed: 2,400 that never were, then the ramp.
    std::vector<float> early(4000);
    audio->GetOutputData(early, 0);
    for (std::size_t i = 0; i < 2400; ++i) ASSERT_EQ(early[i], 0.0f) << i;
    for (std::size_t i = 2400; i < 4000; ++i) ASSERT_NEAR(early[i], (i - 2399) / 1e6f, 1e-9f) << i;
    // 40 frames in (64,000 samples, more than the 49,152 the ring keeps), the newest 30,000
    // run past its end and on from its start.
    Frames(39);
    std::vector<float> late(30000);
    audio->GetOutputData(late, 0);
    for (std::size_t i = 0; i < late.size(); ++i)
        ASSERT_NEAR(late[i], (34001 + i) / 1e6f, 2e-8f) << i;
}

}  // namespace
