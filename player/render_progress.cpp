/*
 * Turns a count of finished frames into console progress, as a redrawn bar or as plain lines.
 * Update clamps the count, derives rate and time left from the clock reading taken at
 * construction, and remembers what it last printed so that repeated calls stay quiet. Finish goes
 * through Update once more before it ends the bar's line.
 */
#include "player/render_progress.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace pulsereel {

// A total below 1 becomes 1, which keeps the division in Update away from zero.
RenderProgress::RenderProgress(std::int64_t totalFrames, bool terminal)
    : total_(std::max<std::int64_t>(totalFrames, 1)), terminal_(terminal) {}

void RenderProgress::Update(std::int64_t frames) {
    frames = std::clamp<std::int64_t>(frames, 0, total_);
    const double fraction = static_cast<double>(frames) / static_cast<double>(total_);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double fps = seconds > 0 ? static_cast<double>(frames) / seconds : 0;
    if (terminal_) {
        if (frames == lastDrawn_) return;
        lastDrawn_ = frames;
        constexpr int kWidth = 30;
        const int filled = static_cast<int>(fraction * kWidth);
        std::string bar(static_cast<std::size_t>(filled), '#');
        bar.append(static_cast<std::size_t>(kWidth - filled), '-');
        const double left = fps > 0 ? static_cast<double>(total_ - frames) / fps : 0;
        std::fprintf(stderr, "\r[%s] %3d%%  %lld/%lld frames  %5.1f fps  %4.1f s left ",
                     bar.c_str(), static_cast<int>(fraction * 100), static_cast<long long>(frames),
                     static_cast<long long>(total_), fps, left);
        std::fflush(stderr);
        return;
    }
    // Truncated, not rounded: 59 of 200 frames is 0.295, so the tenth is 2 and the line says 20%.
    const int tenth = static_cast<int>(fraction * 10);
    if (tenth == lastTenth_) return;
    lastTenth_ = tenth;
    std::fprintf(stderr, "pulsereel: rendering %d%% (%lld/%lld frames, %.1f fps)\n", tenth * 10,
                 static_cast<long long>(frames), static_cast<long long>(total_), fps);
}

void RenderProgress::Finish(std::int64_t frames) {
    Update(frames);
    if (terminal_) std::fprintf(stderr, "\n");
}

}  // namespace pulsereel
