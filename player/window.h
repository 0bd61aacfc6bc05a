// pulsereel — the desktop window: an SDL2 window with its OpenGL ES 3 context, and its input.
//
//   auto context = WindowContext::Open("Pulsereel", 540, 960);   // throws WindowError
//   engine.Service<RenderSystem>().Start(std::move(context));     // the renderer owns it
//   while (PumpWindowEvents(EventSystem::Current())) engine.RunFrame();
//
// The window is resizable and high-DPI aware: the screen is the drawable's size in pixels,
// which can be larger than the window's size in screen points. Mouse and touch become
// pointer events (the mouse is pointer 0, each finger its own pointer; touches are not
// counted twice as mouse events), the wheel becomes scroll notches, Escape (and a phone's
// back key) the back key. Works on any X server, Xvfb included. Main thread.
#pragma once

#include <cstdint>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/render/graphics_context.h"

struct SDL_Window;

namespace stage {
class EventSystem;
}

namespace pulsereel {

class WindowError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class WindowContext final : public stage::GraphicsContext {
  public:
    // Opens a window of `width`×`height` screen points with a GL ES 3.0 context made current.
    static std::unique_ptr<WindowContext> Open(const std::string& title, int width, int height);
    ~WindowContext() override;
    WindowContext(const WindowContext&) = delete;
    WindowContext& operator=(const WindowContext&) = delete;

    void MakeCurrent() override;
    // Swaps the buffers, unless presenting is held (a screenshot reads the back buffer first).
    void Present() override;
    bool hasScreen() const override { return true; }
    int screenWidth() const override;
    int screenHeight() const override;
    std::string description() const override { return description_; }

    // The refresh rate of the display the window is on, in Hz; 0 when it reports none.
    int refreshRate() const;

    void HoldPresent(bool hold) { holdPresent_ = hold; }
    void PresentNow();

  private:
    WindowContext() = default;

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;  // SDL_GLContext
    bool holdPresent_ = false;
    std::string description_;
};

// Hands the window's pending input to `events`. False once the window was asked to close.
bool PumpWindowEvents(stage::EventSystem& events);
// How many events the window has taken so far (a loop that idles watches it for input).
std::uint64_t WindowEventCount();

// What the desktop host takes from the window besides pointers and keys: files dropped onto
// it, and, while its text field is open, the system's text input (typed text, the input
// method's composition, the clipboard on Ctrl+V) and the field's keys, which then do not reach
// the engine. Set once for the run; an empty function is skipped. Main thread.
struct WindowHostInput {
    std::function<void(std::vector<std::string>)> onDrop;
    std::function<bool()> textFieldOpen;
    std::function<void(const std::string&)> onText;
    std::function<void(const std::string&)> onComposition;
    std::function<void()> onErase;
    std::function<void(bool apply)> onFinish;
};
void SetWindowHostInput(WindowHostInput input);
// Starts or stops the system's text input (and its input method) for the text field.
void SetWindowTextInput(bool on);

}  // namespace pulsereel
