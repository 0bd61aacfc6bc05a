#include "src/slideshow/cut_plan.h"

#include <algorithm>
#include <cmath>

std::vector<double> CutPlan::Even(double length, int photos) {
    std::vector<double> changes;
    if (photos < 2 || !(length > 0)) return changes;
    const double slide = length / photos;
    for (int k = 1; k < photos; ++k) changes.push_back(k * slide);
    return changes;
}

std::vector<double> CutPlan::OnBeats(std::span<const CutBeat> beats, double length, int photos) {
    std::vector<double> changes = Even(length, photos);
    if (changes.empty() || beats.empty()) return changes;
    std::vector<float> strengths;
    for (const CutBeat& beat : beats)
        if (beat.seconds >= 0 && beat.seconds < length) strengths.push_back(beat.strength);
    if (strengths.empty()) return changes;
    const auto quartile = strengths.begin() + static_cast<std::ptrdiff_t>(strengths.size() * 3 / 4);
    std::nth_element(strengths.begin(), quartile, strengths.end());
    const double strong = kStrongShare * *quartile;

    const double slide = length / photos;
    double previous = 0;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const double even = changes[i];
        // Half a slide either side, but the slide before keeps its shortest length and the
        // next change can still stay at its even time with a slide of the shortest length.
        const double earliest = std::max(even - slide / 2, previous + kShortestSlide * slide);
        const double latest = std::min(even + slide / 2, even + slide - kShortestSlide * slide);
        // A strong beat if there is one, else any tracked beat (a break in the bass still has
        // its beat), else the even time.
        double best = even;
        for (const float floor : {static_cast<float>(strong), 0.0f}) {
            double bestDistance = INFINITY;
            for (const CutBeat& beat : beats) {
                if (beat.strength < floor || beat.seconds < earliest || beat.seconds > latest)
                    continue;
                const double distance = std::abs(beat.seconds - even);
                if (distance < bestDistance) {
                    best = beat.seconds;
                    bestDistance = distance;
                }
            }
            if (bestDistance < INFINITY) break;
        }
        changes[i] = best;
        previous = best;
    }
    return changes;
}

std::vector<CutBeat> CutPlan::VideoBeats(const stage::SongAnalysis& analysis, double songStart,
                                         double length) {
    std::vector<CutBeat> beats;
    const double song = analysis.seconds;
    if (!(song > 0)) return beats;
    // Each pass of the song: the video time its time 0 falls on, and where in it play begins.
    double passStart = -songStart;
    double from = songStart;
    while (passStart + from < length) {
        for (const stage::SongBeat& beat : analysis.beats) {
            if (beat.seconds < from) continue;
            const double at = passStart + beat.seconds;
            if (at >= length) break;
            beats.push_back({at, beat.strength});
        }
        passStart += song;
        from = 0;
    }
    return beats;
}
