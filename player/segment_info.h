// pulsereel — what a segment file says about itself, so that `pulsereel join` can tell which
// files make one video and whether each is whole.
//
// A segment renders frames [firstFrame, endFrame) of a video of totalFrames frames, segment K
// (from 1) of N, from one export record. The info travels in the file's "comment" tag as one
// JSON object:
//   {"pulsereelSegment": 1, "record": {...}, "recordDigest": "9c2f...", "segment": 2,
//    "segments": 3, "firstFrame": 90, "endFrame": 180, "totalFrames": 210, "frameRate": 30,
//    "width": 320, "height": 240, "video": "preset=veryfast threads=6 ..."}
// "pulsereelSegment" is the form's version; "recordDigest" is RecordDigest of "record", which
// segments of one video share. Main thread or any: plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/media/recorder_settings.h"
#include "src/export/export_record.h"

namespace pulsereel {

// 64-bit FNV-1a of the record's compact JSON, as 16 hex digits.
std::string RecordDigest(const ExportRecord& record);

struct SegmentInfo {
    static constexpr int kVersion = 1;
    static constexpr const char* kTag = "comment";

    ExportRecord record;
    std::string recordDigest;
    int segment = 1;   // K, from 1
    int segments = 1;  // N
    std::int64_t firstFrame = 0;
    std::int64_t endFrame = 0;  // one past the segment's last frame
    std::int64_t totalFrames = 0;
    int frameRate = 30;
    int width = 0, height = 0;
    std::string video;  // the encoder's settings (Mp4Writer::videoSettings)

    // The info of a segment of `record` (its digest filled in).
    static SegmentInfo Of(const ExportRecord& record, int segment, int segments,
                          std::int64_t firstFrame, std::int64_t endFrame, std::int64_t totalFrames);

    std::int64_t frames() const { return endFrame - firstFrame; }

    nlohmann::ordered_json ToJson() const;
    // Throws std::runtime_error naming the first fault (a member missing or of the wrong type,
    // a record that does not read, a digest that is not the record's, a range that is not one).
    static SegmentInfo FromJson(const nlohmann::json& json);

    // Takes the size, frame rate and encoder settings from `settings` and adds the info to
    // what the recording writes into its file's metadata.
    void AttachTo(stage::RecorderSettings& settings);
};

// The segment info in the file's metadata; nullopt when the file carries none (no comment, or
// a comment that is not a segment's). Throws std::runtime_error naming the file when it cannot
// be read or its info is broken.
std::optional<SegmentInfo> ReadSegmentInfo(const std::string& path);

}  // namespace pulsereel
