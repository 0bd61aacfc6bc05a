// Test support: the pictures of a video file, decoded with libavcodec, as RGB rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pulsereeltest {

struct VideoFrame {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // rows top first, 3 bytes a pixel

    // Mean of one channel (0 red, 1 green, 2 blue) over the rect [x0, x1) x [y0, y1).
    double Mean(int channel, int x0, int y0, int x1, int y1) const;
};

// The frames with the given indices (in presentation order); throws std::runtime_error.
std::vector<VideoFrame> DecodeFrames(const std::string& path, const std::vector<int>& indices);

}  // namespace pulsereeltest
