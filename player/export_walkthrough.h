// pulsereel — a scripted walk through one export, tapped as a person would in the window:
// it waits for the editor to show the preview, taps the header's Export, SD and the dialog's
// Export, watches the render scene's progress dialog, and waits for the editor to come back.
//
//   ExportWalkthrough walk(engine, {"/tmp/shots"});
//   options.screenshotFor = [&](int) { return walk.ScreenshotWanted(); };
//   options.afterFrame = [&](int frame) { walk.AfterFrame(); };   // quits the engine at the end
//
// Each stage is saved as a PNG of the screen into the folder: 1-editor.png (the preview
// playing), 2-resolution.png (the dialog with SD chosen), 3-rendering.png (the render scene
// with its progress dialog past half way) and 4-editor-again.png (the editor back, playing
// again). The host must have been told of a video that exists before the editor comes back.
// Waits count unscaled time, so the same walk runs in the window on the real clock and
// headless on the fixed one. A stage that does not come within `patienceSeconds` ends the walk
// with std::runtime_error naming what it waited for. Main thread.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/vector.h"

namespace stage {
class Engine;
}

namespace pulsereel {

struct ExportWalkthroughOptions {
    std::filesystem::path screenshots;
    double patienceSeconds = 120;
    // Seconds the editor plays before its screenshot, so the first slide has come in.
    double settleSeconds = 1.5;
    // The path of the video the host was told of ("videoComplete"), empty before. An export
    // that comes back to the editor without one ends the walk with an error.
    std::function<std::string()> finishedVideo;
};

class ExportWalkthrough {
  public:
    ExportWalkthrough(stage::Engine& engine, ExportWalkthroughOptions options);

    // Before a frame: the path its screen is to be saved to, or empty.
    std::string ScreenshotWanted();
    // After a frame: checks the stage it waits for and takes the next step.
    void AfterFrame();
    bool finished() const { return step_ == steps_.size(); }

    // Unscaled seconds from the first recorded frame to the end of the recording.
    double recordingSeconds() const { return recordingEndedAt_ - recordingStartedAt_; }
    // Frames the run drew while it recorded.
    int recordingFrames() const { return recordingFrames_; }
    // The video's length as the record had it when the export started.
    double videoSeconds() const { return videoSeconds_; }

  private:
    struct Step {
        std::string waitsFor;         // for the error when it does not come
        std::function<bool()> ready;  // the stage has come
        std::function<void()> then;   // the step taken once it has
    };
    void Tap(const std::optional<stage::Vector2>& at);

    stage::Engine& engine_;
    ExportWalkthroughOptions options_;
    std::vector<Step> steps_;
    std::size_t step_ = 0;
    double stepStartedAt_ = 0;
    double readySince_ = -1;
    std::string screenshot_;  // wanted for the next frame
    std::optional<stage::Vector2> pressed_;
    double recordingStartedAt_ = 0;
    double recordingEndedAt_ = 0;
    double videoSeconds_ = 0;
    int recordingFrames_ = 0;
};

}  // namespace pulsereel
