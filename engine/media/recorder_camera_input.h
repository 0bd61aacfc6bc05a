// stage — the recorder's camera input: every frame one camera renders, fed to a recording.
//
// In the capture phase of each frame it converts the camera's target (its render texture,
// or the headless screen for a camera on the screen) to YUV 4:2:0 on the GPU (BT.709, the
// recording's size), or on a software rasteriser with few threads reads its RGBA rows for
// the recorder's encoder thread to convert (YuvReadback), and starts an asynchronous
// read-back; frames whose transfer has
// finished go to the recorder with the clock reading of the frame they were rendered in,
// so the read-back delay does not shift them in time. Nothing stalls the frame loop unless
// every read-back slot is still in flight. The read-back's time goes to the recorder's
// RecordingTimes.
// Dispose() (or destruction) collects the frames still in flight, commits them and stops
// the feed. Main thread, with a started RenderSystem.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/ref.h"
#include "engine/render/camera.h"
#include "engine/render/yuv_readback.h"

namespace stage {

class Mp4Recorder;
class RecordingClock;

class RecorderCameraInput {
  public:
    // `recorder` and `clock` must outlive the input (or its Dispose).
    RecorderCameraInput(Mp4Recorder& recorder, RecordingClock& clock, Camera& camera);
    ~RecorderCameraInput();
    RecorderCameraInput(const RecorderCameraInput&) = delete;
    RecorderCameraInput& operator=(const RecorderCameraInput&) = delete;

    void Dispose();
    bool disposed() const { return handler_ == 0; }

  private:
    void Capture();
    void Deliver(CollectMode mode);

    Mp4Recorder& recorder_;
    RecordingClock& clock_;
    Ref<Camera> camera_;
    std::unique_ptr<YuvReadback> readback_;
    std::deque<double> timestamps_;  // of the frames in flight, in submission order
    std::int64_t nextTag_ = 0;
    Engine::PhaseHandlerId handler_ = 0;
};

}  // namespace stage
