// AudioSource: play, pause, stop, loop, mute, volume, play on awake, and life without an
// audio system. Each frame of the fixture mixes 1,600 output frames.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "tests/engine/audio/audio_fixture.h"

namespace {

using audiotest::AudioTest;
using audiotest::RampClip;
using audiotest::TapRecorder;

// Drives sources through the mixer one engine frame at a time and checks them from two sides: the
// state and position they report, and the samples a tap receives. The ramp clip makes a position
// audible, since clip frame n holds (n + 1) / 1e6 on the first channel and its negative on the
// second. Play, Stop and seeks show in the reported state at once, while playback advances as
// Frames mixes. The fade test uses a looping tone instead and reads the gain from peaks over short
// windows.
class AudioSourceTest : public AudioTest {};

TEST_F(AudioSourceTest, PauseKeepsThePositionAndUnPauseResumesThere) {
    auto clip = RampClip(48000 * 5);
    auto& source = Source(clip);
    source.Play();
    Frames(10);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_EQ(source.timeSamples(), 16000);
    EXPECT_FLOAT_EQ(source.time(), 16000.0f / 48000.0f);

    source.Pause();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_TRUE(source.isPaused());
    Frames(5);
    EXPECT_EQ(source.timeSamples(), 16000);

    // Added while the source is paused, so the tap's first sample is the first one after the
    // resume.
    TapRecorder tap;
    source.AddTap(tap.Callback());
    source.UnPause();
    EXPECT_TRUE(source.isPlaying());
    Frames(1);
    EXPECT_EQ(source.timeSamples(), 17600);
    // The first sample after resuming is clip frame 16000 (ramp value 16001e-6).
    ASSERT_FALSE(tap.samples.empty());
    EXPECT_FLOAT_EQ(tap.samples[0], 16001 / 1e6f);
}

TEST_F(AudioSourceTest, PlayStartsFromTheBeginningAndStopRewinds) {
    auto clip = RampClip(48000 * 5);
    auto& source = Source(clip);
    source.Play();
    Frames(3);
    source.Play();  // a restart, as a new slideshow start does
    EXPECT_EQ(source.timeSamples(), 0);
    Frames(1);
    EXPECT_EQ(source.timeSamples(), 1600);

    // Pausing at 1,600 first tells a restart from a resume, which would leave the position there.
    source.Pause();
    source.Play();  // from the start, not a resume
    EXPECT_TRUE(source.isPlaying());
    EXPECT_EQ(source.timeSamples(), 0);

    source.Stop();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_FALSE(source.isPaused());
    EXPECT_EQ(source.timeSamples(), 0);
    source.UnPause();  // a stopped source stays stopped
    EXPECT_FALSE(source.isPlaying());
    Frames(2);
    EXPECT_EQ(source.timeSamples(), 0);
}

TEST_F(AudioSourceTest, SeekingMovesAPlayingSourceWithinItsClip) {
    auto clip = RampClip(48000);
    auto& source = Source(clip);
    source.SetTimeSamples(500);  // stopped: ignored
    source.Play();
    EXPECT_EQ(source.timeSamples(), 0);
    // Half a second at 48,000 Hz is frame 24000, reported before another frame is mixed.
    source.SetTime(0.5f);
    EXPECT_EQ(source.timeSamples(), 24000);
    // Out-of-range seeks are clamped, not refused: below zero gives 0, and far past the end gives
    // 48000, one beyond the last frame.
    source.SetTimeSamples(-10);
    EXPECT_EQ(source.timeSamples(), 0);
    source.SetTimeSamples(1 << 30);
    EXPECT_EQ(source.timeSamples(), 48000);
}

// One row of the end-of-clip table: the clip's length, the number of engine frames to run, and the
// state expected afterwards. A clip that runs out without looping reports position 0; a looping
// one reports frames * 1600 modulo clipFrames.
struct EndCase {
    const char* name;
    std::int64_t clipFrames;
    bool loop;
    int frames;
    bool playingAfter;
    std::int64_t positionAfter;
};

// GoogleTest finds this through the argument's namespace, so it must stay beside EndCase. Without
// it a failure would print the struct's raw bytes.
void PrintTo(const EndCase& c, std::ostream* out) {
    *out << c.name;
}

// Takes WithParamInterface rather than TestWithParam, because the fixture already brings in
// testing::Test and a second copy of that base would be ambiguous.
class AudioSourceEnd : public AudioTest, public testing::WithParamInterface<EndCase> {};

// 1,600 frames are mixed per engine frame.
TEST_P(AudioSourceEnd, TheEndOfTheClipStopsOrWraps) {
    const EndCase& c = GetParam();
    auto clip = RampClip(c.clipFrames);
    auto& source = Source(clip);
    source.loop = c.loop;
    source.Play();
    Frames(c.frames);
    EXPECT_EQ(source.isPlaying(), c.playingAfter);
    EXPECT_EQ(source.timeSamples(), c.positionAfter);
}

// The lengths 3200 and 3201 pin the edge: a clip used up exactly by two blocks stops in the
// second, while one spare frame keeps it playing. For loops, 1600 % 300 = 100 after five whole
// passes, and 31 * 1600 = 49600 wraps once to 1600. The names become test names, so they may hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Clips, AudioSourceEnd,
    testing::Values(EndCase{"ends_inside_a_block", 1000, false, 1, false, 0},
                    EndCase{"ends_on_a_block_edge", 3200, false, 2, false, 0},
                    EndCase{"still_short_of_the_end", 3201, false, 2, true, 3200},
                    EndCase{"loops_inside_a_block", 1000, true, 1, true, 600},
                    EndCase{"loops_several_times_per_block", 300, true, 1, true, 100},
                    EndCase{"loops_on_a_block_edge", 1600, true, 3, true, 0},
                    EndCase{"loops_over_many_frames", 48000, true, 31, true, 1600}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioSourceTest, ALoopingSourceWrapsSampleAccurately) {
    auto clip = RampClip(1000);
    auto& source = Source(clip);
    source.loop = true;
    TapRecorder tap;
    source.AddTap(tap.Callback());
    source.Play();
    Frames(2);
    // Two engine frames of 1,600 stereo frames. The size is checked first because the loop indexes
    // without bounds checks.
    ASSERT_EQ(tap.samples.size(), 3200u * 2);
    for (std::size_t f = 0; f < 3200; ++f) {
        // The ramp must restart with no gap or repeat: output frame 999 holds 1000e-6 and frame
        // 1000 holds 1e-6 again.
        ASSERT_FLOAT_EQ(tap.samples[f * 2], static_cast<float>(f % 1000 + 1) / 1e6f)
            << "frame " << f;
    }
}

TEST_F(AudioSourceTest, MuteSilencesButKeepsPlayingAndVolumeScales) {
    auto clip = RampClip(48000);
    auto& source = Source(clip);
    TapRecorder tap;
    source.AddTap(tap.Callback());
    source.mute = true;
    source.Play();
    Frames(1);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_EQ(source.timeSamples(), 1600);
    for (float s : tap.samples) ASSERT_EQ(s, 0.0f);

    // Cleared so that index 0 is the next block's first sample. The muted block still used up
    // 1,600 clip frames, hence the ramp value 1601.
    tap.samples.clear();
    source.SetMute(false);
    source.SetVolume(0.25f);
    Frames(1);
    EXPECT_FLOAT_EQ(tap.samples[0], 0.25f * 1601 / 1e6f);
    EXPECT_FLOAT_EQ(tap.samples[1], -0.25f * 1601 / 1e6f);

    tap.samples.clear();
    source.volume = 7;  // clamped to full level
    Frames(1);
    EXPECT_FLOAT_EQ(tap.samples[0], 3201 / 1e6f);
}

TEST_F(AudioSourceTest, OperationsAreReachableByName) {
    auto clip = RampClip(48000);
    auto& source = Source(clip);
    // Each call must both report success and show its effect. The order matters: Pause needs a
    // playing source, and UnPause needs a paused one.
    EXPECT_TRUE(source.CallByName("Play"));
    EXPECT_TRUE(source.isPlaying());
    EXPECT_TRUE(source.CallByName("SetMute", true));
    EXPECT_TRUE(source.mute);
    EXPECT_TRUE(source.CallByName("SetLoop", true));
    EXPECT_TRUE(source.loop);
    EXPECT_TRUE(source.CallByName("SetVolume", 0.5f));
    EXPECT_FLOAT_EQ(source.volume, 0.5f);
    EXPECT_TRUE(source.CallByName("Pause"));
    EXPECT_TRUE(source.isPaused());
    EXPECT_TRUE(source.CallByName("UnPause"));
    EXPECT_TRUE(source.isPlaying());
    EXPECT_TRUE(source.CallByName("Stop"));
    EXPECT_FALSE(source.isPlaying());

    const stage::TypeInfo& type = stage::AudioSource::StaticType();
    for (const char* field : {"clip", "playOnAwake", "loop", "mute", "volume"}) {
        EXPECT_NE(type.FindField(field), nullptr) << field;
    }
}

TEST_F(AudioSourceTest, PlayOnAwakePlaysWhenEnabledAndDisablingStops) {
    auto clip = RampClip(48000 * 3);
    // Content builds the object detached, sets the fields, then puts it in the scene.
    auto detached = stage::GameObject::CreateDetached("music");
    auto& source = detached->AddComponent<stage::AudioSource>();
    source.clip = clip;
    // Nothing has set this field, so the check also fixes its default as true.
    ASSERT_TRUE(source.playOnAwake);
    // Joining the scene is enough to start playback; no engine frame has run yet when the next
    // line checks it.
    auto& object = engine.scenes().activeScene().AdoptRoot(std::move(detached));
    EXPECT_TRUE(source.isPlaying());
    Frames(2);
    EXPECT_EQ(source.timeSamples(), 3200);

    object.SetActive(false);
    EXPECT_FALSE(source.isPlaying());
    object.SetActive(true);  // plays again, from the start
    EXPECT_TRUE(source.isPlaying());
    EXPECT_EQ(source.timeSamples(), 0);

    // Switches off the component alone, with its object still active, which must stop playback
    // just as deactivating the object does.
    source.SetEnabled(false);
    EXPECT_FALSE(source.isPlaying());
}

TEST_F(AudioSourceTest, AClipChangeOrUnloadStopsTheSourceWithoutHarm) {
    auto first = RampClip(48000, "first");
    auto second = RampClip(48000, "second");
    auto& source = Source(first);
    source.Play();
    Frames(1);
    source.SetClip(second);
    EXPECT_FALSE(source.isPlaying());
    Frames(1);
    EXPECT_EQ(source.timeSamples(), 0);

    source.Play();
    Frames(1);
    // The source holds no share in the clip, so dropping this pointer destroys it in the middle of
    // playback.
    second.reset();  // the owner unloads the clip while it plays
    Frames(2);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(source.timeSamples(), 0);

    stage::LogCapture log;
    source.Play();  // no clip any more
    EXPECT_FALSE(source.isPlaying());
    EXPECT_TRUE(log.Contains(stage::LogLevel::Warning, "no audio clip")) << log.Text();
}

TEST_F(AudioSourceTest, AClipAtAnotherRateIsRefusedWithAnError) {
    // One second of stereo silence: a valid clip, so its rate is the reason for the refusal.
    auto clip = stage::AudioClip::Create("slow", std::vector<float>(22050 * 2), 2, 22050);
    auto& source = Source(clip);
    stage::LogCapture log;
    source.Play();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_TRUE(log.Contains(stage::LogLevel::Error, "22050 Hz")) << log.Text();
}

TEST_F(AudioSourceTest, WithoutAnAudioSystemASourceKeepsItsStateAndItsPosition) {
    auto clip = RampClip(48000 * 5);
    auto& source = Source(clip);
    source.Play();
    Frames(2);
    audio.reset();
    Frames(10);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_EQ(source.timeSamples(), 3200);
    // With no system present, both calls must still work and leave the position at 3200.
    source.Pause();
    source.UnPause();

    // Created after Play was called, so it has to find sources that are already playing. Mixing
    // goes on from 3200, and one frame brings it to 4800.
    audio.emplace(engine);  // a new system picks the playing source up
    Frames(1);
    EXPECT_EQ(source.timeSamples(), 4800);
}

TEST_F(AudioSourceTest, ACopyHasTheSettingsButNotThePlayback) {
    auto clip = RampClip(48000);
    auto& source = Source(clip);
    source.loop = true;
    source.volume = 0.3f;
    source.Play();
    Frames(1);
    // Cloned while the original is playing, so a copied playback state would show up below.
    auto& copy =
        *stage::Engine::Instantiate(source.gameObject()).GetComponent<stage::AudioSource>();
    EXPECT_TRUE(copy.loop);
    EXPECT_FLOAT_EQ(copy.volume, 0.3f);
    EXPECT_EQ(copy.clip, source.clip);
    EXPECT_FALSE(copy.isPlaying());
    EXPECT_FALSE(copy.hasTaps());
}

}  // namespace

namespace {

// A fade follows the time played since Play, across a loop, and never raises the sound.
class AudioFadeTest : public audiotest::AudioTest {};

TEST_F(AudioFadeTest, AFadeRisesFromSilenceAndFallsToSilenceAtItsEnd) {
    // A quarter second at 1,000 Hz is 250 whole cycles, so the loop joins smoothly and adds no
    // jump to the measured peaks.
    auto clip = audiotest::ToneClip(1000, 0.5f, 0.25);  // loops four times in a second
    auto& source = Source(clip);
    source.loop = true;
    // In output frames: silent up to 1600, rising over 1,440 frames to 3040, full until 25600,
    // then falling over 24,000 frames to silence at 49600.
    source.SetFade({kFrame, 0.03, 1 + kFrame, 0.5});
    audiotest::TapRecorder tap;
    source.AddTap(tap.Callback());
    source.Play();
    Frames(33);
    const std::size_t frames = tap.samples.size() / 2;
    ASSERT_EQ(frames, 33u * 1600);
    // The loudest first-channel sample in a range of frames. One sample says little about the
    // gain, as a sine crosses zero; a cycle here is 48 frames, so a window that long contains a
    // crest.
    auto peak = [&](std::size_t from, std::size_t to) {
        float most = 0;
        for (std::size_t f = from; f < to; ++f) most = std::max(most, std::abs(tap.samples[f * 2]));
        return most;
    };
    EXPECT_EQ(peak(0, 1600), 0) << "silent for the first frame";
    // One frame into the rise the gain is about 1/1440; the bound allows three such steps.
    EXPECT_LT(std::abs(tap.samples[1600 * 2 + 2]), 0.5f * 3 / 1440) << "the rise starts at 0";
    EXPECT_NEAR(peak(1600 + 1440 + 48, 1600 + 1440 + 96), 0.5f, 0.01f) << "full after 30 ms";
    EXPECT_LE(peak(0, frames), 0.5f);
    // The fall begins inside this window, at 25600. The expected value, about 0.492, is the level
    // at frame 26000, and the 0.02 margin covers the louder start.
    EXPECT_NEAR(peak(25000, 26000), 0.5f * (1 - (26000 / 48000.0 - 0.5 - kFrame) / 0.5), 0.02f);
    const std::size_t end = 1600 + 48000;
    EXPECT_LT(peak(end - 48, end), 0.5f * 49 / 24000) << "the last samples are near silence";
    EXPECT_EQ(peak(end, frames), 0) << "silent after the end";
    // Time played keeps counting across loops: 33 frames make 1.1 seconds, though the clip lasts
    // 0.25.
    EXPECT_NEAR(source.playedSeconds(), 33 * kFrame, 1e-9);
}

}  // namespace
