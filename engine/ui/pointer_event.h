// stage — pointer events: what a press, a release, a click, a drag or a wheel turn tells the
// component it reaches, and the handler interfaces components implement to receive them.
//
// Positions are screen pixels with the origin at the bottom-left corner, as the canvases
// see the screen. The event system (event_system.h) sends each event to the first object,
// from the topmost raycast target under the pointer up through its parents, that has a
// component handling it; every enabled handler on that object receives it. Main thread.
#pragma once

#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/vector.h"

namespace stage {

struct PointerEventData {
    int pointerId = 0;
    Vector2 position;       // where the pointer is now
    Vector2 pressPosition;  // where it went down
    Vector2 delta;          // movement since the previous event of this pointer
    Vector2 scrollDelta;    // wheel notches: y up/away from the user, x to the right
    // Quick successive clicks on the same object count up (1, 2, 3, ...); a pause or another
    // object starts again at 1.
    int clickCount = 0;
    double clickTime = 0;  // real time of the press that counted
    bool dragging = false;
    // Cleared when a drag on another object takes the pointer over: no click follows.
    bool eligibleForClick = false;
    Ref<GameObject> hitObject;    // the topmost raycast target under the pointer now
    Ref<GameObject> pressObject;  // the object that received the press
    Ref<GameObject> dragObject;   // the object that receives the drag
};

class PointerDownHandler {
  public:
    virtual ~PointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& event) = 0;
};

// Sent to the object that received the press, wherever the pointer is released.
class PointerUpHandler {
  public:
    virtual ~PointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& event) = 0;
};

// Sent when the pointer is released over the object it went down on.
class PointerClickHandler {
  public:
    virtual ~PointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& event) = 0;
};

class BeginDragHandler {
  public:
    virtual ~BeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& event) = 0;
};

class DragHandler {
  public:
    virtual ~DragHandler() = default;
    virtual void OnDrag(PointerEventData& event) = 0;
};

class EndDragHandler {
  public:
    virtual ~EndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& event) = 0;
};

class ScrollHandler {
  public:
    virtual ~ScrollHandler() = default;
    virtual void OnScroll(PointerEventData& event) = 0;
};

}  // namespace stage
