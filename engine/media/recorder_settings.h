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

    // The x264 preset. "veryfast" was measured as the best trade here: at 720x1280 it runs
    // well ahead of real time on two cores, where "faster" and slower presets fall behind
    // and "superfast"/"ultrafast" lose visibly at the same bit rate (bench/media/).
    std::string preset = "veryfast";

    // Where to write; empty: a new file in the system's temporary folder.
    std::string outputPath;
};

}  // namespace stage
