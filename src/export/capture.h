// Capture — the recorder of the render scene: the composition with its music, as an MP4 file
// at the chosen resolution, handed to the host app's video folder.
//
// The slideshow player starts it (onRenderStart) and stops it (onRenderEnd), so a recording
// lasts exactly the show. The recorder writes into its own folder, or beside a requested path;
// the file enters the video folder only whole (VideoFileMove), and the host is told about a
// file only where a finished one is. A video that cannot be moved is kept under a name of its
// own where it was written, and the host is told that path. Then the flow waits, each for a
// bounded time, for the host's answer (OnStopCapturing) and the interstitial, opens the host's
// player screen and goes back to the editor. An export that cannot produce a file tells the
// user, says why in `failure`, and goes back to the editor without "videoComplete".
//
// The last Capture made is `instance`. The recording's render texture and recorder objects
// belong to the component and go with the scene. Main thread; the file is finished by the
// recorder's own thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/content/template.h"
#include "engine/core/per_instance.h"
#include "engine/core/stage.h"
#include "engine/media/mp4_recorder.h"
#include "engine/media/recorder_audio_input.h"
#include "engine/media/recorder_camera_input.h"
#include "engine/media/recording_clock.h"
#include "engine/render/camera.h"
#include "engine/render/render_texture.h"
#include "src/ads/ad_gate.h"
#include "src/shared/shared_types.h"

struct VideoFrameSize {
    int width = 0;
    int height = 0;
};

class Capture : public stage::Component {
    STAGE_COMPONENT(Capture, stage::Component)

  public:
    static inline stage::PerEngineRef<Capture> instance;
    // Told once when an export ends without a video, with the reason (the desktop render
    // command reports it; on a device the user sees the toast).
    static inline stage::PerEngine<std::function<void(const std::string& reason)>> onExportFailed;
    // Where a desktop host wants the video (the render command's -o); empty: the video folder,
    // under VideoFileName(). The recording is then made beside it and renamed onto it.
    static inline stage::PerEngine<std::string> requestedVideoPath;
    // Changes the settings of the next recordings before the recorder is made (the desktop
    // render command records a segment's picture only, tagged for the join); empty: none.
    static inline stage::PerEngine<std::function<void(stage::RecorderSettings&)>>
        adjustRecorderSettings;

    // Bit rate and key-frame interval of every recording.
    static constexpr int kVideoBitRate = 5'909'760;
    static constexpr double kKeyFrameSeconds = 3;
    // How long the hand-over waits for the host's OnStopCapturing after "videoComplete"
    // before it goes on as if the answer had come (real seconds).
    static constexpr double kHostAnswerTimeout = 10;

    ADSPlatform interAd = ADSPlatform::N;
    ADSPlatform bannerAd = ADSPlatform::N;
    stage::Ref<stage::AudioSource> recordableAudio;
    stage::Ref<stage::Camera> cam;
    stage::PerInstance<std::unique_ptr<stage::Mp4Recorder>> videoRecorder;
    stage::PerInstance<std::unique_ptr<stage::RecordingClock>> recordingClock;
    stage::PerInstance<std::unique_ptr<stage::RecorderCameraInput>> cameraInput;
    stage::PerInstance<std::unique_ptr<stage::RecorderAudioInput>> audioInput;
    int videoWidth = 0;
    int videoHeight = 0;
    std::string videopath;
    std::string videoDir;
    bool isADResponseReceived = false;
    bool isAndroidCallbackReceived = false;
    // Why the export produced no video; empty while all is well.
    std::string failure;
    // Why the video stayed where the recorder wrote it (videopath says where); empty when it
    // was moved.
    std::string moveFailure;

    bool isCapturing() const { return capturing_; }

    // The frame size of a canvas shape at a resolution; {0, 0} for a value outside the enums.
    static VideoFrameSize FrameSize(CanvasMode mode, VideoResolution resolution);
    // "<product name>_<local time in ticks>.mp4".
    static std::string VideoFileName();

    void LoadAd();
    void StartCapturing();
    void StopCapturing();
    // The final path of the video; throws std::runtime_error on a device without a video
    // folder from the host.
    std::string GetVideoSavePath();
    void OnStopCapturing();
    void GoToShareScreen();
    void OnAdFailedToLoad();
    void OnAdLoaded();
    void OnAdClosed();

  protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    stage::Task FinishRecording();
    stage::Task ManageRateDialog();
    stage::Task AwaitHostAnswer();
    void FailExport(const std::string& reason);

    stage::PerInstance<bool> capturing_;
    // The finished file was taken from the recorder (moved or kept).
    stage::PerInstance<bool> delivered_;
    stage::PerInstance<bool> handedOver_;
    std::string creationError_;
    stage::PerInstance<std::shared_ptr<stage::RenderTexture>> renderTexture_;
    // The random plan's transitions, held for the recording: the show's queue names them only
    // weakly, and the unload before recording would otherwise free the ones still to play.
    stage::PerInstance<std::vector<std::shared_ptr<stage::Template>>> plannedTransitions_;
    stage::PerInstance<AdGate> gate_;
};
