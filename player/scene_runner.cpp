/*
 * Runs one content scene frame by frame, headless on a fixed clock or in a window on the real one,
 * and parses the texts that script such a run. RunScene makes its objects in order of need and
 * relies on their destruction in reverse, so that its guards still find the engine alive on every
 * return. A frame passes through pacing and window events, host messages, planned taps, the
 * engine, the afterFrame hook and the screenshot, in that order. Bad options or content give exit
 * code 2, later failures 1, a stop by a signal its own code. Frame numbers count from 1 in the
 * parsers and in the loop alike.
 */
#include "player/scene_runner.h"

#include <chrono>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

#include "engine/audio/audio_system.h"
#include "engine/content/asset_database.h"
#include "engine/content/content_scene_loader.h"
#include "engine/core/engine.h"
#include "engine/core/frame_pacer.h"
#include "engine/platform/application.h"
#include "engine/render/pixel_readback.h"
#include "engine/render/render_system.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_script.h"
#include "player/content_folder.h"
#include "player/decimal_number.h"
#include "player/stop_signals.h"
#include "player/window.h"

namespace pulsereel {
namespace {

// How a window idles while its show is paused and nobody touches it.
constexpr std::chrono::seconds kIdleAfter{1};
// Idle frames are 200 ms apart.
constexpr double kIdleFramesPerSecond = 5;

// `used` stays 0 unless the whole conversion worked, so refused text, trailing characters and a
// number too big for an int all end in the same error. Zero passes; callers that need at least 1
// check that themselves.
int ParseCount(const std::string& text, const std::string& what) {
    std::size_t used = 0;
    int value = 0;
    try {
        if (IsDecimalNumber(text, DecimalForm::Whole)) value = std::stoi(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != text.size() || value < 0)
        throw std::invalid_argument(what + " '" + text + "' is not a count");
    return value;
}

// `spec` is the whole tap text, used only for the message. The value is not held against any
// screen size here.
float ParseCoordinate(const std::string& text, const std::string& spec) {
    std::size_t used = 0;
    float value = 0;
    try {
        if (IsDecimalNumber(text, DecimalForm::Real)) value = std::stof(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != text.size())
        throw std::invalid_argument("tap '" + spec + "': '" + text + "' is not a number");
    return value;
}

}  // namespace

// The roots are built before any scene is touched, so a build that throws leaves the active scene
// as it was. `previous` has to be fetched before the switch, since activeScene() would name the
// new scene afterwards. The roots are handed over last, when the new scene is active and the old
// one has been unloaded.
void LoadFirstScene(stage::Engine& engine, stage::ContentSceneLoader& loader,
                    const std::string& name) {
    auto roots = loader.Build(name);
    stage::SceneManager& scenes = engine.scenes();
    stage::Scene& previous = scenes.activeScene();
    stage::Scene& scene = scenes.CreateScene(name);
    scenes.SetActiveScene(scene);
    scenes.UnloadScene(previous);
    for (auto& root : roots) scene.AdoptRoot(std::move(root));
}

// The last '@' splits off the frame, so a name may contain one: "a@b@12" taps "a@b" at frame 12. A
// comma in the target makes it a pixel: "10,20@5" gives (10, 20) and leaves objectName empty,
// which is how RunScene tells the two kinds apart. An object whose name has a comma therefore
// cannot be tapped by name.
TapSpec ParseTap(const std::string& text) {
    std::size_t at = text.rfind('@');
    if (at == std::string::npos || at == 0)
        throw std::invalid_argument("tap '" + text + "' needs the form NAME@FRAME or X,Y@FRAME");
    TapSpec tap;
    tap.frame = ParseCount(text.substr(at + 1), "tap '" + text + "': frame");
    if (tap.frame < 1) throw std::invalid_argument("tap '" + text + "': frames count from 1");
    std::string target = text.substr(0, at);
    std::size_t comma = target.find(',');
    if (comma == std::string::npos) {
        tap.objectName = target;
    } else {
        tap.pixel = {ParseCoordinate(target.substr(0, comma), text),
                     ParseCoordinate(target.substr(comma + 1), text)};
    }
    return tap;
}

// Cut from the outside in: the last '@', then the first '=', then the last '.' of what is left. So
// the text may hold all three signs: "Menu.Open=a.b=c@3" sends "a.b=c" to operation "Open" of
// "Menu" at frame 3.
HostMessageSpec ParseHostMessage(const std::string& text) {
    const std::string form =
        "host message '" + text + "' needs the form OBJECT.OPERATION[=TEXT]@FRAME";
    const std::size_t at = text.rfind('@');
    if (at == std::string::npos) throw std::invalid_argument(form);
    HostMessageSpec message;
    message.frame = ParseCount(text.substr(at + 1), "host message '" + text + "': frame");
    if (message.frame < 1)
        throw std::invalid_argument("host message '" + text + "': frames count from 1");
    std::string target = text.substr(0, at);
    if (const std::size_t equals = target.find('='); equals != std::string::npos) {
        // Kept apart from the text itself, because "Open=" sends an empty text while "Open" sends
        // none.
        message.hasText = true;
        message.text = target.substr(equals + 1);
        target.resize(equals);
    }
    // Looked for only after the text is cut off, or a dot in the text would be taken for the
    // separator. "A.B.Run" means operation "Run" of object "A.B".
    const std::size_t dot = target.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == target.size())
        throw std::invalid_argument(form);
    message.objectName = target.substr(0, dot);
    message.operation = target.substr(dot + 1);
    return message;
}

// The caller's width and height are written only after every check has passed, so a throw leaves
// them unchanged.
void ParseSize(const std::string& text, int& width, int& height) {
    std::size_t x = text.find('x');
    if (x == std::string::npos)
        throw std::invalid_argument("size '" + text + "' needs the form WIDTHxHEIGHT");
    int w = ParseCount(text.substr(0, x), "size width");
    int h = ParseCount(text.substr(x + 1), "size height");
    if (w < 1 || h < 1 || w > 8192 || h > 8192)
        throw std::invalid_argument("size '" + text + "' must be between 1x1 and 8192x8192");
    width = w;
    height = h;
}

int RunScene(const SceneRunOptions& options) {
    // Zero or fewer frames means no limit, and a headless run has no window whose closing could
    // end it.
    if (options.headless && options.frames <= 0) {
        std::fprintf(stderr, "pulsereel: a headless run needs --frames N\n");
        return 2;
    }
    // The frame for this picture is found by comparing with the frame count; without a count it
    // would never come.
    if (!options.screenshot.empty() && options.frames <= 0) {
        std::fprintf(stderr,
                     "pulsereel: --screenshot needs --frames N (the frame it is taken after)\n");
        return 2;
    }
    // The fixed clock steps 1/30 s a frame, so 90 headless frames cover 3 s of engine time however
    // long they take to draw.
    std::unique_ptr<stage::Clock> clock;
    if (options.headless)
        clock = std::make_unique<stage::FixedClock>(1.0 / 30.0);
    else
        clock = std::make_unique<stage::RealClock>();
    // Made before the engine and the window, so that the window's library keeps its hands off
    // these signals and the objects go as usual on a stop (an export under way deletes its
    // recording).
    StopSignals stopSignals;
    stage::Engine engine(std::move(clock));
    // Made after the engine and gone before it, as the audio system must be.
    std::optional<stage::AudioSystem> sound;
    // A headless run without offlineSound gets no audio system at all.
    if (!options.headless)
        sound.emplace(engine, stage::AudioSystemOptions{stage::AudioOutputKind::Device});
    else if (options.offlineSound)
        sound.emplace(engine, stage::AudioSystemOptions{stage::AudioOutputKind::Offline});
    std::filesystem::path folder;
    try {
        folder = UseContentFolder(options.content, engine);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pulsereel: %s\n", e.what());
        return 2;
    }
    stage::ContentSceneLoader loader(engine.Service<stage::AssetDatabase>());
    // Asked before the renderer starts, so an unknown scene name ends the run without opening a
    // window.
    if (!loader.HasScene(options.scene)) {
        std::fprintf(stderr, "pulsereel: there is no scene '%s' in %s\n", options.scene.c_str(),
                     (folder / "scenes").c_str());
        return 2;
    }
    // The loader is declared after the engine; the engine forgets it before it goes.
    struct ForgetLoader {
        stage::Engine& engine;
        ~ForgetLoader() { engine.scenes().SetLoader(nullptr); }
    } forgetLoader{engine};
    engine.scenes().SetLoader(&loader);
    auto& render = engine.Service<stage::RenderSystem>();
    WindowContext* window = nullptr;  // owned by the renderer, which lives as long as `engine`
    try {
        if (options.headless) {
            render.StartHeadless(options.width, options.height);
        } else {
            auto context = WindowContext::Open(options.title, options.width, options.height);
            // Taken before the move below, which leaves `context` empty.
            window = context.get();
            render.Start(std::move(context));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pulsereel: %s\n", e.what());
        return 1;
    }
    auto& events = stage::EventSystem::Current();
    // Declared after the engine, so it runs before the engine's destructor.
    struct Teardown {
        // A reference, not a copy: `options` must outlive the run, as it does for a caller that
        // waits for RunScene to return.
        const std::function<void()>& run;
        ~Teardown() {
            if (run) run();
        }
    } teardown{options.teardown};
    try {
        // The teardown guard already stands, so options.teardown runs even when this throws. The
        // first scene is not built yet at this point.
        if (options.prepare) options.prepare(engine);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pulsereel: %s\n", e.what());
        return 1;
    }
    try {
        LoadFirstScene(engine, loader, options.scene);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pulsereel: scene '%s': %s\n", options.scene.c_str(), e.what());
        return 1;
    }

    // Scripted taps use pointer ids from 100, clear of the mouse's and the touch screen's.
    stage::InputScript script(engine, 100);
    for (const TapSpec& tap : options.taps) {
        if (tap.objectName.empty()) {
            // The given y is turned over: on a screen 1920 high, y 100 is planned at 1820.
            script.PlanTap(tap.frame,
                           stage::Vector2{tap.pixel.x, render.screenHeight() - tap.pixel.y});
        } else {
            script.PlanTap(tap.frame, tap.objectName);
        }
    }
    // A window draws at the display's pace, not as fast as it can: where the swap does not
    // wait for the display, the pacer sleeps out the rest of each frame.
    const int refreshRate = window ? window->refreshRate() : 0;
    stage::FramePacer pacer(stage::FramePacer::WindowRate(refreshRate, -1));
    // A paused show (time scale 0) that nobody touches changes next to nothing: after a second
    // without input the window draws a few frames a second, and the first event brings the
    // full rate back.
    std::uint64_t eventsSeen = 0;
    // Starting from now gives even a show that begins paused one second at the full rate.
    auto lastInput = std::chrono::steady_clock::now();
    for (int frame = 1; options.frames <= 0 || frame <= options.frames; ++frame) {
        if (window) {
            const auto now = std::chrono::steady_clock::now();
            if (WindowEventCount() != eventsSeen) eventsSeen = WindowEventCount(), lastInput = now;
            const bool idle = stage::Time::timeScale() == 0 && now - lastInput > kIdleAfter;
            // Set anew each frame, since the time scale, the input and the target frame rate may
            // all change while the scene runs.
            pacer.SetFramesPerSecond(idle
                                         ? kIdleFramesPerSecond
                                         : stage::FramePacer::WindowRate(
                                               refreshRate, stage::Application::targetFrameRate()));
            pacer.WaitForNextFrame();
            // A false here ends the loop like a finished run, with exit code 0.
            if (!PumpWindowEvents(events)) break;
        }
        // The whole list is searched each frame, so it need not be sorted; messages for the same
        // frame are posted in list order, before the frame runs.
        for (const HostMessageSpec& message : options.hostMessages) {
            if (message.frame != frame) continue;
            if (message.hasText)
                engine.PostHostMessage(message.objectName, message.operation, message.text);
            else
                engine.PostHostMessage(message.objectName, message.operation);
        }
        try {
            script.SendPlanned(frame);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "pulsereel: tap at frame %d: %s\n", frame, e.what());
            return 1;
        }
        bool last = options.frames > 0 && frame == options.frames;
        // On the last frame options.screenshot wins, and screenshotFor is then not asked.
        std::string shot = last ? options.screenshot : std::string();
        if (shot.empty() && options.screenshotFor) shot = options.screenshotFor(frame);
        // The window's back buffer is read before it is presented.
        if (window && !shot.empty()) window->HoldPresent(true);
        engine.RunFrame();
        // Comes before the picture is saved: if the hook throws, this frame leaves no screenshot.
        if (options.afterFrame) {
            try {
                options.afterFrame(frame);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "pulsereel: %s\n", e.what());
                return 1;
            }
        }
        if (!shot.empty()) {
            try {
                stage::SavePng(render.screenTarget(), shot);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "pulsereel: screenshot: %s\n", e.what());
                return 1;
            }
            // The frame held back is shown now, and the hold is lifted so that later frames
            // present as usual.
            if (window) {
                window->PresentNow();
                window->HoldPresent(false);
            }
            std::printf("%s\n", shot.c_str());
        }
        // Checked after the screenshot, so a frame that asks to quit still gets its picture. A
        // quit is also seen before a signal, and then the exit code is 0.
        if (engine.quitRequested()) break;
        // Signals are looked at once a frame, after it has run; returning from here lets the
        // teardown and the destructors do their work.
        if (const int signal = stopSignals.received()) {
            std::fprintf(stderr, "pulsereel: stopped by %s\n", StopSignals::Name(signal).c_str());
            return StopSignals::ExitCode(signal);
        }
    }
    return 0;
}

}  // namespace pulsereel
