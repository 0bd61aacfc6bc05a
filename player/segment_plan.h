// pulsereel — how a video is cut into segments that can be rendered apart and joined without
// re-encoding: at key-frame boundaries, so each segment starts with a key frame, in N parts of
// whole key-frame groups as even as they come (the last group may be short).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pulsereel {

struct SegmentFrames {
    std::int64_t first = 0;  // the segment's first frame of the video
    std::int64_t end = 0;    // one past its last
};

// "K/N" (1 <= K <= N) as numbers; nullopt for anything else.
std::optional<std::pair<int, int>> ParseSegment(const std::string& text);

// Segment `k` of `n` (1-based) of a video of `totalFrames` with a key frame every
// `framesPerKey` frames; throws std::invalid_argument when the video has fewer key-frame
// groups than segments.
SegmentFrames FramesOfSegment(std::int64_t totalFrames, std::int64_t framesPerKey, int k, int n);

}  // namespace pulsereel
