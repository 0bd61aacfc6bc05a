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
    int channelCount = 2;          // 1 or 2; 0 records no sound
    int videoBitRate = 5'000'000;  // bits per second
    double keyFrameInterval = 3;   // seconds between key frames (the GOP length)
    int audioBitRate = 0;          // 0: 64 kbit/s per channel

    // The x264 preset, chosen with bench/media/encode_pipeline at 720x1280 on a panning,
    // grainy photo-like picture at this bit rate (medians of three runs of libx264 alone):
    // on all cores of the build machine 417 (ultrafast), 383 (superfast), 182 (veryfast),
    // 85 (faster), 66 (fast) and 47 (medium) frames per second; held to two cores 214, 98,
    // 80, 44 and 39. veryfast is the slowest preset that still encodes well over twice as
    // fast as real time on two cores, and on all cores faster than the headless renderer
    // produces frames (about 140 a second), so the encoder does not hold the export up;
    // faster already halves the speed, and the quicker presets give up B-frame and motion
    // search quality at the same bit rate.
    std::string preset = "veryfast";

    // Where to write; empty: a new file in the system's temporary folder.
    std::string outputPath;
};

}  // namespace stage
