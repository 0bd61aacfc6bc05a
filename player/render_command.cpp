// `pulsereel render`: photos and a song in, an MP4 out. The flags or a user data file (by the
// intake's rules), or a record file, make the export record, and the render scene is started
// straight from it (record_render.h): no splash, no editor. The host simulator stands in for the
// Android host: it names the video folder, hears "videoComplete", answers with
// Capture.OnStopCapturing and is asked for "playerscreen". The engine runs on its fixed clock
// with the offline audio output, so the video is frame-exact (30 frames a second of show) and
// is made as fast as the machine allows; --segment renders one segment, --jobs several workers
// that are then joined. The editor's own export is the host walkthrough's (`pulsereel --host`).
// Exit 0 with the video, 1 when the export failed (the reason on stderr), 2 for a usage error (an
// output it must not write among them, refused before anything is rendered), 128 + the signal when
// SIGTERM, SIGINT or SIGHUP stopped it (the recording given up and its file deleted).
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/stage.h"
#include "engine/core/utf8_text.h"
#include "engine/core/worker_pool.h"
#include "engine/platform/application.h"
#include "player/commands.h"
#include "player/content_folder.h"
#include "player/decimal_number.h"
#include "player/join_command.h"
#include "player/output_path.h"
#include "player/photo_flags.h"
#include "player/record_from_input.h"
#include "player/record_render.h"
#include "player/render_input.h"
#include "player/render_jobs.h"
#include "player/render_outcome.h"
#include "player/segment_plan.h"
#include "src/export/capture.h"
#include "src/shared/app_constant.h"
#include "src/slideshow/image_controller.h"

namespace {

namespace fs = std::filesystem;

constexpr double kFrameTime = 1.0 / 30.0;

struct RenderOptions {
    std::string userData;
    std::vector<std::string> photos;
    std::string song;
    std::string transition;
    std::string particle;
    std::string text;
    bool textGiven = false;
    std::string canvas;
    std::string resolution = "FULLHD";
    std::string lengthText;
    float length = 0;
    std::string watermark;  // empty: not given
    std::string motion;
    std::string random;
    std::string cuts;  // empty: not given
    std::string songStartText;
    float songStart = 0;
    std::string fadeOutText;
    std::optional<float> fadeOut;
    std::string output;
    bool json = false;
    std::string content;
    std::string logFile;
    bool verbose = false;
    bool silentHost = false;
    std::string record;      // --record FILE: render this record
    std::string saveRecord;  // --save-record FILE
    std::uint64_t seed = 0;
    std::string segment;        // --segment K/N
    int jobs = 0;               // --jobs N; 0: as the CPUs allow
    bool reportFrames = false;  // --report-frames (the workers of --jobs)
};

pulsereel::RenderInput BuildInput(const RenderOptions& options, const fs::path& content) {
    const bool anyFlag = !options.photos.empty() || !options.song.empty();
    pulsereel::RenderInput input;
    if (!options.userData.empty()) {
        input.userDataFile = options.userData;
        input.userDataText = pulsereel::ReadUserDataFile(options.userData);
    } else if (!anyFlag) {
        input = pulsereel::SampleInput(content);
    }
    if (!options.photos.empty()) input.photos = options.photos;
    if (!options.song.empty()) input.song = options.song;
    if (!options.canvas.empty()) input.canvas = options.canvas;
    if (!options.transition.empty()) input.transition = options.transition;
    if (!options.particle.empty()) input.particle = options.particle;
    if (options.textGiven) input.text = options.text;
    if (options.length > 0) input.length = options.length;
    input.resolution = options.resolution;
    auto onOff = [](const std::string& value) -> std::optional<bool> {
        if (value.empty()) return std::nullopt;
        return value == "on";
    };
    input.watermark = onOff(options.watermark);
    input.motion = onOff(options.motion);
    input.random = onOff(options.random);
    input.lengthFromSong = options.lengthText == "song";
    if (!options.cuts.empty()) input.cuts = options.cuts == "beat" ? CutMode::Beat : CutMode::Even;
    input.songStart = options.songStart;
    input.fadeOut = options.fadeOut;
    return input;
}

// The files the run reads: the user data file, the photos and the song (from the flags or the
// user data).
std::vector<std::string> InputFiles(const pulsereel::RenderInput& input) {
    std::vector<std::string> files = input.photos;
    if (!input.userDataFile.empty()) files.push_back(input.userDataFile);
    if (input.song) files.push_back(*input.song);
    if (!input.userDataText.empty()) {
        try {
            const ThemeData data = ReadThemeData(input.userDataText);
            if (input.photos.empty() && data.imagepath)
                for (const std::string& photo : ImageController::SplitPaths(*data.imagepath))
                    files.push_back(photo);
            if (!input.song && data.song) files.push_back(*data.song);
        } catch (const std::exception&) {
            // ReadUserDataFile has read it already; nothing more to compare with.
        }
    }
    return files;
}

int Fail(const std::string& reason) {
    std::fprintf(stderr, "pulsereel render: %s\n", reason.c_str());
    return 1;
}

// A usage fault of the options, or empty. Checked here rather than by the parser, so that a
// bad value is a usage error (exit 2) like any other.
std::string UsageFault(RenderOptions& options) {
    auto oneOf = [](const std::string& flag, const std::string& value,
                    std::initializer_list<const char*> allowed) -> std::string {
        for (const char* a : allowed)
            if (value == a) return {};
        std::string list;
        for (const char* a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
        return flag + " " + value + ": one of " + list;
    };
    if (!options.canvas.empty())
        if (auto fault = oneOf("--canvas", options.canvas, {"P", "S", "L"}); !fault.empty())
            return fault;
    if (auto fault = oneOf("--resolution", options.resolution, {"SD", "HD", "FULLHD"});
        !fault.empty())
        return fault;
    for (const auto& [flag, value] :
         {std::pair{"--watermark", &options.watermark}, std::pair{"--motion", &options.motion},
          std::pair{"--random", &options.random}})
        if (!value->empty())
            if (auto fault = oneOf(flag, *value, {"on", "off"}); !fault.empty()) return fault;
    // Paths and the text travel to the editor in the host's records, which are UTF-8: say which
    // one is not before a library refuses it in its own words.
    auto notUtf8 = [](const std::string& what, const std::string& value) {
        return what + " " + stage::EscapeNonUtf8(value) + ": not UTF-8 (" +
               (what == "--text" ? "type it in UTF-8" : "rename it to a UTF-8 name") + ")";
    };
    for (const std::string& photo : options.photos)
        if (!stage::IsUtf8(photo)) return notUtf8("the photo", photo);
    if (!stage::IsUtf8(options.song)) return notUtf8("--song", options.song);
    if (!stage::IsUtf8(options.output)) return notUtf8("-o", options.output);
    if (!stage::IsUtf8(options.text)) return notUtf8("--text", options.text);
    if (!options.cuts.empty())
        if (auto fault = oneOf("--cuts", options.cuts, {"beat", "even"}); !fault.empty())
            return fault;
    // Seconds given in decimal, 0 or more and at most `most`; the fault, or empty.
    auto seconds = [](const std::string& flag, const std::string& text, float most,
                      float& out) -> std::string {
        const float value = pulsereel::IsDecimalNumber(text, pulsereel::DecimalForm::Real)
                                ? std::strtof(text.c_str(), nullptr)
                                : -1;
        if (!(value >= 0) || value > most)
            return flag + " " + text + ": decimal seconds, 0 to " +
                   std::to_string(static_cast<int>(most));
        out = value;
        return {};
    };
    if (!options.songStartText.empty())
        if (auto fault = seconds("--song-start", options.songStartText,
                                 ExportRecord::kLatestSongStartSeconds, options.songStart);
            !fault.empty())
            return fault;
    if (!options.fadeOutText.empty()) {
        float fade = 0;
        if (auto fault = seconds("--fade-out", options.fadeOutText,
                                 ImageController::kLongestVideoSeconds, fade);
            !fault.empty())
            return fault;
        options.fadeOut = fade;
    }
    if (!options.lengthText.empty() && options.lengthText != "song") {
        // strtof alone would take "0x10" as 16 and "inf" as a length.
        const float length =
            pulsereel::IsDecimalNumber(options.lengthText, pulsereel::DecimalForm::Real)
                ? std::strtof(options.lengthText.c_str(), nullptr)
                : 0;
        if (!(length > 0) || length > 3600)
            return "--length " + options.lengthText +
                   ": decimal seconds, more than 0 and at most 3600";
        options.length = length;
    }
    return {};
}

// The record of a file, read and checked.
ExportRecord ReadRecordFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the record " + file);
    std::stringstream text;
    text << in.rdbuf();
    try {
        return ExportRecord::FromText(text.str());
    } catch (const ExportRecordError& e) {
        throw std::runtime_error(file + ": " + e.what());
    }
}

// Several worker processes, a segment each, then joined. The record is made here first (from
// its file, or from the flags by the intake's rules, which needs the built-in catalogue).
int RunWithJobs(const RenderOptions& options, int jobs) {
    ExportRecord record;
    // Every file the run reads, which the output must not be: the record or user data file too.
    std::vector<std::string> inputs;
    if (!options.record.empty()) {
        record = ReadRecordFile(options.record);
        inputs.push_back(options.record);
    } else {
        const fs::path content = pulsereel::ExistingContentFolder(options.content);
        const pulsereel::RenderInput input = BuildInput(options, content);
        if (!input.userDataFile.empty()) inputs.push_back(input.userDataFile);
        stage::Engine engine(std::make_unique<stage::FixedClock>(kFrameTime));
        pulsereel::UseContentFolder(content.string(), engine);
        record = pulsereel::RecordFromInput(
            input, BuiltInCatalogue::Load(engine.Service<stage::AssetDatabase>()), options.seed);
    }
    // The workers may run elsewhere than here: every path they open is absolute.
    for (std::string& photo : record.photos) photo = fs::absolute(photo).string();
    record.song = fs::absolute(record.song).string();
    if (!options.saveRecord.empty()) {
        std::ofstream out(options.saveRecord, std::ios::binary | std::ios::trunc);
        out << record.ToJson().dump(2) << "\n";
        if (!out.flush()) return Fail("cannot write the record to " + options.saveRecord);
    }
    inputs.insert(inputs.end(), record.photos.begin(), record.photos.end());
    inputs.push_back(record.song);
    std::string outputFault;
    const std::optional<pulsereel::RenderTarget> output =
        pulsereel::ResolveRenderTarget(options.output, inputs, outputFault);
    if (!output) {
        std::fprintf(stderr, "pulsereel render: %s\n", outputFault.c_str());
        return 2;
    }
    const fs::path destination =
        output->target.empty() ? output->videoFolder / Capture::VideoFileName() : output->target;
    // No more workers than the video has key-frame groups.
    const auto groups = static_cast<int>(
        (static_cast<std::int64_t>(record.VideoSeconds() * AppConstant::TARGETFPS + 0.5f) +
         static_cast<std::int64_t>(Capture::kKeyFrameSeconds * AppConstant::TARGETFPS) - 1) /
        static_cast<std::int64_t>(Capture::kKeyFrameSeconds * AppConstant::TARGETFPS));
    const int workers = std::min(jobs, groups);
    if (workers <= 1) {
        // One worker's worth of video: made here, as one process.
        pulsereel::RecordRenderOptions single;
        single.content = options.content;
        single.output = options.output;
        single.recordFile = options.record;
        single.json = options.json;
        return pulsereel::RunRecordRender([record](const BuiltInCatalogue&) { return record; },
                                          single);
    }
    pulsereel::JobsOptions jobsOptions;
    jobsOptions.jobs = workers;
    jobsOptions.content = options.content;
    jobsOptions.log = options.logFile.empty() ? "" : fs::absolute(options.logFile).string();
    jobsOptions.verbose = options.verbose;
    jobsOptions.target = *output;
    jobsOptions.output = destination.string();
    jobsOptions.json = options.json;
    return pulsereel::RunJobs(record, jobsOptions, pulsereel::RunJoin);
}

// Straight from a record, without the splash and the editor: a record file, or the one the
// flags describe when it is to be saved.
int RunFromRecord(RenderOptions& options) {
    pulsereel::RecordRenderOptions recordOptions;
    recordOptions.content = options.content;
    recordOptions.output = options.output;
    recordOptions.saveRecord = options.saveRecord;
    recordOptions.recordFile = options.record;
    recordOptions.json = options.json;
    if (!options.segment.empty()) {
        const auto segment = pulsereel::ParseSegment(options.segment);
        if (!segment) {
            std::fprintf(stderr, "pulsereel render: --segment %s: K/N with 1 <= K <= N\n",
                         options.segment.c_str());
            return 2;
        }
        std::tie(recordOptions.segment, recordOptions.segments) = *segment;
    }
    recordOptions.reportFrames = options.reportFrames;
    recordOptions.silentHost = options.silentHost;
    if (!options.segment.empty()) {
        if (const char* checked = std::getenv(pulsereel::kPhotosNotLoadingVariable)) {
            recordOptions.photosNotLoading = pulsereel::ParsePhotoIndices(checked);
            if (!recordOptions.photosNotLoading) {
                std::fprintf(stderr, "pulsereel render: %s=%s: photo numbers, comma-separated\n",
                             pulsereel::kPhotosNotLoadingVariable, checked);
                return 2;
            }
        }
    }
    // A segment is a worker's share. A whole video is made by as many workers as --jobs says,
    // or as the CPUs this process may use call for; a frame dump is one stream of frames, which
    // one process writes, and the host's silence and the breakdown of --json are a single
    // run's, as is everything a worker does.
    const bool singleRunAsked = std::getenv("PULSEREEL_FRAME_DUMP") != nullptr ||
                                options.silentHost || options.reportFrames;
    const int jobs = !options.segment.empty() ? 1
                     : options.jobs > 0       ? options.jobs
                     : singleRunAsked
                         ? 1
                         : pulsereel::DefaultJobs(stage::WorkerPool::DefaultThreadCount());
    if (jobs > 1) return RunWithJobs(options, jobs);
    if (!options.record.empty()) {
        const std::string file = options.record;
        return pulsereel::RunRecordRender(
            [file](const BuiltInCatalogue&) { return ReadRecordFile(file); }, recordOptions);
    }
    const fs::path content = pulsereel::ExistingContentFolder(options.content);
    const pulsereel::RenderInput input = BuildInput(options, content);
    recordOptions.otherInputs = InputFiles(input);
    const std::uint64_t seed = options.seed;
    return pulsereel::RunRecordRender(
        [input, seed](const BuiltInCatalogue& catalogue) {
            return pulsereel::RecordFromInput(input, catalogue, seed);
        },
        recordOptions);
}

int RunRender(RenderOptions& options) {
    if (const std::string fault = UsageFault(options); !fault.empty()) {
        std::fprintf(stderr, "pulsereel render: %s (see pulsereel render --help)\n", fault.c_str());
        return 2;
    }
    if (!pulsereel::StayWithParentRun()) {
        std::fprintf(stderr, "pulsereel render: the run this worker belongs to has gone\n");
        return 128 + SIGTERM;
    }
    // The terminal shows the progress, the summary, warnings and errors; the app's whole log
    // goes to --log FILE, and to the terminal as well with --verbose.
    stage::Log::SetConsoleLevel(options.verbose ? stage::LogLevel::Debug
                                                : stage::LogLevel::Warning);
    if (!options.logFile.empty()) {
        if (!std::ofstream(options.logFile, std::ios::app)) {
            std::fprintf(stderr, "pulsereel render: --log %s: cannot be written\n",
                         options.logFile.c_str());
            return 2;
        }
        stage::Log::SetFile(options.logFile);
    }
    try {
        pulsereel::ExistingContentFolder(options.content);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pulsereel render: %s\n", e.what());
        return 2;
    }
    try {
        return RunFromRecord(options);
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
}

const pulsereel::CommandRegistration registration{[](CLI::App& app) {
    auto* sub = app.add_subcommand("render", "Render photos and a song to an MP4 video, headless");
    sub->footer(
        "Without input it renders the built-in sample. The user data (a file, or the flags\n"
        "that build or change one) and the editor's choices (text, length, motion, random\n"
        "mode, resolution, watermark) make the export record by the intake's rules, and the\n"
        "render scene starts straight from it (--save-record keeps it). --transition and\n"
        "--particle take the catalogue id the host sends (transitions 1-10, -1 random mode,\n"
        "-2 one at random; particles 1-9, -1 one at random) or the template's name; without\n"
        "them the user data's ids count (a missing transitionId is the catalogue's fallback,\n"
        "Zoom Punch; a missing particleId is none). A photo, song or id the app cannot use\n"
        "ends the run with exit 1 and the reason.\n"
        "Example:\n"
        "  pulsereel render --photos a.jpg,b.jpg,c.jpg --song song.mp3 --canvas L\n"
        "                   --resolution HD --length 9 --transition blinds -o trip.mp4\n"
        "  pulsereel render userdata.json --transition 5 --particle 1 --watermark off");
    auto options = std::make_shared<RenderOptions>();
    sub->add_option("USERDATA", options->userData,
                    "A user data JSON file as the host app sends it (song, imagepath, canvasMode, "
                    "transitionId, particleId)")
        ->check(CLI::ExistingFile);
    pulsereel::AddPhotoFlags(*sub, options->photos);
    sub->add_option("--song", options->song, "The song (MP3, AAC, OGG, WAV, FLAC)");
    sub->add_option(
        "--transition", options->transition,
        "A transition: its catalogue id (1 zoom_punch, 5 blinds, ...) or template name");
    sub->add_option("--particle", options->particle,
                    "A particle object: its catalogue id (1 snowfall, 3 golden_bokeh, ...) or "
                    "template name");
    sub->add_option("--text", options->text, "The particle object's text")
        ->each([options](const std::string&) { options->textGiven = true; });
    sub->add_option("--canvas", options->canvas, "Canvas shape: P portrait, S square, L landscape");
    sub->add_option("--resolution", options->resolution, "SD, HD or FULLHD (default FULLHD)");
    sub->add_option("--length", options->lengthText,
                    "Total seconds, from 2 a photo up to the editor's 120 (default 2 a photo), "
                    "or song: the song's length from its start, in whole bars");
    sub->add_option("--watermark", options->watermark, "on or off (default on)");
    sub->add_option("--motion", options->motion, "on or off (default on)");
    sub->add_option("--random", options->random,
                    "Random transitions: on or off (default: as the user data has it)");
    sub->add_option("--cuts", options->cuts,
                    "beat: change photos on the song's strong beats; even: every length / "
                    "photos seconds (default even)");
    sub->add_option("--song-start", options->songStartText,
                    "Seconds into the song where the video starts it (default 0)");
    sub->add_option("--fade-out", options->fadeOutText,
                    "Seconds over which the sound fades out at the end; 0 for none (default 1)");
    sub->add_option("-o,--output", options->output,
                    "The video file (default: ~/Videos/<product>_<ticks>.mp4)");
    sub->add_flag("--json", options->json,
                  "Print a JSON summary (path, size, frames, length, wallSeconds) on stdout");
    sub->add_option("--content", options->content, "The content folder");
    sub->add_option("--log", options->logFile,
                    "Append the app's whole log to this file (the terminal shows warnings and "
                    "errors)");
    sub->add_flag("--verbose", options->verbose, "Show the app's whole log on the terminal too");
    sub->add_option("--record", options->record,
                    "Render this export record (JSON) straight in the render scene, without the "
                    "splash and the editor");
    sub->add_option("--save-record", options->saveRecord,
                    "Write the export record that the other options describe to FILE, then "
                    "render it straight from the record");
    sub->add_option("--segment", options->segment,
                    "Render only segment K of N (K/N, from 1): its frames, cut at key frames, "
                    "picture only, for pulsereel join");
    sub->add_option("--jobs", options->jobs,
                    "Make the video with N worker processes, a segment each, then join them "
                    "(default: one process up to nine CPUs, then a worker for every five; "
                    "1: one process)")
        ->transform(pulsereel::DecimalWholeNumber);
    sub->add_flag("--report-frames", options->reportFrames,
                  "Print \"frames N\" lines on stdout as the frames are made (for --jobs)");
    sub->add_option("--seed", options->seed, "The seed of the record's random choices (default 0)")
        ->transform(pulsereel::DecimalWholeNumber);
    sub->add_flag("--silent-host", options->silentHost,
                  "The simulated host never answers the finished video (Capture.OnStopCapturing), "
                  "as a host that hangs would; the render scene goes on after its own wait");
    return [options] { return RunRender(*options); };
}};

}  // namespace
