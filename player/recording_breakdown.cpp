#include "player/recording_breakdown.h"

namespace pulsereel {
namespace {

double Seconds(std::chrono::nanoseconds duration) {
    return std::chrono::duration<double>(duration).count();
}

}  // namespace

RecordingBreakdown::Reading RecordingBreakdown::Read(const stage::Engine& engine) const {
    Reading r;
    r.wall = std::chrono::steady_clock::now();
    r.mainCpu = stage::ThreadCpuTime();
    r.processCpu = stage::ProcessCpuTime();
    // The render phase is the drawing; the capture phase the camera input's read-back and
    // frame commits and the mixer's sound (with the sound tap's commits); every other phase is
    // the frame's logic (scripts, tasks, tweens, animators, particles, UI layout).
    r.drawing = engine.phaseSeconds(stage::FramePhase::Render);
    r.capture = engine.phaseSeconds(stage::FramePhase::Capture);
    r.audioMix = engine.handlerSeconds("audio mix");
    for (int p = 1; p <= stage::kFramePhaseCount; ++p)
        r.frames += engine.phaseSeconds(static_cast<stage::FramePhase>(p));
    if (times_) {
        r.readback = times_->readback.seconds();
        r.frameWait = times_->frameWait.seconds();
        r.soundWait = times_->soundWait.seconds();
    }
    return r;
}

void RecordingBreakdown::Start(const stage::Engine& engine) {
    start_ = Read(engine);
    started_ = true;
}

void RecordingBreakdown::Watch(const std::shared_ptr<stage::RecordingTimes>& times) {
    // The recorder is made in the recording's first frame: all its figures are of this phase.
    if (!times_ && times) times_ = times;
}

void RecordingBreakdown::Stop(const stage::Engine& engine) {
    if (!started_ || stopped_) return;
    stop_ = Read(engine);
    stopped_ = true;
}

nlohmann::json RecordingBreakdown::ToJson() const {
    if (!stopped_) return nlohmann::json::object();
    const Reading& a = start_;
    const Reading& b = stop_;
    const double wall = Seconds(b.wall - a.wall);
    const double drawing = b.drawing - a.drawing;
    const double readback = b.readback - a.readback;
    const double frameWait = b.frameWait - a.frameWait, soundWait = b.soundWait - a.soundWait;
    // The mixer's handler holds the sound tap's commits, and so their waits.
    const double sound = (b.audioMix - a.audioMix) - soundWait;
    const double frames = b.frames - a.frames;
    const double logic = frames - drawing - (b.capture - a.capture);
    nlohmann::json main = {{"wall", wall},
                           {"cpu", Seconds(b.mainCpu - a.mainCpu)},
                           {"drawing", drawing},
                           {"logic", std::max(0.0, logic)},
                           {"readback", readback},
                           {"sound", sound},
                           {"waiting", frameWait + soundWait},
                           {"outsideFrames", std::max(0.0, wall - frames)}};
    nlohmann::json encoder = nlohmann::json::object(), soundThread = nlohmann::json::object();
    if (times_) {
        const stage::RecordingTimes& t = *times_;
        encoder = {{"busy", t.busy.seconds()},           {"cpu", t.busyCpu.seconds()},
                   {"idle", t.idle.seconds()},           {"conversion", t.conversion.seconds()},
                   {"video", t.videoEncoding.seconds()}, {"finishing", t.finishing.seconds()}};
        soundThread = {{"encoding", t.soundEncoding.seconds()}, {"cpu", t.soundCpu.seconds()}};
    }
    const auto processNow = stage::ProcessCpuTime();
    nlohmann::json process = {{"cpuRecording", Seconds(b.processCpu - a.processCpu)},
                              {"cpuFinishing", Seconds(processNow - b.processCpu)}};
    return {{"main", main}, {"encoder", encoder}, {"sound", soundThread}, {"process", process}};
}

}  // namespace pulsereel
