/*
 * Turns the running slideshow into a finished MP4 and then leaves the render scene. Awake hooks
 * the slideshow's start and end; the start builds the render texture, the recorder and its picture
 * and sound inputs, and the end starts a coroutine that finishes the file, moves it into place and
 * tells the host. On Android the flow then waits for the host's answer and the ad gate before the
 * hand-over, while elsewhere it hands over at once. Success and failure both end by loading the
 * editor scene, and `handedOver_` keeps late callbacks from handing over again.
 */
#include "src/export/capture.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <stdexcept>

#include "engine/audio/audio_settings.h"
#include "engine/content/asset_database.h"
#include "engine/platform/application.h"
#include "engine/platform/java_interop.h"
#include "src/ads/facebook_ad_handler.h"
#include "src/ads/google_ad_handlers.h"
#include "src/app/package_manager.h"
#include "src/export/dialog_manager.h"
#include "src/export/export_controller.h"
#include "src/export/video_file_move.h"
#include "src/shared/app_constant.h"
#include "src/shared/logger_helper.h"
#include "src/slideshow/projector.h"
#include "src/slideshow/transition_manager_optimized.h"

STAGE_REGISTER(Capture) {
    type.Field("interAd", &Capture::interAd)
        .Field("bannerAd", &Capture::bannerAd)
        .Field("recordableAudio", &Capture::recordableAudio)
        .Field("cam", &Capture::cam)
        .Operation("LoadAd", &Capture::LoadAd)
        .Operation("StartCapturing", &Capture::StartCapturing)
        .Operation("StopCapturing", &Capture::StopCapturing)
        .Operation("OnStopCapturing", &Capture::OnStopCapturing)
        .Operation("GoToShareScreen", &Capture::GoToShareScreen)
        .Operation("OnAdFailedToLoad", &Capture::OnAdFailedToLoad)
        .Operation("OnAdLoaded", &Capture::OnAdLoaded)
        .Operation("OnAdClosed", &Capture::OnAdClosed);
}

namespace fs = std::filesystem;

namespace {

void Print(const std::string& text) {
    LoggerHelper::Print(text);
}

// A callback into the recorder that does nothing once the render scene is gone.
std::function<void()> Weakly(Capture& capture, void (Capture::*operation)()) {
    // The lambda holds a Ref and looks the component up at each call, because the hooks it is
    // stored in are static and can outlive this scene's Capture.
    return [self = stage::Ref<Capture>(capture), operation] {
        if (Capture* live = self.Get()) (live->*operation)();
    };
}

// Ticks (100 ns) from 1 January of year 1 to the Unix epoch.
constexpr long long kTicksAtUnixEpoch = 621'355'968'000'000'000LL;

// The local time now, in ticks since midnight of 1 January of year 1.
long long LocalTicks() {
    // The clock is read once and used for both the time zone lookup and the tick count, so the two
    // cannot disagree around a clock change.
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const long long sinceEpoch =
        std::chrono::duration_cast<std::chrono::duration<long long, std::ratio<1, 10'000'000>>>(
            now.time_since_epoch())
            .count();
    // tm_gmtoff is in seconds east of UTC, so a zone two hours ahead adds 7200 * 10,000,000 =
    // 72,000,000,000 ticks.
    return kTicksAtUnixEpoch + sinceEpoch + static_cast<long long>(local.tm_gmtoff) * 10'000'000LL;
}

}  // namespace

// Picks the two side lengths from the resolution, then orders them by shape. FULLHD gives 720x1280
// for P, 720x720 for S and 1280x720 for L; the square uses the short side twice.
VideoFrameSize Capture::FrameSize(CanvasMode mode, VideoResolution resolution) {
    // The long side of each resolution, and the short one; HD's long side is 854.
    int longSide = 0, shortSide = 0;
    switch (resolution) {
        case VideoResolution::SD:
            longSide = 640, shortSide = 360;
            break;
        case VideoResolution::HD:
            longSide = 854, shortSide = 480;
            break;
        case VideoResolution::FULLHD:
            longSide = 1280, shortSide = 720;
            break;
        default:
            // The zero width returned here makes StartCapturing skip the render texture and the
            // canvas set-up.
            return {};
    }
    switch (mode) {
        case CanvasMode::P:
            return {shortSide, longSide};
        case CanvasMode::S:
            return {shortSide, shortSide};
        case CanvasMode::L:
            return {longSide, shortSide};
    }
    return {};
}

std::string Capture::VideoFileName() {
    // The clock is read on every call, so a later call gives a different name. Keep the returned
    // string if the same path is needed again.
    return stage::Application::productName() + "_" + std::to_string(LocalTicks()) + ".mp4";
}

void Capture::Awake() {
    instance = this;
    // The hooks are set in Awake because the slideshow begins as the scene starts, and its start
    // must already find StartCapturing.
    TransitionManagerOptimized::onRenderStart = Weakly(*this, &Capture::StartCapturing);
    TransitionManagerOptimized::onRenderEnd = Weakly(*this, &Capture::StopCapturing);
}

void Capture::Start() {
    stage::Time::SetTimeScale(1);
    LoadAd();
}

void Capture::OnDestroy() {
    // A recording still running or finishing when the scene goes is given up: its inputs stop
    // feeding and the recorder deletes its file. The render texture goes with the scene.
    if (audioInput) audioInput->Dispose();
    // Both inputs were built on the recorder, so they stop before it is abandoned. Each pointer is
    // tested because the scene can go before a recording was ever set up.
    if (cameraInput) cameraInput->Dispose();
    // Once `delivered_` is set the file has been moved or kept, and abandoning the recorder is no
    // longer wanted.
    if (videoRecorder && !delivered_) videoRecorder->Abandon();
    if (renderTexture_) renderTexture_->Release();
    renderTexture_.reset();
}

// Requests the banner, asks the host for the video folder and starts the interstitial's gate.
// Outside Android it does nothing, which is why FinishRecording goes straight to GoToShareScreen
// there.
void Capture::LoadAd() {
    if (stage::Application::isAndroid()) {
        if (bannerAd == ADSPlatform::F) {
            if (FaceBookADHandler* facebook = FaceBookADHandler::instance.Get())
                facebook->LoadBanner({}, stage::AdSize{320, 50});
        } else if (bannerAd == ADSPlatform::G) {
            if (GoogleADHandlers* google = GoogleADHandlers::instance.Get())
                google->RequestBanner(stage::AdSize::MediumRectangle());
        }
    }
    if (!stage::Application::isAndroid()) return;
    try {
        PackageManager::instance->SetContex();
        // A missing answer or an exception leaves `videoDir` empty. The export still runs, and
        // GetVideoSavePath raises the error when the recording ends, unless a path was requested.
        videoDir = PackageManager::instance->CallStaticAndroidMethodwithContext("getDirectoryDCIM")
                       .value_or("");
    } catch (const std::exception& e) {
        Print(std::string("Found an error on LoadAd() ") + e.what());
    }
    gate_.Begin(interAd, gameObject(), Weakly(*this, &Capture::GoToShareScreen));
    // With no interstitial network chosen no ad callback will come, so the response counts as
    // received and ManageRateDialog does not wait for one.
    if (interAd != ADSPlatform::G && interAd != ADSPlatform::F) {
        isADResponseReceived = true;
        Print("Rendering screen Got NO Inter ad");
    }
}

// Works in two separately guarded steps: first the canvas, memory and progress dialog, then the
// recorder. An exception in the first is logged and the recorder is still attempted.
void Capture::StartCapturing() {
    ExportController& record = *ExportController::instance;
    try {
        const VideoFrameSize size = FrameSize(record.currentCanvasMode, record.videoResolution);
        if (size.width > 0) {
            videoWidth = size.width;
            videoHeight = size.height;
            renderTexture_ = stage::RenderTexture::Create(videoWidth, videoHeight,
                                                          stage::DepthBuffer::Depth16, "Recording");
            Projector& projector = *Projector::instance;
            // The projector has one texture slot per canvas shape. The matching slot must be
            // filled before ActiveCurrentSettedCanvas is called below.
            switch (record.currentCanvasMode) {
                case CanvasMode::P:
                    projector._myRenderTexture_Portrait = renderTexture_;
                    break;
                case CanvasMode::S:
                    projector._myRenderTexture_Square = renderTexture_;
                    break;
                case CanvasMode::L:
                    projector._myRenderTexture_Landscape = renderTexture_;
                    break;
            }
            projector.ActiveCurrentSettedCanvas();
        }
        // Assets nothing uses any more go before the recorder takes its memory; the random
        // plan's transitions are still to play.
        stage::AssetDatabase& assets = stage::AssetDatabase::Main();
        // Takes shared ownership of each planned transition that is already loaded, and must run
        // before UnloadUnused. Templates the asset database does not report as loaded are passed
        // over, so nothing new is read in here.
        plannedTransitions_.clear();
        if (TransitionManagerOptimized* player = TransitionManagerOptimized::instance.Get())
            for (const ExportController::RandomTransition& planned : player->lstOfRandomAnimation)
                if (const stage::Template* prefab = planned.second.Get())
                    if (assets.IsLoaded(prefab->contentPath()))
                        plannedTransitions_.push_back(
                            assets.Load<stage::Template>(prefab->contentPath()));
        assets.UnloadUnused();
        // The dialog polls this flag and starts its progress bar on its next frame, which keeps
        // the bar in step with the recording.
        if (DialogManager* dialog = DialogManager::instance.Get())
            dialog->shouldExecuteSlider = true;
        // Set before the recorder exists, so if creating it fails, StopCapturing still reaches
        // FinishRecording, which reports the failure and returns to the editor.
        capturing_ = true;
        stage::Log::Info("Started Recoding...");
    } catch (const std::exception& e) {
        Print(std::string("Found an error on StartCapturing()") + e.what());
    }
    try {
        // Both inputs below share this one clock, which puts picture and sound on the same
        // timeline.
        recordingClock = std::make_unique<stage::RecordingClock>();
        stage::RecorderSettings settings;
        settings.width = videoWidth;
        settings.height = videoHeight;
        settings.frameRate = AppConstant::TARGETFPS;
        settings.sampleRate = stage::AudioSettings::outputSampleRate();
        settings.channelCount =
            stage::AudioSettings::ChannelCount(stage::AudioSettings::speakerMode());
        settings.videoBitRate = kVideoBitRate;
        settings.keyFrameInterval = kKeyFrameSeconds;
        // Writing into the target's own folder lets the finished file be renamed onto it: a
        // request for /out/show.mp4 records in /out.
        if (!requestedVideoPath->empty())
            settings.outputFolder = fs::path(*requestedVideoPath).parent_path().string();
        // Runs after all the defaults are filled in, so the hook can override any of them, and
        // before the recorder is built from them.
        if (adjustRecorderSettings) adjustRecorderSettings(settings);
        videoRecorder = std::make_unique<stage::Mp4Recorder>(settings);
        cameraInput =
            std::make_unique<stage::RecorderCameraInput>(*videoRecorder, *recordingClock, *cam);
        audioInput = std::make_unique<stage::RecorderAudioInput>(*videoRecorder, *recordingClock,
                                                                 *recordableAudio);
    } catch (const std::exception& e) {
        // Kept because the failure surfaces later: FinishRecording adds this text to its message
        // when it finds no recorder.
        creationError_ = e.what();
        Print(std::string("Found an error First Catch Block... on StartCapturing() : ") + e.what());
    }
}

void Capture::StopCapturing() {
    Print("Stopped Recoding...");
    // FinishRecording clears `capturing_`, so a repeated stop, or one without a start, ends here
    // and does not finish the file twice.
    if (!capturing_) {
        Print("Called StopCapturing, However This method is already executed.! ");
        return;
    }
    StartTask(FinishRecording());
}

// A requested path wins over the host's folder. On Android the result is also stored in
// `videopath`, which GoToShareScreen later passes to the player screen; on other platforms that
// field is left alone here.
std::string Capture::GetVideoSavePath() {
    if (!requestedVideoPath->empty()) {
        if (stage::Application::isAndroid()) videopath = *requestedVideoPath;
        return *requestedVideoPath;
    }
    if (stage::Application::isAndroid()) {
        if (videoDir.empty())
            throw std::runtime_error("the host named no video folder (getDirectoryDCIM)");
        videopath = (fs::path(videoDir) / VideoFileName()).string();
        return videopath;
    }
    return (stage::Application::dataPath().parent_path() / VideoFileName()).string();
}

// Stops the inputs, settles the destination, waits for the recorder to finish, then moves the file
// and notifies the host. Errors up to the end of writing go to FailExport; a failed move still
// counts as an export, with the file kept under another name.
stage::Task Capture::FinishRecording() {
    std::string finalPath;
    std::string written;
    std::string failed;
    try {
        if (recordableAudio) recordableAudio->Stop();
        capturing_ = false;
        if (audioInput) audioInput->Dispose();
        if (cameraInput) cameraInput->Dispose();
        if (!videoRecorder)
            throw std::runtime_error("there is no recording to finish" +
                                     (creationError_.empty() ? "" : ": " + creationError_));
        // The destination is settled before the file is finished, so a missing folder abandons the
        // recording at once.
        finalPath = GetVideoSavePath();
    } catch (const std::exception& e) {
        failed = e.what();
    }
    if (!failed.empty()) {
        // The partial recording is of no use without a place to put it.
        if (videoRecorder) videoRecorder->Abandon();
        FailExport(failed);
        co_return;
    }
    stage::AsyncResult<std::string> finish = videoRecorder->FinishWriting();
    // The coroutine is suspended here while the recorder's thread completes the file, so frames
    // keep running in the meantime.
    co_await finish;
    if (finish.failed()) {
        FailExport(finish.error());
        co_return;
    }
    try {
        written = finish.result();
        Print("File moving is in process Final path is : " + finalPath);
        try {
            MoveVideoFile(written, finalPath);
        } catch (const std::exception& e) {
            // The host hears of the file where it really is, never of a path without one; it
            // leaves the recorder's temporary name, which a later sweep would take.
            Print(std::string("Found an error on StopCapturing() :- ") + e.what());
            moveFailure = e.what();
            finalPath = KeepVideoFile(written, VideoFileName()).string();
            videopath = finalPath;
        }
        // From here OnDestroy leaves the recorder's file alone, so this must follow the move or
        // the keep.
        delivered_ = true;
        if (recordableAudio) recordableAudio->SetMute(true);
        Print("Recording is stopped.! Video path is : " + finalPath);
        // The shared record is reset only on this path. FailExport does not reset it, so the
        // user's choices are still there after a failed export.
        ExportController::instance->DoCleanUp();
        PackageManager::instance->CallStaticAndroidMethod("videoComplete", finalPath);
        if (!stage::Application::isAndroid())
            GoToShareScreen();
        else
            StartTask(AwaitHostAnswer());
    } catch (const std::exception& e) {
        Print(std::string("Found an error on : Stop Capturing") + e.what());
    }
}

void Capture::FailExport(const std::string& reason) {
    Print("Found an error on : Stop Capturing" + reason);
    failure = reason;
    if (stage::Application::isAndroid()) {
        try {
            stage::JavaInterop& java = stage::JavaInterop::Current();
            // A toast that fails is logged and swallowed, so the callback and the return to the
            // editor below still happen.
            java.ShowToast(java.CurrentActivity(), "The video could not be saved: " + reason, 1);
        } catch (const std::exception& e) {
            Print(std::string("Found an error on FailExport() ") + e.what());
        }
    }
    if (onExportFailed) onExportFailed(reason);
    // Set before the scene load so that a late ad or host callback reaching GoToShareScreen
    // returns without opening the player or loading the scene again.
    handedOver_ = true;
    stage::Engine::Current().scenes().LoadScene(AppConstant::PREVIEW);
}

void Capture::OnStopCapturing() {
    // The host's answer and the hand-over's own deadline may both arrive: one is enough.
    if (isAndroidCallbackReceived) {
        Print("OnStopCapturing has already been handled");
        return;
    }
    if (DialogManager* dialog = DialogManager::instance.Get()) {
        if (dialog->renderingDialog) dialog->renderingDialog->SetActive(false);
        if (dialog->loadingPanel) dialog->loadingPanel->SetActive(true);
    }
    // Must be set before the task starts, since ManageRateDialog loops until it is true; it also
    // makes the later of two answers a no-op.
    isAndroidCallbackReceived = true;
    StartTask(ManageRateDialog());
}

stage::Task Capture::AwaitHostAnswer() {
    // Real seconds pass even at time scale 0. If the host answers after 4 seconds, this wakes at
    // 10, sees the flag and ends quietly.
    co_await stage::WaitForSecondsRealtime{kHostAnswerTimeout};
    if (isAndroidCallbackReceived || handedOver_) co_return;
    // The video is complete and the host has its path; a host that stays silent must not
    // hold the render scene for good.
    // A warning, not the app's chatter: the terminal of a headless render shows it.
    stage::Log::Warning("No answer from the host to videoComplete: going on");
    OnStopCapturing();
}

stage::Task Capture::ManageRateDialog() {
    // Folds the gate's state into `isADResponseReceived`, which OnAdLoaded, OnAdFailedToLoad and
    // LoadAd can also set. A failed load counts as an answer, because the wait is for a reply and
    // not for an ad.
    auto answered = [this] {
        if (gate_.responded()) isADResponseReceived = true;
        return isADResponseReceived;
    };
    // An ad network that never answers holds the hand-over only so long.
    while (!(isAndroidCallbackReceived && (answered() || gate_.timedOut())))
        co_await stage::NextFrame{};
    if (DialogManager* dialog = DialogManager::instance.Get())
        if (dialog->loadingPanel) dialog->loadingPanel->SetActive(false);
    // The gate runs GoToShareScreen at once when no ad loaded, none showed or the network did
    // not answer; a shown ad runs it when closed.
    co_await gate_.Wait();
}

void Capture::GoToShareScreen() {
    // The gate, OnAdClosed and the desktop path can each lead here; the first call wins and the
    // rest return.
    if (handedOver_) return;
    handedOver_ = true;
    try {
        if (stage::Application::isAndroid()) {
            if (bannerAd == ADSPlatform::F) {
                if (FaceBookADHandler* facebook = FaceBookADHandler::instance.Get())
                    facebook->DestroyBanner();
            } else if (bannerAd == ADSPlatform::G) {
                if (GoogleADHandlers* google = GoogleADHandlers::instance.Get())
                    google->DestroyBanner();
            }
            // `videopath` holds the final path, or the kept file's path when the move failed, so
            // the player opens the file where it is.
            PackageManager::instance->CallAndroidMethodWithoutContextData("playerscreen",
                                                                          {videopath});
        }
    } catch (const std::exception& e) {
        Print(std::string("Found an error on GoToShareScreen() ") + e.what());
    }
    // Placed outside the try block so that an error from the ads or the host still brings the user
    // back to the editor.
    stage::Engine::Current().scenes().LoadScene(AppConstant::PREVIEW);
}

void Capture::OnAdFailedToLoad() {
    isADResponseReceived = true;
}
void Capture::OnAdLoaded() {
    isADResponseReceived = true;
}
void Capture::OnAdClosed() {
    GoToShareScreen();
}
