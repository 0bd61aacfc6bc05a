/*
 * Words the refusal of an overlong photo list. At 120 s and 2 s each, 60 pass and 61 do not.
 */
#include "src/shared/video_limits.h"

std::string VideoLimits::TooManyPhotos(std::size_t count) {
    if (count <= kMaximumPhotos) return {};
    return std::to_string(count) + " photos: a video shows at most " +
           std::to_string(kMaximumPhotos) + " (" + std::to_string(kLongestVideoSeconds) + " s at " +
           std::to_string(static_cast<int>(AppConstant::VIDEODUARAION)) + " s a photo)";
}
