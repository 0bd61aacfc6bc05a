#include "engine/media/recorder_sound_thread.h"

#include <exception>
#include <utility>

namespace stage {
namespace {

// About ten seconds of 48 kHz stereo: the sound runs far behind the picture only when the
// machine has no CPU to spare, and then the encoder thread should wait rather than hoard.
constexpr std::size_t kQueueBytes = 4u << 20;

}  // namespace

RecorderSoundThread::RecorderSoundThread(Encode encode, Failed failed, TimeTally& encoding,
                                         TimeTally& cpu)
    : encode_(std::move(encode)),
      failed_(std::move(failed)),
      encoding_(encoding),
      cpu_(cpu),
      queue_(kQueueBytes) {
    thread_ = std::thread([this] { Run(); });
}

RecorderSoundThread::~RecorderSoundThread() {
    if (!thread_.joinable()) return;
    dropping_ = true;
    queue_.Close();
    thread_.join();
}

void RecorderSoundThread::Push(std::vector<float> interleaved) {
    if (interleaved.empty()) return;
    const std::size_t bytes = interleaved.size() * sizeof(float);
    queue_.Push(std::move(interleaved), bytes);
}

bool RecorderSoundThread::Finish() {
    if (thread_.joinable()) {
        queue_.Close();
        thread_.join();
    }
    return ok_;
}

void RecorderSoundThread::Run() {
    const std::chrono::nanoseconds cpuStart = ThreadCpuTime();
    std::vector<float> block;
    while (queue_.Pop(block)) {
        if (!ok_ || dropping_) continue;
        ScopedTally encoding(encoding_);
        try {
            encode_(block);
        } catch (const RecorderError& e) {
            ok_ = false;
            failed_(e.reason(), e.what());
        } catch (const std::exception& e) {
            ok_ = false;
            failed_(RecorderStopReason::EncoderFailed, e.what());
        }
    }
    cpu_.Add(ThreadCpuTime() - cpuStart);
}

}  // namespace stage
