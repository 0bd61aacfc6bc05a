// pulsereel — where `pulsereel render` puts its video, and how it reports the end of a run,
// the same for a render through the editor and one straight from a record.
//
// RenderTarget is the output checked before any work (-o, or the video folder). ReportOutcome
// turns what the run saw into the exit code and the user's lines: a stop by a signal (128 +
// the signal), a failed export (1), a video that could not be put where it was asked for (1,
// kept whole and named, in --json too), or the summary of the written file (0; one line on
// stderr, or the --json object on stdout with `extra` members).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace pulsereel {

struct RenderTarget {
    std::filesystem::path target;  // -o, checked; empty: a new name in the video folder
    std::filesystem::path videoFolder;
};

// The target for `output` given the run's input files, or the usage error's text.
std::optional<RenderTarget> ResolveRenderTarget(const std::string& output,
                                                const std::vector<std::string>& inputs,
                                                std::string& error);

struct RenderOutcome {
    int stopSignal = 0;
    std::string failure;        // the export's failure
    std::string notFinished;    // why there is no video when nothing failed
    std::string completedPath;  // the video the host heard of
    std::string moveFailure;    // why it is not where it was asked for
    std::int64_t frames = 0;    // in the written file
    double wallSeconds = 0;
    bool json = false;
    nlohmann::json summaryExtra = nlohmann::json::object();
};

int ReportOutcome(const RenderTarget& target, const RenderOutcome& outcome);

}  // namespace pulsereel
