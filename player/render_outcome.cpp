/*
 * Settles where a video goes before a render and reports how the run ended after it.
 * ResolveRenderTarget leaves `target` empty when no output was named, and ReportOutcome later
 * reads that as "any name in the video folder will do". ReportOutcome tests its cases in a fixed
 * order, and the first that holds decides the exit code. Its JSON goes to stdout and its plain
 * text to stderr.
 */
#include "player/render_outcome.h"

#include <cstdio>
#include <cstdlib>

#include "player/output_path.h"
#include "player/stop_signals.h"
#include "src/shared/app_constant.h"

namespace pulsereel {
namespace {

namespace fs = std::filesystem;

int Fail(const std::string& reason) {
    std::fprintf(stderr, "pulsereel render: %s\n", reason.c_str());
    return 1;
}

// An unset or empty HOME falls back to the current folder.
fs::path DefaultVideoFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / "Videos";
    return fs::current_path();
}

}  // namespace

std::optional<RenderTarget> ResolveRenderTarget(const std::string& output,
                                                const std::vector<std::string>& inputs,
                                                std::string& error) {
    RenderTarget target;
    if (!output.empty()) {
        try {
            target.target = CheckedOutputPath(output, inputs);
        } catch (const OutputPathError& e) {
            // Only an OutputPathError becomes the caller's message; other exceptions pass through.
            error = std::string("-o ") + e.what();
            return std::nullopt;
        }
        target.videoFolder = target.target.parent_path();
    } else {
        target.videoFolder = DefaultVideoFolder();
        // A folder that cannot be made is not reported here: the target is returned all the same.
        std::error_code ignored;
        fs::create_directories(target.videoFolder, ignored);
    }
    return target;
}

int ReportOutcome(const RenderTarget& target, const RenderOutcome& outcome) {
    // A stop outranks a failure recorded in the same run.
    if (outcome.stopSignal != 0) {
        // The engine goes on the way out, and with it the recording and its file.
        std::fprintf(stderr, "pulsereel render: stopped by %s; %s\n",
                     StopSignals::Name(outcome.stopSignal).c_str(),
                     outcome.completedPath.empty()
                         ? "no video was made"
                         : ("the video was already written to " + outcome.completedPath).c_str());
        return StopSignals::ExitCode(outcome.stopSignal);
    }
    if (!outcome.failure.empty()) return Fail("the export failed: " + outcome.failure);
    if (outcome.completedPath.empty()) return Fail(outcome.notFinished);

    const fs::path video = outcome.completedPath;
    // Paths are compared by their spelling, not on disk: "a/./v.mp4" is not "a/v.mp4". With an
    // empty target only the folder has to match.
    if ((!target.target.empty() && video != target.target) ||
        video.parent_path() != target.videoFolder) {
        // The whole video is kept where the recorder wrote it, under a name of its own.
        const std::string reason =
            (outcome.moveFailure.empty()
                 ? "the video could not be put into " + target.videoFolder.string()
                 : outcome.moveFailure) +
            "; the video is at " + video.string();
        if (outcome.json)
            std::printf(
                "%s\n",
                nlohmann::json{{"error", reason}, {"keptVideo", video.string()}}.dump().c_str());
        return Fail(reason);
    }
    // With an error code a missing file becomes a message and exit code 1, not an exception.
    std::error_code error;
    const auto size = fs::file_size(video, error);
    if (error) return Fail("the video " + video.string() + " is missing: " + error.message());
    const double seconds = static_cast<double>(outcome.frames) / AppConstant::TARGETFPS;
    if (outcome.json) {
        nlohmann::json summary = {{"path", video.string()},
                                  {"size", size},
                                  {"frames", outcome.frames},
                                  {"length", seconds},
                                  {"wallSeconds", outcome.wallSeconds}};
        // Extra members come last, so one with the same key replaces the value set above.
        summary.update(outcome.summaryExtra);
        std::printf("%s\n", summary.dump().c_str());
    } else {
        std::fprintf(
            stderr, "pulsereel render: %s (%lld frames, %.1f s of video, made in %.1f s)\n",
            video.c_str(), static_cast<long long>(outcome.frames), seconds, outcome.wallSeconds);
    }
    return 0;
}

}  // namespace pulsereel
