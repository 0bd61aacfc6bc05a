#include "player/record_render.h"

#include <unistd.h>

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
#include "engine/content/content_scene_loader.h"
#include "engine/core/stage.h"
#include "engine/media/photo_texture.h"
#include "engine/platform/ad_networks.h"
#include "engine/platform/application.h"
#include "engine/platform/java_interop.h"
#include "engine/render/render_system.h"
#include "player/ad_presenter.h"
#include "player/content_folder.h"
#include "player/host/host_simulator.h"
#include "player/render_progress.h"
#include "src/app/package_manager.h"
#include "src/catalogue/built_in_catalogue.h"
#include "src/catalogue/record_intake.h"
#include "src/export/capture.h"
#include "src/export/export_controller.h"
#include "src/export/video_file_move.h"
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
        Capture::onExportFailed = {};
        stage::AdNetworks::Clear();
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

fs::path DefaultVideoFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / "Videos";
    return fs::current_path();
}

}  // namespace

int RunRecordRender(const RecordMaker& makeRecord, const RecordRenderOptions& options) {
    const auto wallStart = std::chrono::steady_clock::now();
    fs::path target;
    fs::path videoFolder;
    if (!options.output.empty()) {
        target = fs::absolute(options.output);
        videoFolder = target.parent_path();
    } else {
        videoFolder = DefaultVideoFolder();
        std::error_code ignored;
        fs::create_directories(videoFolder, ignored);
    }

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
    if (!options.saveRecord.empty()) {
        std::ofstream out(options.saveRecord, std::ios::binary | std::ios::trunc);
        out << record.ToJson().dump(2) << "\n";
        if (!out.flush()) return Fail("cannot write the record to " + options.saveRecord);
    }

    // Photos and song decode on the workers together.
    stage::PhotoLoadOptions photoOptions;
    photoOptions.maxSize = ImageController::kMaximumPhotoSize;
    auto photos = stage::PhotoTexture::LoadBatch(record.photos, photoOptions);
    auto song = stage::AudioClip::LoadAsync(record.song);
    if (!FramesUntilDone(engine, photos)) return Fail("the photos: " + photos.error());
    std::size_t leftOut = 0;
    for (stage::LoadedPhotoTexture& photo : photos.result()) {
        if (photo.ok())
            prepared.photos.push_back(stage::Sprite::FromTexture(photo.texture));
        else
            ++leftOut;
    }
    if (prepared.photos.empty())
        return Fail("none of the " + std::to_string(record.photos.size()) +
                    " photos could be loaded");
    if (leftOut > 0)
        std::fprintf(
            stderr, "pulsereel render: %zu of the %zu photos could not be loaded and %s left out\n",
            leftOut, record.photos.size(), leftOut == 1 ? "is" : "are");
    if (!FramesUntilDone(engine, song))
        return Fail("the song " + record.song + ": " + song.error());
    prepared.song = song.result();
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
    hostSettings.videoFolder = videoFolder.string();
    auto host = std::make_shared<HostSimulator>(engine, hostSettings);
    stage::JavaInterop::Install(host);
    stage::SimulatedAdSettings adSettings;
    adSettings.banner = adSettings.interstitial = adSettings.rewarded = stage::AdFill::NoFill;
    SimulatedAds ads = InstallSimulatedAds(engine, adSettings);
    std::string completedPath, failure;
    std::int64_t framesWritten = -1;
    bool handedOver = false;
    host->OnCall("videoComplete", [&](const HostCall& call) {
        for (const stage::JavaArgument& argument : call.arguments)
            if (const auto* text = std::get_if<std::string>(&argument)) completedPath = *text;
        if (Capture* capture = Capture::instance.Get())
            if (capture->videoRecorder) framesWritten = capture->videoRecorder->framesEncoded();
        host->SendHostMessage("Capture", "OnStopCapturing");
    });
    host->OnCall("playerscreen", [&](const HostCall&) { handedOver = true; });
    Capture::onExportFailed = [&](const std::string& reason) { failure = reason; };

    // The long-lived objects the splash would have made.
    stage::GameObject::Create("PackageManager").AddComponent<PackageManager>().SetContex();
    ExportController& controller =
        stage::GameObject::Create("ExportController").AddComponent<ExportController>();
    ApplyToExportController(prepared, controller);
    engine.scenes().LoadScene(AppConstant::RENDERING);

    const std::int64_t totalFrames =
        static_cast<std::int64_t>(record.VideoSeconds() * AppConstant::TARGETFPS + 0.5f);
    RenderProgress progress(totalFrames, ::isatty(STDERR_FILENO) == 1);
    std::int64_t framesDone = 0;
    for (std::int64_t frame = 0; frame < totalFrames + kSpareFrames; ++frame) {
        engine.RunFrame();
        if (Capture* capture = Capture::instance.Get())
            if (capture->videoRecorder) framesDone = capture->videoRecorder->framesEncoded();
        progress.Update(framesDone);
        if (!failure.empty() || handedOver) break;
    }
    progress.Finish(framesWritten >= 0 ? framesWritten : framesDone);
    if (!failure.empty()) return Fail("the export failed: " + failure);
    if (completedPath.empty()) return Fail("the recording did not finish");

    fs::path video = completedPath;
    if (!target.empty() && video != target) {
        try {
            MoveVideoFile(video, target);
            video = target;
        } catch (const std::exception& e) {
            return Fail(std::string(e.what()) + "; the video is at " + completedPath);
        }
    }
    std::error_code error;
    const auto size = fs::file_size(video, error);
    if (error) return Fail("the video " + video.string() + " is missing: " + error.message());
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const std::int64_t frames = framesWritten >= 0 ? framesWritten : framesDone;
    if (options.json) {
        std::vector<std::string> calls;
        for (const HostCall& call : host->calls()) calls.push_back(call.method);
        const nlohmann::json summary = {
            {"path", video.string()},
            {"size", size},
            {"frames", frames},
            {"length", static_cast<double>(frames) / AppConstant::TARGETFPS},
            {"wallSeconds", wall},
            {"hostCalls", calls}};
        std::printf("%s\n", summary.dump().c_str());
    } else {
        std::fprintf(stderr,
                     "pulsereel render: %s (%lld frames, %.1f s of video, made in %.1f s)\n",
                     video.c_str(), static_cast<long long>(frames),
                     static_cast<double>(frames) / AppConstant::TARGETFPS, wall);
    }
    return 0;
}

}  // namespace pulsereel
