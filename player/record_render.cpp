#include "player/record_render.h"

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "engine/audio/audio_system.h"
#include "engine/audio/song_analysis_cache.h"
#include "engine/content/content_scene_loader.h"
#include "engine/core/log_excerpt.h"
#include "engine/core/stage.h"
#include "engine/media/photo_residency.h"
#include "engine/media/photo_texture.h"
#include "engine/media/resident_photo_texture.h"
#include "engine/platform/ad_networks.h"
#include "engine/platform/application.h"
#include "engine/platform/java_interop.h"
#include "engine/render/render_system.h"
#include "player/ad_presenter.h"
#include "player/content_folder.h"
#include "player/host/host_simulator.h"
#include "player/recording_breakdown.h"
#include "player/render_outcome.h"
#include "player/render_progress.h"
#include "player/segment_info.h"
#include "player/segment_plan.h"
#include "player/stop_signals.h"
#include "src/app/package_manager.h"
#include "src/catalogue/built_in_catalogue.h"
#include "src/catalogue/record_intake.h"
#include "src/export/capture.h"
#include "src/export/export_controller.h"
#include "src/shared/app_constant.h"
#include "src/slideshow/image_controller.h"

namespace pulsereel {
namespace {

namespace fs = std::filesystem;

constexpr double kFrameTime = 1.0 / 30.0;
constexpr int kScreenWidth = 360;
constexpr int kScreenHeight = 640;
// Frames the render scene may take beyond the video itself (hand-over waits included).
constexpr int kSpareFrames = 60 * 30;

int Fail(const std::string& reason) {
    std::fprintf(stderr, "pulsereel render: %s\n", reason.c_str());
    return 1;
}

// The render scene as the loader builds it; the editor, which the hand-over would load next,
// is no part of a headless render: it comes up empty and the run ends there.
class RenderSceneOnly final : public stage::SceneLoader {
  public:
    explicit RenderSceneOnly(stage::ContentSceneLoader& content) : content_(content) {}
    bool HasScene(std::string_view name) const override {
        return name == AppConstant::RENDERING || name == AppConstant::PREVIEW;
    }
    std::vector<std::unique_ptr<stage::GameObject>> Build(std::string_view name) override {
        if (name != AppConstant::RENDERING) return {};
        return content_.Build(name);
    }

  private:
    stage::ContentSceneLoader& content_;
};

struct RunScope {
    stage::Engine& engine;
    ~RunScope() {
        // The capture's hooks point at this run's locals, which go before the engine does.
        Capture::onExportFailed = nullptr;
        Capture::requestedVideoPath->clear();
        Capture::adjustRecorderSettings = nullptr;
        stage::JavaInterop::Install(nullptr);
        stage::Application::SetPlatform(stage::RuntimePlatform::Desktop);
        engine.scenes().SetLoader(nullptr);
        stage::PhotoTexture::DropPrefetched();
    }
};

template <class Result>
bool FramesUntilDone(stage::Engine& engine, stage::AsyncResult<Result>& operation) {
    // Decoding runs on the workers in real time; nothing is on screen meanwhile.
    while (!operation.isDone()) {
        engine.RunFrame();
        if (!operation.isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return !operation.failed();
}

// The seconds of a show of `photos` loaded photos: the record's length, or two seconds each.
float ShowSeconds(const ExportRecord& record, std::size_t photos) {
    return record.length > 0 ? record.length
                             : AppConstant::VIDEODUARAION * static_cast<float>(photos);
}

std::int64_t ShowFrames(float seconds) {
    return static_cast<std::int64_t>(seconds * AppConstant::TARGETFPS + 0.5f);
}

constexpr std::int64_t kFramesPerKey =
    static_cast<std::int64_t>(Capture::kKeyFrameSeconds * AppConstant::TARGETFPS);

// The photos as the show uses them, in order, failures included. A segment decodes at full
// size only those its frames can show; should photos fail, the slide time changes, and those
// the segment then shows are decoded at full size too. The others are decoded small to know
// that they load, or, when the run makes sure of them (photosNotLoading), read as headers alone.
// `known[i]` tells whether photo i's result is sure: decoded, or failed (a header that does not
// read fails the decode too).
std::vector<stage::LoadedPhotoTexture> LoadPhotos(stage::Engine& engine, const ExportRecord& record,
                                                  const RecordRenderOptions& options,
                                                  std::vector<bool>& known) {
    const std::size_t count = record.photos.size();
    stage::PhotoLoadOptions full;
    full.maxSize = ImageController::kMaximumPhotoSize;
    // As the editor's loader keeps them: only the photos near the slide on show stay decoded.
    const std::size_t resident = ImageController::kResidency.initiallyResident();
    std::vector<bool> notLoading(count, false);
    if (options.photosNotLoading)
        for (std::size_t i : *options.photosNotLoading)
            if (i < count) notLoading[i] = true;
    // Photo k of those that load is the show's k-th.
    auto neededFor = [&](const std::vector<std::size_t>& show) {
        const float seconds = ShowSeconds(record, show.size());
        const SegmentFrames frames =
            FramesOfSegment(ShowFrames(seconds), kFramesPerKey, options.segment, options.segments);
        const std::vector<bool> shown =
            PhotosShownIn(frames, show.size(), seconds / static_cast<double>(show.size()),
                          AppConstant::TARGETFPS);
        std::vector<bool> needed(count, false);
        for (std::size_t k = 0; k < show.size(); ++k) needed[show[k]] = shown[k];
        return needed;
    };
    std::vector<bool> needed(count, true);
    if (options.segments > 0) {
        std::vector<std::size_t> expected;
        for (std::size_t i = 0; i < count; ++i)
            if (!notLoading[i]) expected.push_back(i);
        try {
            if (!expected.empty()) needed = neededFor(expected);
        } catch (const std::invalid_argument&) {
            // Too many segments for the video: the render says so once the photos are in.
        }
    }
    stage::PhotoLoadOptions small;
    small.maxSize = kUnshownPhotoSize;
    stage::PhotoLoadOptions header = small;
    header.headerOnly = true;
    enum Way { kFull, kSmall, kHeader };
    std::vector<Way> way(count);
    std::vector<std::string> paths[3];
    for (std::size_t i = 0; i < count; ++i) {
        way[i] = needed[i] ? kFull : options.photosNotLoading && !notLoading[i] ? kHeader : kSmall;
        paths[way[i]].push_back(record.photos[i]);
    }
    auto batches = std::array{stage::PhotoTexture::LoadBatch(paths[kFull], full, {}, resident),
                              stage::PhotoTexture::LoadBatch(paths[kSmall], small, {}, 0),
                              stage::PhotoTexture::LoadBatch(paths[kHeader], header, {}, 0)};
    for (auto& batch : batches)
        if (!FramesUntilDone(engine, batch)) throw std::runtime_error(batch.error());
    std::vector<stage::LoadedPhotoTexture> photos(count);
    std::size_t taken[3] = {0, 0, 0};
    known.assign(count, true);
    for (std::size_t i = 0; i < count; ++i) {
        photos[i] = std::move(batches[way[i]].result()[taken[way[i]]++]);
        known[i] = way[i] != kHeader || !photos[i].ok();
    }
    if (options.segments == 0) return photos;

    // Those that loaded make the show; its slides may fall elsewhere than assumed.
    std::vector<std::size_t> show;
    for (std::size_t i = 0; i < count; ++i)
        if (photos[i].ok()) show.push_back(i);
    if (show.size() == count || show.empty()) return photos;
    std::vector<bool> shown;
    try {
        shown = neededFor(show);
    } catch (const std::invalid_argument&) {
        return photos;
    }
    for (std::size_t i : show) {
        if (!shown[i] || needed[i]) continue;
        photos[i] = stage::PhotoTexture::Load(record.photos[i], full);
        known[i] = true;
    }
    return photos;
}

}  // namespace

int RunRecordRender(const RecordMaker& makeRecord, const RecordRenderOptions& options) {
    const auto wallStart = std::chrono::steady_clock::now();
    // Made before the engine, so that it goes after it: a stop lets every object go as usual.
    StopSignals stopSignals;
    stage::Engine engine(std::make_unique<stage::FixedClock>(kFrameTime));
    stage::AudioSystem audio(engine, {stage::AudioOutputKind::Offline});
    try {
        UseContentFolder(options.content, engine);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pulsereel render: %s\n", e.what());
        return 2;
    }
    stage::ContentSceneLoader content(engine.Service<stage::AssetDatabase>());
    RenderSceneOnly loader(content);
    engine.scenes().SetLoader(&loader);
    RunScope scope{engine};
    try {
        engine.Service<stage::RenderSystem>().StartHeadless(kScreenWidth, kScreenHeight);
    } catch (const std::exception& e) {
        return Fail(e.what());
    }

    std::optional<BuiltInCatalogue> catalogue;
    PreparedExport prepared;
    try {
        catalogue = BuiltInCatalogue::Load(engine.Service<stage::AssetDatabase>());
        prepared.record = makeRecord(*catalogue);
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
    const ExportRecord& record = prepared.record;
    std::vector<std::string> inputs = record.photos;
    inputs.push_back(record.song);
    if (!options.recordFile.empty()) inputs.push_back(options.recordFile);
    inputs.insert(inputs.end(), options.otherInputs.begin(), options.otherInputs.end());
    if (!options.saveRecord.empty()) inputs.push_back(options.saveRecord);
    std::string outputFault;
    const std::optional<RenderTarget> output =
        ResolveRenderTarget(options.output, inputs, outputFault);
    if (!output) {
        std::fprintf(stderr, "pulsereel render: %s\n", outputFault.c_str());
        return 2;
    }
    Capture::requestedVideoPath = output->target.string();
    if (!options.saveRecord.empty()) {
        std::ofstream out(options.saveRecord, std::ios::binary | std::ios::trunc);
        out << record.ToJson().dump(2) << "\n";
        if (!out.flush()) return Fail("cannot write the record to " + options.saveRecord);
    }

    // Photos, song and the song's analysis (for cuts on the beat) on the workers together.
    auto song = stage::AudioClip::LoadAsync(record.song);
    std::optional<stage::AsyncResult<stage::SongAnalysis>> analysis;
    if (record.cuts == CutMode::Beat) analysis = stage::SongAnalysisCache::LoadAsync(record.song);
    std::vector<stage::LoadedPhotoTexture> loaded;
    std::vector<bool> known;
    try {
        loaded = LoadPhotos(engine, record, options, known);
    } catch (const std::exception& e) {
        return Fail(std::string("the photos: ") + e.what());
    }
    if (options.reportFrames && options.photosNotLoading) {
        // What this worker learnt of the photos, for the run that checks them all.
        std::vector<std::size_t> decoded, notLoading;
        for (std::size_t i = 0; i < loaded.size(); ++i) {
            if (known[i]) decoded.push_back(i);
            if (!loaded[i].ok()) notLoading.push_back(i);
        }
        std::printf("photos known %s\nphotos not loading %s\n", PhotoIndicesText(decoded).c_str(),
                    PhotoIndicesText(notLoading).c_str());
        std::fflush(stdout);
    }
    std::size_t leftOut = 0;
    const auto residency = stage::PhotoResidency::Create(ImageController::kResidency);
    for (stage::LoadedPhotoTexture& photo : loaded) {
        if (!photo.ok()) {
            ++leftOut;
            continue;
        }
        prepared.photos.push_back(stage::Sprite::FromTexture(photo.texture));
        if (auto resident = std::dynamic_pointer_cast<stage::ResidentPhotoTexture>(photo.texture))
            residency->Add(resident);
    }
    if (prepared.photos.empty())
        return Fail("none of the " + std::to_string(record.photos.size()) +
                    " photos could be loaded");
    if (leftOut > 0)
        std::fprintf(
            stderr, "pulsereel render: %zu of the %zu photos could not be loaded and %s left out\n",
            leftOut, record.photos.size(), leftOut == 1 ? "is" : "are");
    if (!FramesUntilDone(engine, song))
        return Fail("the song " + stage::LogExcerpt(record.song) +
                    " could not be loaded: " + song.error());
    prepared.song = song.result();
    if (analysis) {
        if (!FramesUntilDone(engine, *analysis))
            return Fail("the song " + stage::LogExcerpt(record.song) +
                        " could not be analysed: " + analysis->error());
        prepared.songAnalysis = std::make_shared<const stage::SongAnalysis>(analysis->result());
    }
    try {
        ResolveThemes(prepared, *catalogue, prepared.photos.size());
    } catch (const std::exception& e) {
        return Fail(e.what());
    }

    // The device's host, played by the simulator: it names the video folder, hears of the
    // video and answers.
    stage::Application::SetPlatform(stage::RuntimePlatform::Android);
    HostSettings hostSettings;
    hostSettings.applicationId = stage::Application::identifier();
    hostSettings.videoFolder = output->videoFolder.string();
    auto host = std::make_shared<HostSimulator>(engine, hostSettings);
    stage::JavaInterop::Install(host);
    stage::SimulatedAdSettings adSettings;
    adSettings.banner = adSettings.interstitial = adSettings.rewarded = stage::AdFill::NoFill;
    SimulatedAds ads = InstallSimulatedAds(engine, adSettings);
    RenderOutcome outcome;
    outcome.json = options.json;
    outcome.notFinished = "the recording did not finish";
    std::int64_t framesWritten = -1;
    bool handedOver = false;
    host->OnCall("videoComplete", [&](const HostCall& call) {
        for (const stage::JavaArgument& argument : call.arguments)
            if (const auto* text = std::get_if<std::string>(&argument))
                outcome.completedPath = *text;
        if (const Capture* capture = Capture::instance.Get()) {
            outcome.moveFailure = capture->moveFailure;
            if (capture->videoRecorder) framesWritten = capture->videoRecorder->framesEncoded();
        }
        if (!options.silentHost) host->SendHostMessage("Capture", "OnStopCapturing");
    });
    host->OnCall("playerscreen", [&](const HostCall&) { handedOver = true; });
    Capture::onExportFailed = [&](const std::string& reason) { outcome.failure = reason; };

    // The long-lived objects the splash would have made.
    stage::GameObject::Create("PackageManager").AddComponent<PackageManager>().SetContex();
    ExportController& controller =
        stage::GameObject::Create("ExportController").AddComponent<ExportController>();
    ApplyToExportController(prepared, controller);
    engine.scenes().LoadScene(AppConstant::RENDERING);

    // The photos that loaded share the length; without one, two seconds each.
    const std::int64_t totalFrames = ShowFrames(ShowSeconds(record, prepared.photos.size()));
    SegmentFrames frames{0, totalFrames};
    if (options.segments > 0) {
        try {
            frames = FramesOfSegment(totalFrames, kFramesPerKey, options.segment, options.segments);
        } catch (const std::invalid_argument& e) {
            return Fail("--segment " + std::to_string(options.segment) + "/" +
                        std::to_string(options.segments) + ": " + e.what());
        }
        // A segment is picture only, tagged with what the join checks: the join makes the
        // sound once over the whole length.
        auto info = std::make_shared<SegmentInfo>(SegmentInfo::Of(
            record, options.segment, options.segments, frames.first, frames.end, totalFrames));
        Capture::adjustRecorderSettings = [info](stage::RecorderSettings& settings) {
            settings.channelCount = 0;
            info->AttachTo(settings);
        };
    }
    stage::RenderSystem& render = engine.Service<stage::RenderSystem>();
    render.SetDrawingPaused(frames.first > 0);

    // Where the wall time goes: input (photos and song), recording (drawing, read-back,
    // encoding and sound, frame by frame) and finishing (the encoder's tail, the file and the
    // hand-over).
    using Clock = std::chrono::steady_clock;
    const Clock::time_point inputDoneAt = Clock::now();
    Clock::time_point recordingAt{}, stoppedAt{};
    RecordingBreakdown breakdown;
    RenderProgress progress(frames.end - frames.first, ::isatty(STDERR_FILENO) == 1);
    // The recording's phase is counted from the render scene's start, before the recorder
    // exists, so that every figure of the recorder falls within it.
    recordingAt = Clock::now();
    breakdown.Start(engine);
    std::int64_t framesDone = 0;
    // The video's frame that the next engine frame makes, counted from the recording's start.
    std::int64_t nextFrame = -1;
    bool stopAsked = false;
    for (std::int64_t frame = 0; frame < totalFrames + kSpareFrames; ++frame) {
        engine.RunFrame();
        Capture* capture = Capture::instance.Get();
        if (nextFrame < 0 && capture && capture->isCapturing()) nextFrame = 0;
        if (capture && capture->videoRecorder) breakdown.Watch(capture->videoRecorder->times());
        if (stoppedAt == Clock::time_point{} && nextFrame >= 0 && capture &&
            !capture->isCapturing()) {
            stoppedAt = Clock::now();
            breakdown.Stop(engine);
        }
        if (nextFrame >= 0) ++nextFrame;
        if (nextFrame == frames.first) render.SetDrawingPaused(false);
        if (nextFrame == frames.end && frames.end < totalFrames && !stopAsked && capture) {
            // The segment is complete: the rest of the show is another segment's.
            stopAsked = true;
            capture->StopCapturing();
        }
        if (capture && capture->videoRecorder) {
            const std::int64_t encoded = capture->videoRecorder->framesEncoded();
            if (options.reportFrames && encoded != framesDone) {
                std::printf("frames %lld\n", static_cast<long long>(encoded));
                std::fflush(stdout);
            }
            framesDone = encoded;
        }
        progress.Update(framesDone);
        if (!outcome.failure.empty() || handedOver || stopSignals.received()) break;
    }
    outcome.frames = framesWritten >= 0 ? framesWritten : framesDone;
    if (options.reportFrames) std::printf("frames %lld\n", static_cast<long long>(outcome.frames));
    progress.Finish(outcome.frames);
    outcome.stopSignal = stopSignals.received();
    outcome.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    if (options.json) {
        std::vector<std::string> calls;
        for (const HostCall& call : host->calls()) calls.push_back(call.method);
        auto since = [](Clock::time_point from, Clock::time_point to) {
            return from == Clock::time_point{} || to == Clock::time_point{}
                       ? 0.0
                       : std::chrono::duration<double>(to - from).count();
        };
        outcome.summaryExtra = {{"hostCalls", calls},
                                {"seconds",
                                 {{"launch", 0.0},
                                  {"input", since(Clock::time_point(wallStart), inputDoneAt)},
                                  {"recording", since(recordingAt, stoppedAt)},
                                  {"finishing", since(stoppedAt, Clock::now())}}},
                                {"recordingPhases", breakdown.ToJson()}};
    }
    return ReportOutcome(*output, outcome);
}

}  // namespace pulsereel
