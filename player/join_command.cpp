// `pulsereel join SEG... -o OUT`: segment files of one video put together into one MP4, the
// picture copied as it was encoded and the song encoded once over the whole length.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/media/mp4_joiner.h"
#include "engine/media/mp4_metadata.h"
#include "player/commands.h"
#include "player/join_command.h"
#include "player/output_path.h"
#include "player/segment_set.h"
#include "player/song_over_frames.h"

namespace {

namespace fs = std::filesystem;

// Turns a list of segment files into one MP4 and reports the outcome as an exit code. The output
// path is checked first, then each segment is read, the set is checked as a whole and put in
// order, and only then is sound made and the file written, so a bad set costs no encoding. The
// parser fills the options long after the subcommand is registered, and both the command line and
// direct callers end up in the same function.
struct JoinOptions {
    std::vector<std::string> segments;
    std::string output;
    bool json = false;
};

// Returns 1 so that a caller can report and leave in one statement; the loops over several faults
// ignore the value and return 1 themselves.
int Fail(const std::string& reason) {
    std::fprintf(stderr, "pulsereel join: %s\n", reason.c_str());
    return 1;
}

}  // namespace

namespace pulsereel {

int RunJoin(const std::vector<std::string>& segments, const std::string& output, bool json,
            const VideoSound* madeAhead, bool quiet) {
    const JoinOptions options{segments, output, json};
    fs::path target;
    try {
        target = pulsereel::CheckedOutputPath(options.output, options.segments);
    } catch (const pulsereel::OutputPathError& e) {
        std::fprintf(stderr, "pulsereel join: -o %s\n", e.what());
        return 2;
    }

    std::vector<pulsereel::SegmentFile> files;
    // A job that names a segment whose render failed hears which segments that leaves out.
    std::vector<std::string> absent;
    try {
        for (const std::string& path : options.segments) {
            std::error_code error;
            // The error_code overload doesn't throw, so a path that can't be examined counts as
            // absent and the loop goes on to the next one.
            if (!fs::exists(path, error)) {
                absent.push_back(path + " does not exist");
                continue;
            }
            std::optional<pulsereel::SegmentInfo> info = pulsereel::ReadSegmentInfo(path);
            if (!info) return Fail(path + " is not a segment file: it carries no segment info");
            files.push_back({path, std::move(*info), stage::ReadMp4VideoFrames(path)});
        }
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
    if (const auto faults = pulsereel::SegmentSetFaults(files);
        !faults.empty() || !absent.empty()) {
        for (const std::string& fault : absent) Fail(fault);
        for (const std::string& fault : faults) Fail(fault);
        return 1;
    }
    files = pulsereel::InSegmentOrder(std::move(files));
    // This refers into `files`, so the vector must stay unchanged from here on.
    const pulsereel::SegmentInfo& info = files.front().info;

    stage::Mp4JoinResult result;
    try {
        // Stays empty when the sound made ahead fits. It is declared outside the `if` because
        // `sound` may refer to it until the join is done.
        std::optional<VideoSound> made;
        if (!madeAhead || !madeAhead->Fits(info.record, info.totalFrames, info.frameRate))
            made = MakeVideoSound(info.record, info.totalFrames, info.frameRate);
        const VideoSound& sound = made ? *made : *madeAhead;
        std::vector<std::string> parts;
        for (const pulsereel::SegmentFile& file : files) parts.push_back(file.path);
        result = stage::JoinMp4(parts, &sound.track, target);
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
    if (quiet) return 0;
    std::error_code error;
    // On failure this yields the largest unsigned value, not 0, hence the test of `error` in the
    // JSON summary.
    const auto size = fs::file_size(target, error);
    // The cast keeps the fraction: 100 frames at 30 a second give 3.33, not 3.
    const double seconds = static_cast<double>(result.videoFrames) / info.frameRate;
    if (options.json) {
        const nlohmann::json summary = {{"path", target.string()},
                                        {"frames", result.videoFrames},
                                        {"length", seconds},
                                        {"size", error ? 0 : size}};
        std::printf("%s\n", summary.dump().c_str());
    } else {
        std::fprintf(stderr, "pulsereel join: %s (%lld frames, %.1f s of video, %zu segments)\n",
                     target.c_str(), static_cast<long long>(result.videoFrames), seconds,
                     files.size());
    }
    return 0;
}

}  // namespace pulsereel

namespace {

pulsereel::CommandRegistration registration{[](CLI::App& app) -> pulsereel::CommandRun {
    auto* sub = app.add_subcommand(
        "join", "Put the segment files of one video together into one MP4, with its sound");
    // Shared because parsing writes into these fields after this lambda has returned; the returned
    // run function keeps them alive.
    auto options = std::make_shared<JoinOptions>();
    sub->add_option("SEG", options->segments, "The segment files, in any order")->required();
    sub->add_option("-o,--output", options->output, "The MP4 file to write")->required();
    sub->add_flag("--json", options->json, "Print the result as a JSON object on stdout");
    return
        [options] { return pulsereel::RunJoin(options->segments, options->output, options->json); };
}};

}  // namespace
