/*
 * Keeps one value inside a range and mirrors it in the anchors of the fill and the handle. Pointer
 * presses and drags are turned into a fraction of the track, then into a value that goes through
 * Set like the other setters. Set clamps, skips unchanged values, moves the visuals and only then
 * notifies, so a listener already sees the new state. The pressed_ flag ties drags and the release
 * event to a press that was accepted.
 */
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "engine/content/field_codecs.h"
#include "engine/core/game_object.h"
#include "engine/ui/event_system.h"

namespace stage {

STAGE_REGISTER(Slider) {
    // The static initialiser registers the enum's names a single time, before the direction field
    // below is declared.
    static const bool codecs = [] {
        FieldCodecs::Global().RegisterEnum<SliderDirection>(
            "SliderDirection", {{"LeftToRight", SliderDirection::LeftToRight},
                                {"RightToLeft", SliderDirection::RightToLeft},
                                {"BottomToTop", SliderDirection::BottomToTop},
                                {"TopToBottom", SliderDirection::TopToBottom}});
        return true;
    }();
    (void)codecs;
    type.Field("fillRect", &Slider::fillRect)
        .Field("handleRect", &Slider::handleRect)
        .Field("direction", &Slider::direction)
        .Field("minValue", &Slider::minValue_)
        .Field("maxValue", &Slider::maxValue_)
        .Field("wholeNumbers", &Slider::wholeNumbers_)
        .Field("value", &Slider::value_)
        .Field("onValueChanged", &Slider::onValueChanged)
        .Field("onPointerRelease", &Slider::onPointerRelease)
        .Operation("SetValue", &Slider::SetValue)
        .Operation("SetValueWithoutNotify", &Slider::SetValueWithoutNotify)
        .Operation("SetMinValue", &Slider::SetMinValue)
        .Operation("SetMaxValue", &Slider::SetMaxValue);
}

float Slider::Clamped(float value) const {
    // The limits may be given in descending order, while std::clamp requires low <= high.
    float low = std::min(minValue_, maxValue_), high = std::max(minValue_, maxValue_);
    float v = std::clamp(value, low, high);
    if (wholeNumbers_) v = std::round(v);
    return v;
}

void Slider::Set(float value, bool notify) {
    float v = Clamped(value);
    if (v == value_) return;
    value_ = v;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(value_);
}

void Slider::SetMinValue(float value) {
    if (minValue_ == value) return;
    minValue_ = value;
    Set(value_, true);
    // Set returns early when the value survives the new limit, yet its fraction changes: 5 in
    // 0..10 sits at 0.5, in 0..20 at 0.25.
    UpdateVisuals();
}

void Slider::SetMaxValue(float value) {
    if (maxValue_ == value) return;
    maxValue_ = value;
    Set(value_, true);
    UpdateVisuals();
}

void Slider::SetWholeNumbers(bool whole) {
    if (wholeNumbers_ == whole) return;
    wholeNumbers_ = whole;
    Set(value_, true);
}

float Slider::normalizedValue() const {
    // An empty range would divide by zero; it counts as the start.
    if (minValue_ == maxValue_) return 0;
    return std::clamp((value_ - minValue_) / (maxValue_ - minValue_), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float fraction) {
    // In a range of 10 to 20, a fraction of 0.25 gives 12.5 before Set applies its rounding.
    // Descending limits work too, as the difference is then negative.
    SetValue(minValue_ + (maxValue_ - minValue_) * std::clamp(fraction, 0.0f, 1.0f));
}

void Slider::OnAfterDeserialize() {
    // Loading writes the fields directly, past the setters, so the value is brought into range
    // here, without an event.
    value_ = Clamped(value_);
    UpdateVisuals();
}

int Slider::Axis() const {
    return direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft
               ? 0
               : 1;
}

bool Slider::Reversed() const {
    return direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
}

void Slider::UpdateVisuals() {
    float t = normalizedValue();
    int axis = Axis();
    // Works on a copy and replaces only the slider's axis, so the anchors across it keep what the
    // layout gave them.
    auto along = [axis](Vector2 v, float x) {
        (axis == 0 ? v.x : v.y) = x;
        return v;
    };
    if (RectTransform* fill = fillRect.Get()) {
        Vector2 lo = fill->anchorMin(), hi = fill->anchorMax();
        if (Reversed()) {
            // The fill grows from the far end: a value at 0.25 spans the anchors 0.75 to 1.
            fill->SetAnchorMin(along(lo, 1 - t));
            fill->SetAnchorMax(along(hi, 1));
        } else {
            fill->SetAnchorMin(along(lo, 0));
            fill->SetAnchorMax(along(hi, t));
        }
    }
    if (RectTransform* handle = handleRect.Get()) {
        float at = Reversed() ? 1 - t : t;
        handle->SetAnchorMin(along(handle->anchorMin(), at));
        handle->SetAnchorMax(along(handle->anchorMax(), at));
    }
}

void Slider::UpdateFromPointer(const PointerEventData& event) {
    // The track: the handle's parent, else the fill's, else the slider itself.
    const RectTransform* track = gameObject().rectTransform();
    for (RectTransform* part : {handleRect.Get(), fillRect.Get()}) {
        if (part && part->gameObject().parent() && part->gameObject().parent()->rectTransform()) {
            track = part->gameObject().parent()->rectTransform();
            break;
        }
    }
    EventSystem* events = EventSystem::Find();
    Vector2 local;
    if (!track || !events || !events->ScreenToLocal(*track, event.position, local)) return;
    Rect r = track->rect();
    float extent = Axis() == 0 ? r.width : r.height;
    if (extent <= 0) return;
    // Subtracting the rect's origin makes the result independent of the pivot: with x from -50 to
    // 50, a pointer at 25 gives 0.75.
    float t = Axis() == 0 ? (local.x - r.x) / extent : (local.y - r.y) / extent;
    t = std::clamp(t, 0.0f, 1.0f);
    SetNormalizedValue(Reversed() ? 1 - t : t);
}

void Slider::OnPointerDown(PointerEventData& event) {
    if (!IsInteractable()) return;
    pressed_ = true;
    UpdateFromPointer(event);
}

void Slider::OnDrag(PointerEventData& event) {
    // A press refused while the control was not interactable leaves pressed_ unset, so its drag
    // stays without effect even if the control is enabled meanwhile.
    if (!IsInteractable() || !pressed_) return;
    UpdateFromPointer(event);
}

void Slider::OnPointerUp(PointerEventData&) {
    // Interactability is not asked here: a control disabled during the press still ends it and
    // reports the release.
    if (!pressed_) return;
    pressed_ = false;
    onPointerRelease.Invoke();
}

}  // namespace stage
