// The cut plan: photo changes moved onto strong beats on a table of beat grids, its rules
// (half a slide at most, no slide under 60 % of the even one, the length kept), the song's
// beats as the video hears them, and on analysed kick tracks how near the kicks the cuts fall.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "src/slideshow/cut_plan.h"
#include "tests/engine/audio/kick_track.h"
#include "tests/src/beat/kick_songs.h"

namespace {

constexpr double kFrame = 1.0 / 30;

std::vector<CutBeat> Grid(double first, double step, double until, float strength = 1) {
    std::vector<CutBeat> beats;
    for (double t = first; t < until; t += step) beats.push_back({t, strength});
    return beats;
}

// Every plan keeps its slides at least the shortest share of the even slide and no change
// further than half a slide from its even time.
void ExpectWithinTheRules(const std::vector<double>& cuts, double length, int photos) {
    ASSERT_EQ(cuts.size(), static_cast<std::size_t>(photos - 1));
    const double slide = length / photos;
    double previous = 0;
    for (std::size_t i = 0; i <= cuts.size(); ++i) {
        const double at = i < cuts.size() ? cuts[i] : length;
        EXPECT_GE(at - previous, CutPlan::kShortestSlide * slide - 1e-9) << "slide " << i;
        if (i < cuts.size()) EXPECT_LE(std::abs(at - (i + 1) * slide), slide / 2 + 1e-9);
        previous = at;
    }
}

TEST(CutPlan, ChangesMoveToTheNearestStrongBeatOnATableOfGrids) {
    struct Case {
        const char* name;
        std::vector<CutBeat> beats;
        double length;
        int photos;
        std::vector<double> cuts;
    };
    std::vector<CutBeat> gap = Grid(0.25, 0.5, 12);
    std::erase_if(gap, [](const CutBeat& b) { return b.seconds > 1.6 && b.seconds < 6.4; });
    std::vector<CutBeat> tempoChange = Grid(0.1, 0.7, 6);  // then faster
    for (const CutBeat& beat : Grid(6.05, 0.35, 12)) tempoChange.push_back(beat);
    std::vector<CutBeat> weak = Grid(0.2, 0.6, 12, 0.1f);  // off-beats nearer the even times
    for (const CutBeat& beat : Grid(0.45, 0.6, 12)) weak.push_back(beat);
    std::sort(weak.begin(), weak.end(), [](auto& a, auto& b) { return a.seconds < b.seconds; });
    std::vector<CutBeat> breakInTheBass = Grid(0.1, 0.5, 12);  // weak from 1.5 s to 6.5 s
    for (CutBeat& beat : breakInTheBass)
        if (beat.seconds > 1.5 && beat.seconds < 6.5) beat.strength = 0.05f;
    const std::vector<Case> cases = {
        {"no beats", {}, 12, 6, {2, 4, 6, 8, 10}},
        {"every 0.3 s", Grid(0, 0.3, 12), 12, 6, {2.1, 3.9, 6.0, 8.1, 9.9}},
        {"a gap: the change in it stays even", gap, 12, 3, {4, 7.75}},
        {"tempo change", tempoChange, 12, 4, {2.9, 6.05, 8.85}},
        {"off-beats are passed over", weak, 12, 6, {2.25, 4.05, 5.85, 8.25, 10.05}},
        {"100 BPM, six photos over 12 s", Grid(0, 0.6, 12), 12, 6, {1.8, 4.2, 6.0, 7.8, 10.2}},
        {"a break in the bass: the nearest tracked beat", breakInTheBass, 12, 3, {4.1, 8.1}},
        {"one photo", Grid(0, 0.5, 4), 4, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> cuts = CutPlan::OnBeats(c.beats, c.length, c.photos);
        ASSERT_EQ(cuts.size(), c.cuts.size());
        for (std::size_t i = 0; i < cuts.size(); ++i) EXPECT_NEAR(cuts[i], c.cuts[i], 1e-9) << i;
        if (c.photos > 1) ExpectWithinTheRules(cuts, c.length, c.photos);
    }
    EXPECT_EQ(CutPlan::OnBeats({}, 10, 5), CutPlan::Even(10, 5)) << "exactly the even plan";
}

TEST(CutPlan, NoSlideGetsShorterThanTheRuleWhateverTheBeats) {
    // Beats just inside each window's edges pull neighbouring changes towards each other.
    for (double step : {0.13, 0.41, 0.97, 1.7}) {
        for (int photos : {2, 5, 9}) {
            SCOPED_TRACE(std::to_string(step) + " s, " + std::to_string(photos) + " photos");
            const double length = 2.5 * photos;
            ExpectWithinTheRules(CutPlan::OnBeats(Grid(0.01, step, length), length, photos), length,
                                 photos);
        }
    }
}

TEST(CutPlan, TheVideoHearsTheSongFromItsStartAndAgainWhenItLoops) {
    stage::SongAnalysis song;
    song.seconds = 4;
    song.beats = {{0.5, 1}, {1.5, 0.2}, {2.5, 1}, {3.5, 1}};
    auto times = [](const std::vector<CutBeat>& beats) {
        std::vector<double> out;
        for (const CutBeat& beat : beats) out.push_back(beat.seconds);
        return out;
    };
    using ::testing::DoubleEq;
    using ::testing::ElementsAre;
    EXPECT_THAT(times(CutPlan::VideoBeats(song, 0, 3)), ElementsAre(0.5, 1.5, 2.5));
    EXPECT_THAT(times(CutPlan::VideoBeats(song, 2, 6)),
                ElementsAre(DoubleEq(0.5), DoubleEq(1.5), DoubleEq(2.5), DoubleEq(3.5),
                            DoubleEq(4.5), DoubleEq(5.5)))
        << "from 2 s in, then the song from its start at 2 s of video";
    EXPECT_THAT(times(CutPlan::VideoBeats(song, 0, 9)).size(), 9u)
        << "a song shorter than the video";
    EXPECT_TRUE(CutPlan::VideoBeats(stage::SongAnalysis{}, 0, 9).empty());
}

// How many of a plan's cuts fall within a frame of a kick (cuts that stayed even count as
// misses unless they happen to).
int CutsOnKicks(const std::vector<double>& cuts, const std::vector<double>& kicks) {
    int on = 0;
    for (double cut : cuts) {
        double nearest = INFINITY;
        for (double kick : kicks) nearest = std::min(nearest, std::abs(kick - cut));
        on += nearest <= kFrame;
    }
    return on;
}

// Kick tracks with a kick on every beat, 80 to 160 BPM: nine cuts in ten within a frame of a
// kick. The test songs of the beat detector are planned too and their figures printed; in the
// syncopated ones (hip-hop, two-step) the kicks are off the tracked beats, so cuts, which stay
// on tracked beats, fall on kicks less often.
TEST(CutPlan, OnAnalysedKickTracksNineCutsInTenFallWithinAFrameOfAKick) {
    struct Song {
        std::string name;
        std::shared_ptr<stage::AudioClip> clip;
        std::vector<double> kicks;
        bool straight = false;  // a kick on every beat
    };
    std::vector<Song> songs;
    for (double bpm : {80.0, 97.0, 113.0, 128.0, 143.0, 160.0}) {
        const audiotest::KickTrack track = audiotest::MakeKickTrack(bpm, 40);
        songs.push_back(
            {std::to_string(static_cast<int>(bpm)) + " BPM", track.Clip(), track.kicks, true});
    }
    for (const std::string& kind : kicksongs::Kinds()) {
        const kicksongs::KickSong song = kicksongs::Make(kind, 40);
        songs.push_back({kind,
                         stage::AudioClip::Create(kind, song.samples, 1, kicksongs::kSampleRate),
                         song.kicks, false});
    }
    int cuts = 0, onKicks = 0;
    for (const Song& song : songs) {
        const stage::SongAnalysis analysis = stage::AnalyseSong(*song.clip);
        int songCuts = 0, songOn = 0;
        // Videos of a few shapes, from several points of the song.
        for (auto [length, photos] : {std::pair{12.0, 6}, {20.0, 5}, {30.0, 12}}) {
            for (double start : {0.0, 3.3, 7.9}) {
                const std::vector<double> plan =
                    CutPlan::OnBeats(CutPlan::VideoBeats(analysis, start, length), length, photos);
                std::vector<double> kicks;
                for (double kick : song.kicks) kicks.push_back(kick - start);
                songCuts += static_cast<int>(plan.size());
                songOn += CutsOnKicks(plan, kicks);
            }
        }
        std::printf("%-14s %3d of %3d cuts within a frame of a kick\n", song.name.c_str(), songOn,
                    songCuts);
        if (!song.straight) continue;
        cuts += songCuts;
        onKicks += songOn;
    }
    EXPECT_GE(onKicks, cuts * 9 / 10) << onKicks << " of " << cuts;
}

}  // namespace
