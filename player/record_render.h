// pulsereel — `pulsereel render --record FILE`: the render scene started straight from an
// export record, without the splash and the editor.
//
// The record's photos decode on the workers and its song loads, its themes and random plan
// resolve against the built-in catalogue (or open their bundles), ExportController is filled
// from it, and "CardSlideScene" is loaded with nothing before it. The render scene then runs as
// it does after the editor's export, host calls included ("getDirectoryDCIM", "videoComplete",
// the answer, "playerscreen"), and the run ends with the hand-over instead of going back to the
// editor. With a segment, the scene runs from time 0 as always (its logic, sound, beats and
// particles), draws nothing before the segment's first frame, records its frames (picture
// only) and stops after its last. Exit 0 with the video, 1 when the record cannot be rendered or
// the export failed (the reason on stderr). Main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "src/catalogue/built_in_catalogue.h"
#include "src/export/export_record.h"

namespace pulsereel {

struct RecordRenderOptions {
    std::string content;     // the content folder option ("": found as usual)
    std::string output;      // -o; empty: the video folder
    std::string saveRecord;  // --save-record: where the record goes before the render
    std::string recordFile;  // --record: the file the record came from
    bool json = false;
    // --segment K/N: only the frames of segment K (1-based) of N, picture only; 0/0: all.
    int segment = 0;
    int segments = 0;
    // "frames N" lines on stdout as the frames are encoded (the workers of --jobs).
    bool reportFrames = false;
    // The photos known not to load, by their place in the record, when the run makes sure of
    // every photo (the workers of --jobs: from what they tell it, see the "photos known" and
    // "photos not loading" lines, and by decoding the rest): a segment then decodes the photos
    // its frames show and those, and reads the others' headers alone. Unset: a segment decodes
    // every photo, the others small, to know that it loads.
    std::optional<std::vector<std::size_t>> photosNotLoading;
    // The simulated host never answers the finished video (to try the render scene's wait).
    bool silentHost = false;
    // Files the run reads besides the record's photos and song (a user data file): the output
    // may be none of them.
    std::vector<std::string> otherInputs;
};

// Makes the record once the built-in catalogue is read (a file's record, or one the flags
// describe); throws with the reason when it cannot.
using RecordMaker = std::function<ExportRecord(const BuiltInCatalogue& catalogue)>;

int RunRecordRender(const RecordMaker& makeRecord, const RecordRenderOptions& options);

}  // namespace pulsereel
