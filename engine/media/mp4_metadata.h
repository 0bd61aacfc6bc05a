// stage — what an MP4 file says about itself, as libavformat reads it from the index: the
// container's tags by key ("comment", "title", "encoder", ...; the ones
// RecorderSettings::metadata writes included) and the number of video frames.
//
// Any thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace stage {

// Throws std::runtime_error naming the file when it cannot be opened as a media file.
std::map<std::string, std::string> ReadMp4Metadata(const std::string& path);
// The frames of the file's video stream whose bytes are in the file (0 when it has none);
// throws as ReadMp4Metadata.
std::int64_t ReadMp4VideoFrames(const std::string& path);

}  // namespace stage
