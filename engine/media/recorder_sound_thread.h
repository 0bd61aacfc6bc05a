// stage — the recorder's sound encoder, on a thread of its own.
//
// The recorder's encoder thread places each block of sound on the recording's timeline and
// hands the samples it keeps over here, so that AAC runs beside libx264 instead of between
// its frames: a recording's sound costs the picture no time. Blocks are encoded in the order
// they were pushed, each following the previous without a gap.
//
// Push waits while the queue holds its byte budget (the sound never drops). A failure of the
// encode function is reported once through the failure callback; what comes after it is
// dropped, so a producer never waits on a stopped encoder. Finish waits until every block
// pushed before it is encoded, and stops the thread; destroying the object does the same
// after dropping what is still queued. Push and Finish are called from one thread (the
// recorder's encoder thread); the functions run on this object's thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/time_tally.h"
#include "engine/media/bounded_queue.h"
#include "engine/media/recorder_error.h"

namespace stage {

class RecorderSoundThread {
  public:
    using Encode = std::function<void(std::span<const float> interleaved)>;
    using Failed = std::function<void(RecorderStopReason reason, const std::string& text)>;

    // `encoding` and `cpu` add up the thread's encoding wall time and its CPU time.
    RecorderSoundThread(Encode encode, Failed failed, TimeTally& encoding, TimeTally& cpu);
    ~RecorderSoundThread();
    RecorderSoundThread(const RecorderSoundThread&) = delete;
    RecorderSoundThread& operator=(const RecorderSoundThread&) = delete;

    void Push(std::vector<float> interleaved);
    // True when every block pushed was encoded.
    bool Finish();

  private:
    void Run();

    Encode encode_;
    Failed failed_;
    TimeTally& encoding_;
    TimeTally& cpu_;
    BoundedQueue<std::vector<float>> queue_;
    bool ok_ = true;  // the thread's own until it is joined
    std::atomic<bool> dropping_{false};
    std::thread thread_;
};

}  // namespace stage
