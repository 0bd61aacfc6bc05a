// The song analysis: tracked beats on kicks, their strength telling kicks from off-beats, and
// the cache that keeps one analysis per song file's bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "engine/audio/song_analysis.h"
#include "engine/audio/song_analysis_cache.h"
#include "tests/engine/audio/kick_track.h"
#include "tests/engine/audio/tone_file_writer.h"

namespace {

// Builds synthetic kick tracks whose tempo and kick times are known, runs the analyser on them and
// compares its beats with that ground truth. The cache tests write such tracks as real WAV files,
// because the cache takes a path and picks its entry by what the file holds. One song then goes
// through a first analysis, a reuse, a rewrite and a damaged entry, each step relying on the state
// the previous one left on disk.
constexpr int kRate = audiotest::KickTrack::kRate;
using audiotest::KickTrack;
using audiotest::MakeKickTrack;

// A 16-bit mono WAV file of the track.
void WriteWav(const std::filesystem::path& path, const std::vector<float>& mono) {
    std::ofstream out(path, std::ios::binary);
    // Writes the lowest bytes of a value, least significant first, as WAV wants whatever the
    // host's byte order: put(0x0102, 2) gives 02, then 01.
    auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xff));
    };
    const auto data = static_cast<std::uint32_t>(mono.size() * 2);
    out << "RIFF";
    // The RIFF size leaves out its own 8 leading bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36, plus the samples.
    put(36 + data, 4);
    out << "WAVEfmt ";
    put(16, 4), put(1, 2), put(1, 2), put(kRate, 4), put(kRate * 2, 4), put(2, 2), put(16, 2);
    out << "data";
    put(data, 4);
    for (float sample : mono)
        put(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(sample * 32767))), 2);
}

TEST(SongAnalysis, BeatsSitOnTheKicksAndOffBeatsReadWeak) {
    for (double bpm : {80.0, 123.0, 160.0}) {
        SCOPED_TRACE(bpm);
        const KickTrack track = MakeKickTrack(bpm, 20);
        const stage::SongAnalysis analysis = stage::AnalyseSong(*track.Clip());
        EXPECT_NEAR(analysis.seconds, 20, 1e-3);
        // Within 3 percent, so an answer at half or double the tempo fails: at 80 bpm the margin
        // is 2.4.
        EXPECT_NEAR(analysis.tempo, bpm, bpm * 0.03);
        int onKicks = 0;
        for (const stage::SongBeat& beat : analysis.beats) {
            const double off = std::abs(beat.seconds - track.NearestKick(beat.seconds));
            // Beats must fall into two clear groups: a strength from 0.1 to 0.3 fails in the else
            // branch.
            if (beat.strength > 0.3f) {
                EXPECT_LT(off, 0.005) << "a strong beat at " << beat.seconds;
                ++onKicks;
            } else {
                EXPECT_LT(beat.strength, 0.1f) << "a beat at " << beat.seconds;
            }
        }
        // The tracker takes a few seconds to lock on, and at slow tempos it may follow the
        // off-beats for a while; most kicks are still strong beats.
        int kicksAfterLock = 0;
        // Counts the kicks after 4 seconds. With 21 of them, integer division asks for 21 * 6 / 10
        // = 12 strong beats.
        for (double kick : track.kicks) kicksAfterLock += kick > 4;
        EXPECT_GE(onKicks, kicksAfterLock * 6 / 10);
    }
}

TEST(SongAnalysis, SilenceHasNoBeatsAndCancelStops) {
    const auto silence = stage::AudioClip::Create("quiet", std::vector<float>(kRate * 5), 1, kRate);
    const stage::SongAnalysis analysis = stage::AnalyseSong(*silence);
    EXPECT_TRUE(analysis.beats.empty());
    EXPECT_EQ(analysis.tempo, 0);

    stage::AsyncOperation operation;
    // Requested before the analysis starts, so the throw does not depend on thread timing.
    operation.RequestCancel();
    EXPECT_THROW(stage::AnalyseSong(*MakeKickTrack(120, 5).Clip(), &operation),
                 stage::SongAnalysisCancelled);
}

TEST(SongAnalysisCache, ReusesAnEntryUntilTheFileChanges) {
    audiotest::TempDir dir;
    const std::filesystem::path song = dir / "song.wav";
    WriteWav(song, MakeKickTrack(120, 8).mono);
    const stage::SongAnalysisCache cache(dir / "cache");

    const stage::CachedSongAnalysis first = cache.Get(song.string());
    EXPECT_FALSE(first.reused);
    // Fatal on an empty list, because back() below needs at least one beat.
    ASSERT_FALSE(first.analysis.beats.empty());
    EXPECT_TRUE(std::filesystem::exists(cache.EntryFor(song.string())));
    const stage::CachedSongAnalysis second = cache.Get(song.string());
    EXPECT_TRUE(second.reused);
    EXPECT_EQ(second.analysis.beats.size(), first.analysis.beats.size());
    EXPECT_NEAR(second.analysis.tempo, first.analysis.tempo, 1e-9);
    EXPECT_NEAR(second.analysis.beats.back().seconds, first.analysis.beats.back().seconds, 1e-9);

    // Other bytes at the same path: another entry, analysed afresh.
    const std::filesystem::path before = cache.EntryFor(song.string());
    WriteWav(song, MakeKickTrack(90, 8).mono);
    EXPECT_NE(cache.EntryFor(song.string()), before);
    const stage::CachedSongAnalysis changed = cache.Get(song.string());
    EXPECT_FALSE(changed.reused);
    EXPECT_NEAR(changed.analysis.tempo, 90, 3);

    // A torn entry is analysed again and replaced.
    std::ofstream(cache.EntryFor(song.string()), std::ios::trunc) << "{\"version\": 3, \"si";
    // The first call must reject the cut-off JSON and store a good entry; the second shows that it
    // did.
    EXPECT_FALSE(cache.Get(song.string()).reused);
    EXPECT_TRUE(cache.Get(song.string()).reused);
}

TEST(SongAnalysisCache, AFileThatIsNoSongIsAnError) {
    audiotest::TempDir dir;
    const stage::SongAnalysisCache cache(dir / "cache");
    EXPECT_ANY_THROW(cache.Get((dir / "missing.mp3").string()));
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // cache reads it.
    std::ofstream(dir / "text.mp3") << "not a song";
    EXPECT_ANY_THROW(cache.Get((dir / "text.mp3").string()));
}

}  // namespace
