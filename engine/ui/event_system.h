// stage — the event system: pointer and key input turned into UI events.
//
//   auto& events = EventSystem::Current();     // an engine service, made on first use
//   events.PointerDown(0, {540, 960});         // the window, a test or a script feeds it
//   events.PointerUp(0, {540, 960});           // ... and the next input phase clicks
//
// Input is queued as it arrives and handled in the frame's input phase (phase 3), in order:
// - Hit testing walks the screen canvases in draw order (canvases of cameras that draw on
//   the screen, by camera depth, then screen overlays; each by sorting order, then in
//   hierarchy order) and takes the last enabled raycast-target graphic whose rect holds the
//   point: the one drawn on top. Inactive objects, groups that do not block raycasts and
//   whatever a rect mask or mask clips away are not hit. A full-screen background (a shown
//   popup's) therefore catches every pointer aimed at what lies behind it.
// - Press: the press goes to the first object from the hit up through its parents with a
//   press handler, or else a click handler. Quick successive presses of one pointer on the
//   same object (within multiClickInterval seconds of real time) count clicks up.
// - Move: once the pointer has moved dragThreshold pixels from the press, the first object
//   up from the press hit with a drag handler gets OnBeginDrag and then OnDrag for every
//   move. A drag on another object than the pressed one releases the press (no click).
// - Release: OnPointerUp to the pressed object; OnPointerClick to it when the pointer is
//   still over it (and no other object took the drag); OnEndDrag to the dragged object.
// - Wheel: to the first object from the hit up with a scroll handler.
// Real time drives clicks, so the interface works while the game is paused (time scale 0).
//
// Screen size: what SetScreenSize says, else the renderer's screen. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/rect_transform.h"
#include "engine/ui/input.h"
#include "engine/ui/pointer_event.h"

namespace stage {

class Canvas;

class EventSystem {
  public:
    explicit EventSystem(Engine& engine);
    ~EventSystem();
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;

    // The running engine's event system, made on first use.
    static EventSystem& Current();
    // The running engine's event system if it exists, else nullptr.
    static EventSystem* Find();

    // --- feeding input (queued until the next input phase)
    void PointerDown(int pointerId, Vector2 screen);
    void PointerMove(int pointerId, Vector2 screen);
    void PointerUp(int pointerId, Vector2 screen);
    void Scroll(Vector2 screen, Vector2 notches);
    void KeyDown(KeyCode key);
    void KeyUp(KeyCode key);

    // --- keys, as seen by this frame's input phase
    bool GetKeyDown(KeyCode key) const { return downThisFrame_[Index(key)]; }
    bool GetKey(KeyCode key) const { return held_[Index(key)]; }
    bool GetKeyUp(KeyCode key) const { return upThisFrame_[Index(key)]; }

    // --- settings
    float dragThreshold = 10;         // pixels
    double multiClickInterval = 0.3;  // seconds of real time between presses that count up

    // Overrides the screen size used for hit testing (tests without a renderer).
    void SetScreenSize(int width, int height);
    // The size hit testing maps the canvases onto; (0, 0) when there is no screen.
    Vector2 screenSize() const;

    // --- hit testing and coordinates
    // Every raycast target under `screen`, the topmost first.
    std::vector<GameObject*> RaycastAll(Vector2 screen) const;
    // The topmost raycast target under `screen`, or nullptr.
    GameObject* Raycast(Vector2 screen) const;
    // The point `screen` in `rect`'s own space (its pivot is the origin). False when the
    // rect is on no screen canvas.
    bool ScreenToLocal(const RectTransform& rect, Vector2 screen, Vector2& local) const;
    // The screen point of `local` in `rect`'s space. False when the rect is on no screen canvas.
    bool LocalToScreen(const RectTransform& rect, Vector2 local, Vector2& screen) const;

    // The input phase: clears last frame's key edges and handles the queued input.
    void Process();

  private:
    enum class InputKind { Down, Move, Up, Scroll, KeyDown, KeyUp };
    struct QueuedInput {
        InputKind kind;
        int pointerId = 0;
        Vector2 position;
        Vector2 scroll;
        KeyCode key = KeyCode::Escape;
    };
    struct PointerState {
        PointerEventData data;
        bool pressed = false;
        Vector2 lastPosition;
        // This pointer's last press that counted, for multi-click counting: two fingers
        // tapping the same button once each make two single clicks, not a double.
        Ref<GameObject> lastClickObject;
        double lastClickTime = -1e9;
        int lastClickCount = 0;
    };

    static int Index(KeyCode key) { return static_cast<int>(key); }
    void Handle(const QueuedInput& input);
    void HandleDown(PointerState& pointer, Vector2 position);
    void HandleMove(PointerState& pointer, Vector2 position);
    void HandleUp(PointerState& pointer, Vector2 position);
    void HandleScroll(Vector2 position, Vector2 notches);
    std::vector<Canvas*> CanvasesInDrawOrder() const;
    // The canvas whose space `rect` is drawn in: the nearest one above it (or on it).
    Canvas* CanvasOf(const RectTransform& rect) const;
    bool ScreenToCanvas(Canvas& canvas, Vector2 screen, Vector3& world) const;

    Engine& engine_;
    Engine::PhaseHandlerId handler_ = 0;
    std::deque<QueuedInput> queue_;
    std::map<int, PointerState> pointers_;
    std::array<bool, kKeyCodeCount> held_{};
    std::array<bool, kKeyCodeCount> downThisFrame_{};
    std::array<bool, kKeyCodeCount> upThisFrame_{};
    int screenWidth_ = 0;
    int screenHeight_ = 0;
};

}  // namespace stage
