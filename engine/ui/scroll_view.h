// stage — ScrollView: a viewport onto content that is larger than it (a row of buttons).
//
// Dragging moves `content` with the pointer (from where it went down) (a child of `viewport`, by
// default this object) along the enabled axes; let go, it keeps its velocity and slows down
// (decelerationRate is the share of the velocity left after one second) unless inertia is off.
// Content never leaves the viewport's edges: when it is wider, its ends stop at the viewport's
// ends; when it is narrower, its start sits at the viewport's start. A wheel notch moves it
// scrollSensitivity units (with only the horizontal axis, the vertical wheel scrolls
// sideways). `onValueChanged` fires with the horizontal position (0 at the start, 1 at the
// end) whenever the content moves. Motion runs on real time, as UI does. Main thread.
#pragma once

#include "engine/content/event_binding.h"
#include "engine/core/component.h"
#include "engine/core/rect_transform.h"
#include "engine/ui/pointer_event.h"

namespace stage {

class ScrollView : public Component,
                   public BeginDragHandler,
                   public DragHandler,
                   public EndDragHandler,
                   public ScrollHandler {
    STAGE_COMPONENT(ScrollView, Component)

  public:
    Ref<RectTransform> content;
    Ref<RectTransform> viewport;
    bool horizontal = true;
    bool vertical = false;
    bool inertia = true;
    float decelerationRate = 0.135f;
    float scrollSensitivity = 40;
    EventBinding onValueChanged;

    Vector2 velocity() const { return velocity_; }
    void StopMovement() { velocity_ = {}; }
    bool isDragging() const { return dragging_; }
    // 0 with the content's start at the viewport's start, 1 with its end at the viewport's end.
    float horizontalNormalizedPosition() const;
    void SetHorizontalNormalizedPosition(float position);
    // The content's rect in the viewport's space.
    Rect ContentBounds() const;

    void OnBeginDrag(PointerEventData& event) override;
    void OnDrag(PointerEventData& event) override;
    void OnEndDrag(PointerEventData& event) override;
    void OnScroll(PointerEventData& event) override;

  protected:
    void LateUpdate() override;

  private:
    RectTransform* View() const;
    // Moves the content to `position` (its anchored position), kept inside the edges. Returns
    // the correction the edges made.
    Vector2 MoveContent(Vector2 position);
    Vector2 EdgeOffset(Vector2 shift) const;

    bool dragging_ = false;
    Vector2 pointerStart_;
    Vector2 contentStart_;
    Vector2 previousPosition_;
    Vector2 velocity_;
};

}  // namespace stage
