/*
 * Slides the content's anchored position along the enabled axes in answer to drags, the wheel, the
 * normalized setter and inertia. These paths meet in MoveContent, which asks EdgeOffset how far
 * the wanted position overshoots, corrects it and notifies listeners if the position changed.
 * OnBeginDrag records the start that OnDrag measures from, and LateUpdate derives a velocity from
 * previousPosition_ during the drag and spends it as inertia afterwards.
 */
#include "engine/ui/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/ui/event_system.h"

namespace stage {

STAGE_REGISTER(ScrollView) {
    type.Field("content", &ScrollView::content)
        .Field("viewport", &ScrollView::viewport)
        .Field("horizontal", &ScrollView::horizontal)
        .Field("vertical", &ScrollView::vertical)
        .Field("inertia", &ScrollView::inertia)
        .Field("decelerationRate", &ScrollView::decelerationRate)
        .Field("scrollSensitivity", &ScrollView::scrollSensitivity)
        .Field("onValueChanged", &ScrollView::onValueChanged)
        .Operation("SetHorizontalNormalizedPosition", &ScrollView::SetHorizontalNormalizedPosition)
        .Operation("StopMovement", &ScrollView::StopMovement);
}

RectTransform* ScrollView::View() const {
    if (RectTransform* v = viewport.Get()) return v;
    return IsAttached() ? gameObject().rectTransform() : nullptr;
}

Rect ScrollView::ContentBounds() const {
    RectTransform* c = content.Get();
    RectTransform* view = View();
    if (!c || !view) return {};
    Rect r = c->rect();
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    // All four corners go through the transforms, so the result is still an enclosing box when the
    // content is rotated or scaled against the viewport.
    for (Vector2 corner :
         {r.min(), r.max(), Vector2{r.x, r.y + r.height}, Vector2{r.x + r.width, r.y}}) {
        Vector3 p = view->InverseTransformPoint(c->TransformPoint(Vector3(corner)));
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

// How far the content, moved by `shift` (viewport units), must go back to stay inside.
Vector2 ScrollView::EdgeOffset(Vector2 shift) const {
    RectTransform* view = View();
    if (!view) return {};
    Rect v = view->rect();
    Rect b = ContentBounds();
    b.x += shift.x;
    b.y += shift.y;
    // With a viewport from 0 to 100 and content 300 wide, a start at 20 gives -20, a start at -250
    // (end at 50) gives 50, and a start at -100 gives 0.
    auto axis = [](float viewMin, float viewSize, float min, float size) {
        if (size <= viewSize) return viewMin - min;  // narrower: its start at the start
        if (min > viewMin) return viewMin - min;
        if (min + size < viewMin + viewSize) return viewMin + viewSize - (min + size);
        return 0.0f;
    };
    Vector2 offset;
    if (horizontal) offset.x = axis(v.x, v.width, b.x, b.width);
    if (vertical) offset.y = axis(v.y, v.height, b.y, b.height);
    return offset;
}

Vector2 ScrollView::MoveContent(Vector2 position) {
    RectTransform* c = content.Get();
    if (!c) return {};
    Vector2 now = c->anchoredPosition();
    // A disabled axis keeps its present position, whatever the caller asked for.
    if (!horizontal) position.x = now.x;
    if (!vertical) position.y = now.y;
    Vector2 offset = EdgeOffset(position - now);
    position += offset;
    if (position != now) {
        c->SetAnchoredPosition(position);
        onValueChanged.Invoke(horizontalNormalizedPosition());
    }
    return offset;
}

float ScrollView::horizontalNormalizedPosition() const {
    RectTransform* view = View();
    if (!view || !content) return 0;
    Rect v = view->rect();
    Rect b = ContentBounds();
    // Content that fits has no scroll range, and dividing by the difference would be meaningless,
    // so it reports the start.
    if (b.width <= v.width) return 0;
    return (v.x - b.x) / (b.width - v.width);
}

void ScrollView::SetHorizontalNormalizedPosition(float position) {
    RectTransform* view = View();
    RectTransform* c = content.Get();
    if (!view || !c) return;
    Rect v = view->rect();
    Rect b = ContentBounds();
    // Content 300 wide in a viewport from 0 to 100 has 200 units of travel, so position 0.5 puts
    // its start at -100.
    float targetMin = v.x - std::clamp(position, 0.0f, 1.0f) * std::max(0.0f, b.width - v.width);
    MoveContent(c->anchoredPosition() + Vector2{targetMin - b.x, 0});
    // Leftover inertia would otherwise carry the content away from the position just set.
    velocity_ = {};
}

void ScrollView::OnBeginDrag(PointerEventData& event) {
    RectTransform* view = View();
    EventSystem* events = EventSystem::Find();
    if (!content || !view || !events ||
        !events->ScreenToLocal(*view, event.pressPosition, pointerStart_))
        return;
    contentStart_ = content->anchoredPosition();
    previousPosition_ = contentStart_;
    velocity_ = {};
    dragging_ = true;
}

void ScrollView::OnDrag(PointerEventData& event) {
    RectTransform* view = View();
    EventSystem* events = EventSystem::Find();
    Vector2 local;
    if (!dragging_ || !content || !view || !events ||
        !events->ScreenToLocal(*view, event.position, local))
        return;
    // Measured from the start of the drag rather than step by step, so after overshooting an edge
    // the content moves again only once the pointer has come back.
    MoveContent(contentStart_ + (local - pointerStart_));
}

void ScrollView::OnEndDrag(PointerEventData&) {
    dragging_ = false;
}

void ScrollView::OnScroll(PointerEventData& event) {
    if (!content) return;
    Vector2 delta = event.scrollDelta;
    // Turning the wheel up moves the content down, which reveals what lies above.
    delta.y = -delta.y;
    if (horizontal && !vertical) {
        // With one axis enabled, the stronger of the two wheel directions drives it.
        if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    } else if (vertical && !horizontal) {
        if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    }
    velocity_ = {};
    MoveContent(content->anchoredPosition() + delta * scrollSensitivity);
    // Keeps the wheel's jump out of the velocity that LateUpdate measures during a drag.
    previousPosition_ = content->anchoredPosition();
}

void ScrollView::LateUpdate() {
    RectTransform* c = content.Get();
    float dt = Time::unscaledDeltaTime();
    if (!c || dt <= 0) return;
    if (dragging_) {
        // The velocity the pointer gave it, smoothed over the last frames.
        Vector2 now = (c->anchoredPosition() - previousPosition_) / dt;
        // The new sample weighs dt * 10, so 0.2 in a 0.02 s frame, and replaces the old velocity
        // entirely from 0.1 s on.
        velocity_ = Vector2::Lerp(velocity_, now, std::min(1.0f, dt * 10));
    } else if (velocity_ != Vector2{}) {
        if (!inertia) {
            velocity_ = {};
        } else {
            // The power makes the slowdown independent of frame rate: at a rate of 0.135, two
            // steps of 0.5 s keep about 0.37 each, 0.135 together.
            float keep = std::pow(std::clamp(decelerationRate, 0.0f, 1.0f), dt);
            velocity_ = velocity_ * keep;
            // Exponential decay never reaches zero by itself, so speeds below one unit per second
            // are cut off.
            if (std::fabs(velocity_.x) < 1) velocity_.x = 0;
            if (std::fabs(velocity_.y) < 1) velocity_.y = 0;
            Vector2 offset = MoveContent(c->anchoredPosition() + velocity_ * dt);
            // An edge stops the motion along its axis.
            if (offset.x != 0) velocity_.x = 0;
            if (offset.y != 0) velocity_.y = 0;
        }
    }
    previousPosition_ = c->anchoredPosition();
}

}  // namespace stage
