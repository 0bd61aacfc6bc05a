// Test support: what libavformat finds in an MP4 file, for checking the recorder's output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace stage::testing {

struct StreamProbe {
    bool present = false;
    std::string codec;        // "h264", "aac"
    int profile = -1;         // FF_PROFILE_* value
    std::string pixelFormat;  // video
    int width = 0, height = 0;
    double frameRate = 0;  // average frame rate of the stream
    int sampleRate = 0, channels = 0;
    int packets = 0;
    double duration = 0;  // seconds, from the first packet's start to the last one's end
    std::vector<std::int64_t> keyFrameIndices;  // positions of key frames, in presentation order
};

struct Mp4Probe {
    std::string error;                       // empty when the file opened
    std::vector<std::string> topLevelBoxes;  // "ftyp", "moov", "mdat", ... in file order
    StreamProbe video, audio;
    double audioRms = 0;  // of the decoded sound, all channels

    bool IndexBeforeData() const;
};

Mp4Probe ProbeMp4(const std::string& path);

}  // namespace stage::testing
