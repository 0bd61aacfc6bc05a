// stage — the recorder's real-time clock: unscaled engine time since the clock started.
//
// It counts the engine's unscaled time, not the wall clock: with the window's real clock it
// is real time, and with the fixed clock of an offline export it advances exactly one frame
// per frame however fast the machine renders, so the export is frame-exact. The time scale
// does not affect it. Main thread (it reads the engine's frame time).
#pragma once

namespace stage {

class RecordingClock {
  public:
    // Starts now (at the engine's current unscaled time).
    RecordingClock();

    // Seconds since the start.
    double Timestamp() const;
    void Restart();

  private:
    double start_ = 0;
};

}  // namespace stage
