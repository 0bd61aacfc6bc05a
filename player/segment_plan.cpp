/*
 * Does the arithmetic for rendering a video in parts: it reads which part is wanted, turns that
 * into a frame range on key-frame boundaries, and works out which photos that range can show. The
 * range from FramesOfSegment is what PhotosShownIn expects. Separately, a list of photo places is
 * written as text and parsed back.
 */
#include "player/segment_plan.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace pulsereel {

std::optional<std::pair<int, int>> ParseSegment(const std::string& text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos) return std::nullopt;
    int k = 0, n = 0;
    const char* begin = text.data();
    const char* middle = begin + slash;
    const char* end = begin + text.size();
    auto first = std::from_chars(begin, middle, k);
    auto second = std::from_chars(middle + 1, end, n);
    // Both numbers must use up their whole side of the slash, so "2/3x", "/3" and "2/3/4" fail, as
    // does a number too large for int.
    if (first.ec != std::errc{} || first.ptr != middle || second.ec != std::errc{} ||
        second.ptr != end || k < 1 || n < 1 || k > n)
        return std::nullopt;
    return std::pair{k, n};
}

std::string PhotoIndicesText(const std::vector<std::size_t>& indices) {
    std::string text;
    for (std::size_t i : indices) text += (text.empty() ? "" : ",") + std::to_string(i);
    return text;
}

std::optional<std::vector<std::size_t>> ParsePhotoIndices(const std::string& text) {
    std::vector<std::size_t> indices;
    if (text.empty()) return indices;
    const char* at = text.data();
    const char* end = at + text.size();
    for (;;) {
        std::size_t index = 0;
        const auto [next, ec] = std::from_chars(at, end, index);
        // A comma must be followed by a number, so "0,4," fails on its empty last item.
        if (ec != std::errc{} || next == at) return std::nullopt;
        indices.push_back(index);
        if (next == end) return indices;
        if (*next != ',') return std::nullopt;
        at = next + 1;
    }
}

SegmentFrames FramesOfSegment(std::int64_t totalFrames, std::int64_t framesPerKey, int k, int n) {
    const std::int64_t groups = (totalFrames + framesPerKey - 1) / framesPerKey;
    if (n > groups)
        throw std::invalid_argument("a video of " + std::to_string(totalFrames) + " frames has " +
                                    std::to_string(groups) + " key-frame groups of " +
                                    std::to_string(framesPerKey) + " frames, so at most " +
                                    std::to_string(groups) + " segments");
    // Multiplying before dividing spreads the remainder, and each segment ends where the next
    // begins. With 200 frames and 30 per key there are 7 groups; 3 segments take groups 0-2, 2-4
    // and 4-7, so frames 0-60, 60-120 and 120-200, the last cut to the total. As n is at most the
    // group count, no segment is empty.
    const std::int64_t firstGroup = groups * (k - 1) / n;
    const std::int64_t endGroup = groups * k / n;
    return {firstGroup * framesPerKey, std::min(endGroup * framesPerKey, totalFrames)};
}

}  // namespace pulsereel

namespace pulsereel {

// With 2-second slides at 30 fps, frames 90 to 180 span seconds 3 to 6. Photo 3 appears at 6, less
// the margin 4, and is kept; photo 4 appears at 8, less the margin 6, and is not.
std::vector<bool> PhotosShownIn(SegmentFrames frames, std::size_t photos, double slideSeconds,
                                int frameRate) {
    std::vector<bool> shown(photos, false);
    // Without a usable slide time, NaN included, every photo counts as shown.
    if (photos == 0 || !(slideSeconds > 0)) return std::vector<bool>(photos, true);
    const double from = static_cast<double>(frames.first) / frameRate;
    const double to = static_cast<double>(frames.end) / frameRate;
    for (std::size_t k = 0; k < photos; ++k) {
        const double appears = static_cast<double>(k) * slideSeconds;
        const double gone = (static_cast<double>(k) + 2) * slideSeconds;
        // One slide time of margin either side.
        shown[k] = appears - slideSeconds < to && gone + slideSeconds > from;
    }
    // The last slides stay on screen to the end.
    if (frames.end > 0) shown.back() = shown.back() || to >= (photos - 1) * slideSeconds;
    return shown;
}

}  // namespace pulsereel
