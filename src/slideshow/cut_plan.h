// The times at which the slideshow changes photo: evenly (photo k at k × length / photos), or
// on the song's beats.
//
// On the beat, each change moves from its even time to the nearest strong beat within half a
// slide of it, as long as no slide gets shorter than kShortestSlide of the even slide time;
// where no strong beat is that near (a break in the bass), to the nearest tracked beat; and a
// change with no beat at all that near keeps its even time. The first photo still starts at 0 and
// the show still ends at `length`, so the video keeps its length. A beat is strong when its
// strength is at least kStrongShare of the loud beats' level (the upper quartile of the
// strengths of the beats inside the video), which keeps the kicks and leaves the off-beats.
//
// Changes are placed in order, each as near its even time as the beats allow while leaving
// the next change room to stay at its own even time, so every plan keeps its slides at least
// kShortestSlide long whatever the beats. Pure functions; any thread.
#pragma once

#include <span>
#include <vector>

#include "engine/audio/song_analysis.h"

enum class CutMode { Even, Beat };

// A beat in video time: seconds since the first photo.
struct CutBeat {
    double seconds = 0;
    float strength = 0;
};

struct CutPlan {
    static constexpr double kShortestSlide = 0.6;
    static constexpr double kStrongShare = 0.5;

    // The photos - 1 change times, ascending; empty for fewer than two photos or no length.
    static std::vector<double> Even(double length, int photos);
    static std::vector<double> OnBeats(std::span<const CutBeat> beats, double length, int photos);

    // The song's beats as the video hears them: the song plays from `songStart` and, being
    // shorter than the video, from its start again (as the music source loops); only beats
    // before `length` are kept.
    static std::vector<CutBeat> VideoBeats(const stage::SongAnalysis& analysis, double songStart,
                                           double length);
};
