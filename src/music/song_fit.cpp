/*
 * Turns what is left of a song into a video length.
 */
#include "src/music/song_fit.h"

#include <algorithm>
#include <cmath>

#include "src/shared/app_constant.h"
#include "src/slideshow/image_controller.h"

float SongFit::Length(const stage::SongAnalysis& analysis, double songStart, std::size_t photos) {
    double length = analysis.seconds - songStart;
    if (analysis.tempo > 0) {
        // At tempo 120 a bar is 4 * 60 / 120 = 2 s, so 63.5 s becomes 62.
        const double bar = kBeatsPerBar * 60.0 / analysis.tempo;
        if (length >= bar) length = std::floor(length / bar) * bar;
    }
    const double shortest = AppConstant::VIDEODUARAION * static_cast<double>(photos);
    const double longest = ImageController::kLongestVideoSeconds;
    // std::clamp needs low <= high, hence the min for long photo lists.
    return static_cast<float>(std::clamp(length, std::min(shortest, longest), longest));
}
