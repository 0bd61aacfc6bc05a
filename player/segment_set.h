// pulsereel — whether segment files make one whole video, and in which order they go.
//
// They do when every file is a segment of the same record (its digest), rendered with the
// same settings (size, frame rate, encoder settings, segment count and total frames), when each
// index from 1 to N is there once, when their frame ranges follow each other from 0 to the
// total without a gap or an overlap, and when each file holds the frames its range says (a
// file cut short by a killed render holds fewer). Plain values; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "player/segment_info.h"

namespace pulsereel {

struct SegmentFile {
    std::string path;
    SegmentInfo info;
    std::int64_t fileFrames = 0;  // video frames in the file
};

// Every fault of the set, each naming its files; empty when the set is whole.
std::vector<std::string> SegmentSetFaults(const std::vector<SegmentFile>& files);

// The files by their index (a whole set: SegmentSetFaults is empty).
std::vector<SegmentFile> InSegmentOrder(std::vector<SegmentFile> files);

}  // namespace pulsereel
