// pulsereel — how a video is cut into segments that can be rendered apart and joined without
// re-encoding: at key-frame boundaries, so each segment starts with a key frame, in N parts of
// whole key-frame groups as even as they come (the last group may be short).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pulsereel {

struct SegmentFrames {
    std::int64_t first = 0;  // the segment's first frame of the video
    std::int64_t end = 0;    // one past its last
};

// "K/N" (1 <= K <= N) as numbers; nullopt for anything else.
std::optional<std::pair<int, int>> ParseSegment(const std::string& text);

// A photo that no frame of a segment shows is still decoded, to know that it loads (the
// slide time counts the photos that do), but only this small: decoding at a fraction of the
// size reads the whole file at a fraction of the cost.
inline constexpr int kUnshownPhotoSize = 64;

// How the run of --jobs, which makes sure of every photo, tells its workers which photos do
// not load: their places in the record (from 0), comma-separated, "" when all load.
inline constexpr const char* kPhotosNotLoadingVariable = "PULSEREEL_PHOTOS_NOT_LOADING";
std::string PhotoIndicesText(const std::vector<std::size_t>& indices);
// The places PhotoIndicesText wrote; nullopt for anything else.
std::optional<std::vector<std::size_t>> ParsePhotoIndices(const std::string& text);

// Segment `k` of `n` (1-based) of a video of `totalFrames` with a key frame every
// `framesPerKey` frames; throws std::invalid_argument when the video has fewer key-frame
// groups than segments.
SegmentFrames FramesOfSegment(std::int64_t totalFrames, std::int64_t framesPerKey, int k, int n);

}  // namespace pulsereel

namespace pulsereel {

// Which photos of a show (by their place in it) the frames of `frames` can show: a photo's
// slide is on screen from k slide times until the slide two changes later replaces it, and a
// slide time either side is kept as a margin. `slideSeconds` is the show's slide time.
std::vector<bool> PhotosShownIn(SegmentFrames frames, std::size_t photos, double slideSeconds,
                                int frameRate);

}  // namespace pulsereel
