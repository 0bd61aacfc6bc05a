// pulsereel — how `pulsereel render` shows its progress.
//
// On a terminal one line redrawn in place: a bar, the percentage, frames done of all, the
// frames per second and the time left. Otherwise (a log, a pipe) a plain line at every tenth.
// Writes to stderr, so stdout carries only the --json summary.
#pragma once

#include <chrono>
#include <cstdint>

namespace pulsereel {

class RenderProgress {
  public:
    RenderProgress(std::int64_t totalFrames, bool terminal);
    void Update(std::int64_t frames);
    // Ends the bar's line.
    void Finish(std::int64_t frames);

  private:
    std::int64_t total_;
    bool terminal_;
    int lastTenth_ = -1;
    std::int64_t lastDrawn_ = -1;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace pulsereel
