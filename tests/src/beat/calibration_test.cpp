// One set of defaults for every kind of song: on each synthetic kind, with the scenes'
// multiplier and the default bias at 30 fps, at least 90 % of the kicks get a beat within two
// frames and fewer than one beat a second strays from the kicks.
#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/audio_clip.h"
#include "src/beat/beat_trace.h"
#include "tests/src/beat/kick_songs.h"

namespace {

std::shared_ptr<stage::AudioClip> Stereo(const kicksongs::KickSong& song) {
    std::vector<float> samples(song.samples.size() * 2);
    for (std::size_t i = 0; i < song.samples.size(); ++i)
        samples[2 * i] = samples[2 * i + 1] = song.samples[i];
    return stage::AudioClip::Create(song.kind, std::move(samples), 2, kicksongs::kSampleRate);
}

class EveryKindOfSong : public ::testing::TestWithParam<std::string> {};

TEST_P(EveryKindOfSong, BeatsOnItsKicksAndRarelyElsewhere) {
    const kicksongs::KickSong song = kicksongs::Make(GetParam(), 10);
    const BeatTrace trace = BeatTrace::Run(Stereo(song), {kCalibratedSpectrumMultiplier, 10, 30});
    const KickFigures figures = KickFigures::Of(trace, song.kicks);
    ASSERT_GE(figures.kicks, 5);
    EXPECT_GE(figures.caughtShare, 0.9)
        << figures.caught << " of " << figures.kicks << " kicks caught";
    EXPECT_LT(figures.straysPerSecond, 1.0) << figures.beatsPerSecond << " beats per second";
}

INSTANTIATE_TEST_SUITE_P(KickSongs, EveryKindOfSong, ::testing::ValuesIn(kicksongs::Kinds()),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::erase(name, '-');
                             return name;
                         });

// The editor's beat slider writes `bias`: from low to high it must go from many beats to few,
// and at the multiplier itself to none (a rise is never more than the song's own level).
TEST(BeatSlider, AHigherBiasGivesFewerBeatsDownToNoneAtTheMultiplier) {
    const kicksongs::KickSong song = kicksongs::Make("sidechain", 6);
    const auto clip = Stereo(song);
    std::vector<std::size_t> beats;
    for (float bias : {1.0f, 5.0f, 10.0f, 20.0f, 30.0f})
        beats.push_back(
            BeatTrace::Run(clip, {kCalibratedSpectrumMultiplier, bias, 30}).beats.size());
    for (std::size_t i = 1; i < beats.size(); ++i) EXPECT_LE(beats[i], beats[i - 1]) << i;
    EXPECT_GT(beats[0], beats[2]) << "bias 1 beats more often than the default";
    EXPECT_GT(beats[2], beats[4]) << "bias 30 beats less often than the default";
    EXPECT_TRUE(
        BeatTrace::Run(clip, {kCalibratedSpectrumMultiplier, kCalibratedSpectrumMultiplier, 30})
            .beats.empty());
}

}  // namespace
