/*
 * Drives an export by polling: the constructor lays out a fixed list of steps, each with a
 * condition to wait for and an action to take, and AfterFrame tests the current one. Conditions
 * look up the editor, record and capture instances afresh each time, because a scene change can
 * remove them. An action taps, notes a time, names a screenshot for ScreenshotWanted to hand over
 * before the next frame, or quits the engine. The steps hold this object's address, so it must not
 * be moved or copied while in use.
 */
#include "player/export_walkthrough.h"

#include <cmath>
#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_script.h"
#include "src/editor/ui_manager.h"
#include "src/export/capture.h"
#include "src/export/dialog_manager.h"
#include "src/export/export_controller.h"
#include "src/shared/app_constant.h"
#include "src/slideshow/transition_manager_optimized.h"

namespace pulsereel {

namespace {

// Scripted taps take a pointer of their own, clear of the mouse's and the touch screen's.
constexpr int kPointer = 90;

bool SceneIs(stage::Engine& engine, const char* name) {
    return engine.scenes().activeScene().name() == name;
}

// Null counts as not shown, so a panel that is gone does not hold up EditorPlaying.
bool Shown(const stage::GameObject* object) {
    return object && object->activeInHierarchy();
}

// The editor shows its preview: photos in, overlays gone, the slideshow running.
bool EditorPlaying(stage::Engine& engine) {
    if (!SceneIs(engine, AppConstant::PREVIEW)) return false;
    UIManager* editor = UIManager::instance.Get();
    ExportController* record = ExportController::instance.Get();
    TransitionManagerOptimized* player = TransitionManagerOptimized::instance.Get();
    if (!editor || !editor->isStarted() || !record || !player) return false;
    // With three paths and only two sprites the preview is not complete, so the counts must match
    // and not be zero. The time scale must be exactly 1, which leaves out a paused or slowed
    // slideshow.
    const std::size_t photos = record->selectedImagesSprites.size();
    return photos > 0 && photos == record->imagesPath.size() &&
           !Shown(editor->loadingPanel.Get()) && !Shown(editor->previewLoadingPanel.Get()) &&
           !Shown(editor->firstTimeWaitPanel.Get()) && player->lastInstiantedObj &&
           stage::Time::timeScale() == 1;
}

// The centre of an object on the screen, or none while it is not shown.
std::optional<stage::Vector2> CentreOf(stage::GameObject* object) {
    if (!Shown(object)) return std::nullopt;
    try {
        // A failed lookup counts as not shown, so the step keeps waiting until its patience runs
        // out, instead of the exception ending the walk at once.
        return stage::InputScript::ScreenPointOf(*object);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

stage::GameObject* ExportButton() {
    UIManager* editor = UIManager::instance.Get();
    stage::GameObject* header = editor ? editor->header.Get() : nullptr;
    return header ? header->Find("Export") : nullptr;
}

PopUpDetails* ResolutionDialog() {
    UIManager* editor = UIManager::instance.Get();
    return editor ? editor->resolutionDialog.Get() : nullptr;
}

// The dialog has come in: shown, and its card at full opacity.
bool DialogOpen() {
    PopUpDetails* dialog = ResolutionDialog();
    if (!dialog || !dialog->isActive) return false;
    stage::CanvasGroup* fade = dialog->mainDialog.Get();
    // A card without a CanvasGroup has no fade to wait for. At an alpha of 0.6 the dialog does not
    // count as open yet.
    return !fade || fade->alpha() >= 1;
}

stage::GameObject* DialogExportButton() {
    PopUpDetails* dialog = ResolutionDialog();
    return dialog ? dialog->gameObject().Find("Dialog/Card/Export") : nullptr;
}

}  // namespace

ExportWalkthrough::ExportWalkthrough(stage::Engine& engine, ExportWalkthroughOptions options)
    : engine_(engine), options_(std::move(options)) {
    std::filesystem::create_directories(options_.screenshots);
    auto shot = [this](const char* name) {
        return [this, name] { screenshot_ = (options_.screenshots / name).string(); };
    };
    const double settle = options_.settleSeconds;
    // The steps run strictly in this order, at most one a frame. The last is ready at once but
    // still runs a frame after the one before it, which lets the fourth screenshot be drawn before
    // Quit.
    steps_ = {
        {"the editor to play the preview", [this] { return EditorPlaying(engine_); },
         shot("1-editor.png")},
        {"the header's Export button", [] { return CentreOf(ExportButton()).has_value(); },
         [this] { Tap(CentreOf(ExportButton())); }},
        {"the resolution dialog", [] { return DialogOpen(); },
         [this] { Tap(CentreOf(&UIManager::instance->sdToggle->gameObject())); }},
        {"SD to be chosen",
         [] { return UIManager::instance && UIManager::instance->sdToggle->isOn(); },
         shot("2-resolution.png")},
        {"the dialog's Export button", [] { return CentreOf(DialogExportButton()).has_value(); },
         [this] {
             videoSeconds_ = ExportController::instance->slideCompleteDuration;
             Tap(CentreOf(DialogExportButton()));
         }},
        {"the render scene to record",
         [this] {
             Capture* capture = Capture::instance.Get();
             return SceneIs(engine_, AppConstant::RENDERING) && capture && capture->isCapturing();
         },
         [this] { recordingStartedAt_ = stage::Time::unscaledTime(); }},
        {"the progress dialog past half way",
         [] {
             DialogManager* dialog = DialogManager::instance.Get();
             return dialog && dialog->prInZero >= 0.5f && Shown(dialog->renderingDialog.Get());
         },
         shot("3-rendering.png")},
        {"the recording to end",
         [this] {
             // A Capture that is gone also counts as the end, since its scene may have been left
             // between two checks.
             Capture* capture = Capture::instance.Get();
             return !capture || !capture->isCapturing();
         },
         [this] { recordingEndedAt_ = stage::Time::unscaledTime(); }},
        {"the host to get the video",
         [this] {
             const std::string video =
                 options_.finishedVideo ? options_.finishedVideo() : std::string();
             // The video is looked at before the scene, so a path that arrives in the same frame
             // as the editor's return still passes.
             if (!video.empty()) {
                 if (!std::filesystem::is_regular_file(video))
                     throw std::runtime_error("export walkthrough: the host was told of " + video +
                                              ", which is not there");
                 return true;
             }
             if (SceneIs(engine_, AppConstant::PREVIEW))
                 throw std::runtime_error(
                     "export walkthrough: the editor came back without a video (see the log)");
             return false;
         },
         [] {}},
        {"the editor to play the preview again", [this] { return EditorPlaying(engine_); },
         shot("4-editor-again.png")},
        {"the last screenshot", [] { return true; }, [this] { engine_.Quit(); }},
    };
    // Only the editor's screenshots wait for the preview to have played a while.
    for (Step* step : {&steps_.front(), &steps_[steps_.size() - 2]}) {
        // The wrapper keeps its own copy of the old condition, because calling step->ready from
        // inside would call the wrapper again. With a settle time of 1.5 s, a preview ready at
        // 10.0 passes at 11.5; if it drops out at 11.0 and is ready again at 11.2, it passes at
        // 12.7.
        step->ready = [this, settle, ready = step->ready] {
            if (!ready()) {
                readySince_ = -1;
                return false;
            }
            if (readySince_ < 0) readySince_ = stage::Time::unscaledTime();
            return stage::Time::unscaledTime() - readySince_ >= settle;
        };
    }
    stepStartedAt_ = stage::Time::unscaledTime();
}

std::string ExportWalkthrough::ScreenshotWanted() {
    std::string wanted;
    // Swapping empties the request, so each path is handed out once.
    wanted.swap(screenshot_);
    return wanted;
}

void ExportWalkthrough::Tap(const std::optional<stage::Vector2>& at) {
    if (!at) throw std::runtime_error("export walkthrough: the object to tap went away");
    stage::EventSystem::Current().PointerDown(kPointer, *at);
    // Kept so that the release lands on the pressed point even if the object has moved by then.
    pressed_ = at;
}

void ExportWalkthrough::AfterFrame() {
    // Counted before the steps run: a start noted after frame 100 and an end noted after frame 400
    // give 300 frames, 101 to 400.
    if (recordingStartedAt_ > 0 && recordingEndedAt_ == 0) ++recordingFrames_;
    // A tap lifts in the frame after its press.
    if (pressed_) {
        stage::EventSystem::Current().PointerUp(kPointer, *pressed_);
        pressed_.reset();
        return;
    }
    if (finished()) return;
    Step& step = steps_[step_];
    const double now = stage::Time::unscaledTime();
    // Readiness is tested before patience, so a stage found ready only after the limit has passed
    // is still accepted.
    if (!step.ready()) {
        if (now - stepStartedAt_ > options_.patienceSeconds)
            throw std::runtime_error("export walkthrough: waited " +
                                     std::to_string(std::lround(now - stepStartedAt_)) + " s for " +
                                     step.waitsFor);
        return;
    }
    stage::Log::Info("export walkthrough: " + step.waitsFor);
    step.then();
    ++step_;
    stepStartedAt_ = now;
    readySince_ = -1;
}

}  // namespace pulsereel
