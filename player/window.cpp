/*
 * Opens an SDL window with a GL ES context for the renderer and turns SDL's event queue into calls
 * on the engine's event system. Positions are converted on the way from window points or finger
 * fractions to drawable pixels counted from the bottom left. Keys are offered to the host's text
 * field first and reach the engine only when it is closed. The host's callbacks, the finger table
 * and the event count are globals of this module, so they are shared by whatever windows exist and
 * outlive a single pump.
 */
#include "player/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/ui/event_system.h"

namespace pulsereel {

namespace {

// Where there is no GPU (a server, Xvfb), GL is Mesa's software rasteriser, which splits
// every draw over one thread per core. The editor's screen is dozens of small draws a frame,
// and handing each to fifteen threads costs far more than drawing it: under Xvfb at 540×960,
// 60 frames a second, fifteen threads took 10.5 CPU-seconds per 10 s and one thread 5.3. One
// thread per started megapixel of window keeps the frame rate. GPU drivers do not read the
// variable, and a value the user set is kept.
void LimitSoftwareRasteriserThreads(int width, int height) {
    const long pixels = static_cast<long>(width) * height;
    // The division rounds down and the 1 counts the started megapixel: 540×960 is 518,400 pixels
    // and gives 1 thread, 1920×1080 is 2,073,600 and gives 3. From three million pixels on the
    // clamp holds it at 4.
    const long threads = std::clamp(pixels / 1'000'000 + 1, 1L, 4L);
    setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 0);
}

}  // namespace

std::unique_ptr<WindowContext> WindowContext::Open(const std::string& title, int width,
                                                   int height) {
    // Comes before the context is created, because the rasteriser reads the variable when it
    // starts up.
    LimitSoftwareRasteriserThreads(width, height);
    // EGL gives the same kind of GL ES context as the headless renderer uses.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        throw WindowError(std::string("cannot start SDL video: ") + SDL_GetError());
    // Made only once SDL video has started, since its destructor shuts that subsystem down again.
    // From here on each throw below destroys the half-built object, which releases whatever was
    // already created.
    std::unique_ptr<WindowContext> made(new WindowContext());
    // SDL applies these attributes to windows and contexts created afterwards, so they have to be
    // set before SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    made->window_ = SDL_CreateWindow(
        title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!made->window_) throw WindowError(std::string("cannot open a window: ") + SDL_GetError());
    made->context_ = SDL_GL_CreateContext(made->window_);
    if (!made->context_)
        throw WindowError(std::string("cannot create a GL ES 3.0 context: ") + SDL_GetError());
    SDL_GL_MakeCurrent(made->window_, made->context_);
    SDL_GL_SetSwapInterval(1);  // wait for the display rather than spin
    made->description_ = std::string("SDL2 window (") + SDL_GetCurrentVideoDriver() + ")";
    return made;
}

// The context goes before the window it draws to, and the video subsystem last. Both pointers may
// still be null when Open failed partway.
WindowContext::~WindowContext() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void WindowContext::MakeCurrent() {
    SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
}

void WindowContext::Present() {
    // While presenting is held the frame stays in the back buffer; PresentNow swaps regardless of
    // the hold.
    if (!holdPresent_) PresentNow();
}

void WindowContext::PresentNow() {
    SDL_GL_SwapWindow(window_);
}

int WindowContext::refreshRate() const {
    SDL_DisplayMode mode{};
    if (SDL_GetWindowDisplayMode(window_, &mode) != 0) return 0;
    return mode.refresh_rate;
}

int WindowContext::screenWidth() const {
    int w = 0, h = 0;
    // Asked afresh on each call, so a resize shows up without any resize event being handled here.
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
}

int WindowContext::screenHeight() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return h;
}

namespace {

// Window points (origin top-left) to screen pixels (origin bottom-left).
stage::Vector2 ToScreen(Uint32 windowId, float x, float y) {
    SDL_Window* window = SDL_GetWindowFromID(windowId);
    if (!window) return {x, y};
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GL_GetDrawableSize(window, &pw, &ph);
    // Pixels per point on each axis; a window reporting no size falls back to 1 rather than
    // dividing by zero.
    float sx = w > 0 ? static_cast<float>(pw) / w : 1, sy = h > 0 ? static_cast<float>(ph) / h : 1;
    // With a 540×960 window on a 1080×1920 drawable both scales are 2, so the point (100, 200)
    // becomes (200, 1920 - 400) = (200, 1520).
    return {x * sx, ph - y * sy};
}

// A finger's position (0..1 of the window) in screen pixels.
stage::Vector2 FingerToScreen(float x, float y) {
    // Finger positions are fractions, so only the drawable's size is needed, taken from the window
    // whose context is current. At a height of 1920, y = 0.25 lands at 1920 - 480 = 1440.
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    int pw = 0, ph = 0;
    if (window) SDL_GL_GetDrawableSize(window, &pw, &ph);
    return {x * pw, ph - y * ph};
}

// Fingers down now, by the pointer each one is; pointer 0 is the mouse.
std::map<SDL_FingerID, int>& Fingers() {
    static std::map<SDL_FingerID, int> fingers;
    return fingers;
}

// Returns the finger's pointer, giving an unknown finger the lowest number from 1 up that no other
// finger holds. With fingers on 1 and 2, lifting the first frees 1 and the next finger down takes
// it.
int FingerPointer(SDL_FingerID finger) {
    auto& fingers = Fingers();
    if (auto found = fingers.find(finger); found != fingers.end()) return found->second;
    int id = 1;
    for (bool taken = true; taken; ++id) {
        taken = false;
        for (auto& [f, pointer] : fingers) taken = taken || pointer == id;
        if (!taken) break;
    }
    fingers.emplace(finger, id);
    return id;
}

// On false `out` is left unwritten, so the caller may read it only after true.
bool KeyOf(SDL_Keycode key, stage::KeyCode& out) {
    switch (key) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            out = stage::KeyCode::Escape;
            return true;
        case SDLK_RETURN:
            out = stage::KeyCode::Return;
            return true;
        case SDLK_SPACE:
            out = stage::KeyCode::Space;
            return true;
        case SDLK_BACKSPACE:
            out = stage::KeyCode::Backspace;
            return true;
        case SDLK_TAB:
            out = stage::KeyCode::Tab;
            return true;
        case SDLK_LEFT:
            out = stage::KeyCode::LeftArrow;
            return true;
        case SDLK_RIGHT:
            out = stage::KeyCode::RightArrow;
            return true;
        case SDLK_UP:
            out = stage::KeyCode::UpArrow;
            return true;
        case SDLK_DOWN:
            out = stage::KeyCode::DownArrow;
            return true;
        case SDLK_F12:
            out = stage::KeyCode::F12;
            return true;
        default:
            return false;
    }
}

}  // namespace

namespace {

WindowHostInput& HostInput() {
    static WindowHostInput input;
    return input;
}

bool TextFieldOpen() {
    // With no callback set the field counts as closed, and keys go to the engine.
    return HostInput().textFieldOpen && HostInput().textFieldOpen();
}

// The text field's own keys while it is open; true when the key was its.
bool TextFieldKey(const SDL_KeyboardEvent& key) {
    if (!TextFieldOpen()) return false;
    // Releases are claimed too, so the engine sees no key-up for a key typed into the field.
    if (key.type != SDL_KEYDOWN) return true;
    WindowHostInput& input = HostInput();
    switch (key.keysym.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            if (input.onFinish) input.onFinish(true);
            break;
        case SDLK_ESCAPE:
            if (input.onFinish) input.onFinish(false);
            break;
        case SDLK_BACKSPACE:
            if (input.onErase) input.onErase();
            break;
        case SDLK_v:
            // Without Ctrl this does nothing, because the typed letter arrives separately as
            // SDL_TEXTINPUT.
            if ((key.keysym.mod & KMOD_CTRL) && SDL_HasClipboardText() && input.onText) {
                char* pasted = SDL_GetClipboardText();
                // The guard matters because a std::string must not be built from a null pointer.
                // The clipboard copy belongs to the caller and is released with SDL_free.
                input.onText(pasted ? pasted : "");
                SDL_free(pasted);
            }
            break;
        default:
            // Other keys are still reported as taken, which keeps Tab or the arrows from acting on
            // the editor behind the field.
            break;
    }
    return true;
}

}  // namespace

void SetWindowHostInput(WindowHostInput input) {
    HostInput() = std::move(input);
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
}

void SetWindowTextInput(bool on) {
    if (on)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

namespace {
std::uint64_t eventCount = 0;
}  // namespace

std::uint64_t WindowEventCount() {
    return eventCount;
}

bool PumpWindowEvents(stage::EventSystem& events) {
    bool open = true;
    SDL_Event e;
    std::vector<std::string> dropped;
    while (SDL_PollEvent(&e)) {
        // Counts every event polled, including those the switch ignores.
        ++eventCount;
        switch (e.type) {
            case SDL_DROPFILE:
                // The path is copied first, since SDL leaves its buffer to the receiver to free.
                if (e.drop.file) dropped.emplace_back(e.drop.file);
                SDL_free(e.drop.file);
                break;
            case SDL_TEXTINPUT:
                if (TextFieldOpen() && HostInput().onText) HostInput().onText(e.text.text);
                break;
            case SDL_TEXTEDITING:
                if (TextFieldOpen() && HostInput().onComposition)
                    HostInput().onComposition(e.edit.text);
                break;
            case SDL_QUIT:
                // The loop carries on after a close request, so input queued behind it is still
                // delivered before false is returned.
                open = false;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // SDL also reports touches as mouse events under this id; the finger cases below
                // already handle them.
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                    break;
                if (e.type == SDL_MOUSEBUTTONDOWN)
                    events.PointerDown(0, ToScreen(e.button.windowID, e.button.x, e.button.y));
                else
                    events.PointerUp(0, ToScreen(e.button.windowID, e.button.x, e.button.y));
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                events.PointerMove(0, ToScreen(e.motion.windowID, e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEWHEEL: {
                if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
                // A flipped wheel reports its amounts with the opposite sign, so -1 turns them
                // back.
                float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
                int x = 0, y = 0;
                SDL_GetMouseState(&x, &y);
                events.Scroll(ToScreen(e.wheel.windowID, x, y),
                              {e.wheel.preciseX * flip, e.wheel.preciseY * flip});
                break;
            }
            case SDL_FINGERDOWN:
                events.PointerDown(FingerPointer(e.tfinger.fingerId),
                                   FingerToScreen(e.tfinger.x, e.tfinger.y));
                break;
            case SDL_FINGERMOTION:
                events.PointerMove(FingerPointer(e.tfinger.fingerId),
                                   FingerToScreen(e.tfinger.x, e.tfinger.y));
                break;
            case SDL_FINGERUP:
                events.PointerUp(FingerPointer(e.tfinger.fingerId),
                                 FingerToScreen(e.tfinger.x, e.tfinger.y));
                // Forgotten only after PointerUp has used the number, which is then free for the
                // next finger.
                Fingers().erase(e.tfinger.fingerId);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                // Asked before the repeat test below, so holding Backspace keeps erasing in the
                // field, while the engine gets a single key-down per press.
                if (TextFieldKey(e.key)) break;
                stage::KeyCode key;
                if (e.key.repeat || !KeyOf(e.key.keysym.sym, key)) break;
                if (e.type == SDL_KEYDOWN)
                    events.KeyDown(key);
                else
                    events.KeyUp(key);
                break;
            }
            default:
                break;
        }
    }
    // Files dropped together arrive as one choice.
    if (!dropped.empty() && HostInput().onDrop) HostInput().onDrop(std::move(dropped));
    return open;
}

}  // namespace pulsereel
