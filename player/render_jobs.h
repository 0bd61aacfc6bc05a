// pulsereel — `pulsereel render --jobs N`: one video made by N worker processes, each rendering
// one segment of the same record (`--segment K/N`), then joined.
//
// The record is handed to the workers as a file in memory; each worker renders its segment
// from it into a hidden file beside the output and reports its frames as it goes, so one
// progress bar covers all; its stderr is a file in memory too, and a worker stops when the
// run's process goes. A worker that fails or is killed stops the others and fails the run with its
// reason; nothing of the run is left behind (segments, the record), and no output is written.
// The sound is made once over the whole length on a thread of the run's own while the workers
// render; when all have finished, `join` puts the segments together with it into a file of the
// run's own, which is then put in place and reported as one process's video is (ReportOutcome:
// kept whole under a name of its own when it cannot go where it was asked for). Main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "player/render_outcome.h"
#include "player/song_over_frames.h"
#include "src/export/export_record.h"

namespace pulsereel {

struct JobsOptions {
    int jobs = 1;
    std::string content;   // passed on to the workers
    std::string log;       // --log FILE, passed on: every worker appends its log to it
    bool verbose = false;  // --verbose, passed on
    RenderTarget target;   // checked by the caller
    std::string output;    // the video's path: the target, or a new name in the video folder
    bool json = false;
};

// Joins `segments` (in order) into `output` with `sound` (made while they rendered; null when
// it could not be made); returns the exit code, and prints as join does, but for the summary.
using SegmentJoiner =
    std::function<int(const std::vector<std::string>& segments, const std::string& output,
                      bool json, const VideoSound* sound, bool quiet)>;

int RunJobs(const ExportRecord& record, const JobsOptions& options, const SegmentJoiner& join);

// How many workers make a video when the command line does not say: one process until the
// machine has CPUs that one process leaves idle (it keeps about seven busy), then one worker
// for every five CPUs, at most four.
int DefaultJobs(unsigned cpus);

// In a worker of such a run: asks for SIGTERM (which gives its segment up) when the run's
// process goes, however it goes; false when it has gone already. True in any other process.
bool StayWithParentRun();

}  // namespace pulsereel
