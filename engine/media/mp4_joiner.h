// stage — MP4 files of one H.264 video put together into one, without encoding the video
// again, with a sound track encoded over the whole length.
//
// The parts must carry the same video: H.264 of the same size, profile, frame rate and codec
// set-up (extradata, byte for byte), each starting with a key frame; anything else is refused
// naming the part and what differs. Their packets are copied as they are, key frames kept,
// each part's timestamps moved to follow the previous part's last frame, so that decoding
// order stays strictly increasing across the seams. Other streams of the parts are left out.
// The sound, when given, is a track encoded once over the whole length (EncodedSound, AAC as
// the recordings' sound), put into a second stream and interleaved with the picture. The file is
// written with its index in front (faststart) into a pending file beside the destination and
// renamed onto it only whole: a failure or a kill leaves the destination as it was.
//
// Errors: std::runtime_error (RecorderError for the sound encoder) naming the file. Any
// thread; a call owns everything it uses.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/media/encoded_sound.h"

namespace stage {

struct Mp4JoinResult {
    std::int64_t videoFrames = 0;
    std::int64_t soundSamples = 0;         // sample frames of the sound track
    std::vector<std::int64_t> partFrames;  // frames of each part, in order
};

// `sound` may be null for a picture without sound.
Mp4JoinResult JoinMp4(const std::vector<std::string>& parts, const EncodedSound* sound,
                      const std::filesystem::path& destination);

}  // namespace stage
