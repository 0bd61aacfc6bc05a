// One set of defaults for every kind of song: on each synthetic kind, with the scenes'
// multiplier and the default bias at 30 fps, at least 90 % of the kicks get a beat within two
// frames and fewer than one beat a second strays from the kicks.
#include <gtest/gtest.h>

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

}  // namespace
