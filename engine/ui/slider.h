// stage — Slider: a value between a minimum and a maximum, set by dragging its handle.
//
// Pressing on the slider moves the value to the pointer, dragging follows it, and the
// release fires `onPointerRelease` once per press. `onValueChanged` fires with the new value
// on every change, whether it came from the pointer or from SetValue and the range setters;
// SetValueWithoutNotify changes it silently. Values are clamped to the range and, with
// wholeNumbers, rounded. `fillRect` stretches from the start edge to the value and
// `handleRect` sits at the value (both by their anchors, in their parent's rect, which is
// also the track the pointer is measured against). Main thread.
#pragma once

#include "engine/content/event_binding.h"
#include "engine/core/rect_transform.h"
#include "engine/ui/pointer_event.h"
#include "engine/ui/selectable.h"

namespace stage {

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Selectable,
               public PointerDownHandler,
               public DragHandler,
               public PointerUpHandler {
    STAGE_COMPONENT(Slider, Selectable)

  public:
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    SliderDirection direction = SliderDirection::LeftToRight;
    EventBinding onValueChanged;
    EventBinding onPointerRelease;

    float value() const { return value_; }
    void SetValue(float value) { Set(value, true); }
    void SetValueWithoutNotify(float value) { Set(value, false); }
    float minValue() const { return minValue_; }
    void SetMinValue(float value);
    float maxValue() const { return maxValue_; }
    void SetMaxValue(float value);
    bool wholeNumbers() const { return wholeNumbers_; }
    void SetWholeNumbers(bool whole);
    // The value as a fraction of the range, 0..1.
    float normalizedValue() const;
    void SetNormalizedValue(float fraction);

    void OnPointerDown(PointerEventData& event) override;
    void OnDrag(PointerEventData& event) override;
    void OnPointerUp(PointerEventData& event) override;
    void OnAfterDeserialize() override;

  protected:
    void OnEnable() override { UpdateVisuals(); }

  private:
    void Set(float value, bool notify);
    float Clamped(float value) const;
    void UpdateVisuals();
    void UpdateFromPointer(const PointerEventData& event);
    int Axis() const;
    bool Reversed() const;

    float minValue_ = 0;
    float maxValue_ = 1;
    bool wholeNumbers_ = false;
    float value_ = 0;
    bool pressed_ = false;
};

}  // namespace stage
