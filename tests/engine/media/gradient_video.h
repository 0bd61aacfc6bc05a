// Test support: a video of a moving gradient, written with Mp4Writer, whose frame `n` is the
// same picture in whichever file (or segment of a video) it lands.
#pragma once

#include <cstdint>
#include <string>

#include "engine/media/mp4_writer.h"
#include "engine/picture/yuv_frame.h"

namespace stage::testing {

// Frame `n` of the video: a diagonal gradient that moves a few pixels a frame, with colour.
inline YuvFrame GradientFrame(int width, int height, std::int64_t n) {
    YuvFrame frame;
    frame.width = width;
    frame.height = height;
    frame.y.resize(static_cast<std::size_t>(width) * height);
    frame.u.resize(static_cast<std::size_t>(frame.chromaWidth()) * frame.chromaHeight());
    frame.v.resize(frame.u.size());
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x)
            frame.y[row * width + x] = static_cast<std::uint8_t>(16 + (x + row + 3 * n) % 220);
    for (int row = 0; row < frame.chromaHeight(); ++row)
        for (int x = 0; x < frame.chromaWidth(); ++x) {
            frame.u[row * frame.chromaWidth() + x] = static_cast<std::uint8_t>(64 + (x + n) % 128);
            frame.v[row * frame.chromaWidth() + x] =
                static_cast<std::uint8_t>(64 + (row + 2 * n) % 128);
        }
    return frame;
}

// Settings for picture-only test videos: `width`x`height`, a key frame every 90 frames.
inline RecorderSettings GradientSettings(int width, int height) {
    RecorderSettings settings;
    settings.width = width;
    settings.height = height;
    settings.channelCount = 0;
    settings.keyFrameInterval = 3;
    settings.videoBitRate = 1'000'000;
    settings.preset = "veryfast";
    settings.encoderOptions.clear();
    settings.encoderThreads = 2;
    return settings;
}

// Writes frames [first, end) of the gradient video into `path`.
inline void WriteGradientVideo(const std::string& path, const RecorderSettings& settings,
                               std::int64_t first, std::int64_t end) {
    Mp4Writer writer(settings, path);
    for (std::int64_t n = first; n < end; ++n)
        writer.WriteVideo(GradientFrame(settings.width, settings.height, n), n - first);
    writer.Finish();
}

}  // namespace stage::testing
