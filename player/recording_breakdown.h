// pulsereel — where the recording phase of `pulsereel render` spends its time.
//
// Readings of the engine's frame timers (per phase and per handler), the recorder's
// RecordingTimes and the CPU clocks, taken when the recording starts and when it stops, give
// the main thread's split (drawing, frame logic, read-back, sound mixing, waiting on a full
// queue to the encoder) and its CPU time; the encoder thread's split (conversion, picture
// encoding, finishing, busy wall and CPU time, idle) and the sound thread's (encoding, CPU
// time) cover the recorder's whole life, read when the summary is written; the process's CPU time
// (x264's own threads and the rasteriser's are the rest of it) over the recording and over the
// finishing. Main thread.
#pragma once

#include <chrono>
#include <memory>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/media/recording_times.h"

namespace pulsereel {

class RecordingBreakdown {
  public:
    void Start(const stage::Engine& engine);
    // Each frame of the recording: keeps the recorder's figures once it has made them.
    void Watch(const std::shared_ptr<stage::RecordingTimes>& times);
    void Stop(const stage::Engine& engine);
    // Seconds, by thread and kind; empty before Stop.
    nlohmann::json ToJson() const;

  private:
    struct Reading {
        std::chrono::steady_clock::time_point wall;
        std::chrono::nanoseconds mainCpu{}, processCpu{};
        double drawing = 0, capture = 0, audioMix = 0, frames = 0;
        double readback = 0, frameWait = 0, soundWait = 0;
    };
    Reading Read(const stage::Engine& engine) const;

    std::shared_ptr<stage::RecordingTimes> times_;
    Reading start_, stop_;
    bool started_ = false, stopped_ = false;
};

}  // namespace pulsereel
