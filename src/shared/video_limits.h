// VideoLimits — how long a video can be, and so how many photos one can show: the duration
// slider's end at the shortest time a photo gets (AppConstant::VIDEODUARAION seconds). The
// photo loader cuts a list to it, and a record that asks for more is refused.
#pragma once

#include <cstddef>
#include <string>

#include "src/shared/app_constant.h"

struct VideoLimits {
    // The longest video, in seconds.
    static constexpr int kLongestVideoSeconds = 120;
    static constexpr std::size_t kMaximumPhotos =
        static_cast<std::size_t>(kLongestVideoSeconds / AppConstant::VIDEODUARAION);

    // The refusal of a list of `count` photos, or empty when the longest video shows them all.
    static std::string TooManyPhotos(std::size_t count);
};
