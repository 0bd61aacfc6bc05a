/*
 * Feeds a camera's pictures to the recorder through an asynchronous read-back. The capture phase
 * handler submits the current picture, then commits whatever transfers have finished. The queued
 * timestamps stay in step with the read-back: one is pushed per submission and one popped per
 * collected frame. Disposal unhooks the handler before it drains both.
 */
#include "engine/media/recorder_camera_input.h"

#include "engine/core/log.h"
#include "engine/media/mp4_recorder.h"
#include "engine/media/recording_clock.h"
#include "engine/render/render_system.h"

namespace stage {

RecorderCameraInput::RecorderCameraInput(Mp4Recorder& recorder, RecordingClock& clock,
                                         Camera& camera)
    : recorder_(recorder), clock_(clock), camera_(&camera) {
    readback_ = std::make_unique<YuvReadback>(recorder.settings().width, recorder.settings().height,
                                              YuvMatrix::Bt709);
    handler_ = Engine::Current().AddPhaseHandler(FramePhase::Capture, "recorder camera input",
                                                 [this] { Capture(); });
}

RecorderCameraInput::~RecorderCameraInput() {
    Dispose();
}

void RecorderCameraInput::Dispose() {
    // The handler id doubles as the live flag, so the destructor's call after an explicit Dispose
    // does nothing.
    if (!handler_) return;
    Engine::Current().RemovePhaseHandler(handler_);
    handler_ = 0;
    // The frames already rendered belong to the recording.
    while (!timestamps_.empty()) Deliver(CollectMode::Wait);
    readback_.reset();
}

void RecorderCameraInput::Capture() {
    Camera* camera = camera_.Get();
    const RenderSystem* render = RenderSystem::Find();
    if (!camera || !camera->isActiveAndEnabled() || (render && render->drawingPaused())) {
        // Nothing new is submitted here, but transfers started in earlier frames are still
        // committed as they finish.
        Deliver(CollectMode::NoWait);
        return;
    }
    Texture* source = camera->targetTexture().Get();
    if (!source) {
        RenderSystem* render = RenderSystem::Find();
        if (render && render->screenTexture()) source = render->screenTexture().get();
    }
    if (!source) {
        Deliver(CollectMode::NoWait);
        return;
    }
    timestamps_.push_back(clock_.Timestamp());
    {
        ScopedTally reading(recorder_.times()->readback);
        readback_->Submit(*source, nextTag_++);
    }
    Deliver(CollectMode::NoWait);
}

void RecorderCameraInput::Deliver(CollectMode mode) {
    RecordingTimes& times = *recorder_.times();
    while (!timestamps_.empty()) {
        std::optional<YuvFrame> frame;
        {
            // The scope closes before CommitFrame, so time spent blocked in the recorder is not
            // counted as read-back.
            ScopedTally reading(times.readback);
            frame = readback_->Collect(mode);
        }
        if (!frame) return;
        const double timestamp = timestamps_.front();
        timestamps_.pop_front();
        recorder_.CommitFrame(std::move(*frame), timestamp);
        // A waiting call hands over one frame; Dispose repeats it until no timestamp is left.
        if (mode == CollectMode::Wait) return;
    }
}

}  // namespace stage
