// pulsereel — runs one content scene, in the window or headless.
//
//   SceneRunOptions options;
//   options.scene = "ui_demo";
//   options.headless = true, options.frames = 60, options.screenshot = "shot.png";
//   return RunScene(options);   // the process exit code
//
// Headless, the engine runs on the fixed 1/30 s clock with an offscreen screen of the
// requested size, so every run draws the same pictures. In the window it runs on the real
// clock until the window closes (or for `frames` frames). Scripted taps press on an object
// (by name, at the centre of its rect) or at a pixel (from the top-left corner, as the
// screenshot shows it) in the given frame and release in the next one; they go through the
// same input path as the mouse. Scripted host messages reach a scene object's operation by
// name in the given frame, as the host app's messages do. After the last frame the screen can be
// saved as PNG, and after any frame a caller asks for (`screenshotFor`).
//
// Sound: the window plays through the audio device (silently, where there is none); a headless
// run mixes offline, frame by frame, when `offlineSound` is set, and has no sound otherwise.
// Main thread; one run per process at a time.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/vector.h"

namespace stage {
class ContentSceneLoader;
class Engine;
}  // namespace stage

namespace pulsereel {

struct TapSpec {
    std::string objectName;  // empty: at `pixel`
    stage::Vector2 pixel;    // from the top-left corner of the screen
    int frame = 1;           // pressed before this frame runs, released before the next
};
// "PlayButton@30" or "270,480@30"; throws std::invalid_argument with what is wrong.
TapSpec ParseTap(const std::string& text);
struct HostMessageSpec {
    std::string objectName;
    std::string operation;
    bool hasText = false;
    std::string text;
    int frame = 1;  // sent before this frame runs (it arrives in the frame's inbox)
};
// "CutToBeat.SetCutToBeat=true@90" or "AudioManager.PlayAudio@10"; throws
// std::invalid_argument with what is wrong.
HostMessageSpec ParseHostMessage(const std::string& text);
// "540x960"; throws std::invalid_argument.
void ParseSize(const std::string& text, int& width, int& height);

struct SceneRunOptions {
    std::string scene;
    bool headless = false;
    int frames = 0;  // 0: until the window closes (headless runs need a count)
    std::string screenshot;
    int width = 540;
    int height = 960;
    std::vector<TapSpec> taps;
    std::vector<HostMessageSpec> hostMessages;
    std::string content;  // the --content folder; empty: see content_folder.h
    std::string title = "Pulsereel";
    // Headless only: mix the sound offline (the recorder's audio input needs a mix to tap).
    bool offlineSound = false;
    // Runs once the engine and the renderer exist, before the scene loads (the app installs
    // its host simulator here).
    std::function<void(stage::Engine&)> prepare;
    // Runs on every way out once `prepare` has run, while the engine still exists (what
    // `prepare` hooked into the engine is taken out here).
    std::function<void()> teardown;
    // Runs after each frame with the frame's number (from 1), before the screenshot; an
    // exception ends the run with its message.
    std::function<void(int frame)> afterFrame;
    // Asked before each frame runs: a path it gives gets that frame's screen as PNG.
    std::function<std::string(int frame)> screenshotFor;
};

int RunScene(const SceneRunOptions& options);

// Replaces whatever scene the engine started with by the scene `name`, built now (throws the
// loader's ContentError when it cannot be built).
void LoadFirstScene(stage::Engine& engine, stage::ContentSceneLoader& loader,
                    const std::string& name);

}  // namespace pulsereel
