// stage — what one MP4 recording is made with.
//
// Plain data, copied into the recorder when it is created.
#pragma once

#include <string>

namespace stage {

struct RecorderSettings {
    int width = 0;
    int height = 0;
    int frameRate = 30;
    int sampleRate = 48000;
    int channelCount = 2;              // 1 or 2; 0 records no sound
    int videoBitRate = 5'000'000;      // bits per second
    double keyFrameInterval = 3;       // seconds between key frames (the GOP length)
    int audioBitRate = 0;              // 0: 64 kbit/s per channel

    // The x264 preset, chosen with bench/media/encode_pipeline on two cores at 720x1280:
    // libx264 alone ran at 419 (ultrafast), 256 (superfast), 170 (veryfast), 99 (faster) and
    // 72 (medium) frames per second. veryfast is the slowest preset that still encodes
    // several times faster than real time and faster than the headless renderer produces
    // frames, so the encoder never holds the export up; the faster presets buy speed nobody
    // waits for by giving up B-frame and motion search quality at the same bit rate.
    std::string preset = "veryfast";

    // Where to write; empty: a new file in the system's temporary folder.
    std::string outputPath;
};

}  // namespace stage
