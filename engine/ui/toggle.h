// stage — Toggle: an on/off switch, and ToggleGroup, which keeps one toggle of a set on.
//
// A click flips the toggle (while interactable). SetIsOn fires `onValueChanged` with the new
// state whenever the state changes; SetIsOnWithoutNotify changes it silently. `graphic` (the
// check mark) is shown only while the toggle is on.
//
// In a group, turning one toggle on turns the others off (each firing its own event first,
// then the one turned on fires). Unless the group allows switching off, the toggle that is
// on cannot be turned off, by a click or by code, and when the group starts with none on,
// its first toggle is turned on. Main thread.
#pragma once

#include <vector>

#include "engine/content/event_binding.h"
#include "engine/ui/pointer_event.h"
#include "engine/ui/selectable.h"

namespace stage {

class ToggleGroup;

class Toggle : public Selectable, public PointerClickHandler {
    STAGE_COMPONENT(Toggle, Selectable)

  public:
    Ref<Graphic> graphic;
    EventBinding onValueChanged;

    bool isOn() const { return isOn_; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    Ref<ToggleGroup> group() const { return group_; }
    void SetGroup(Ref<ToggleGroup> group);

    void OnPointerClick(PointerEventData& event) override;
    void OnAfterDeserialize() override { UpdateGraphic(); }

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class ToggleGroup;
    void Set(bool on, bool notify);
    void UpdateGraphic();

    bool isOn_ = false;
    Ref<ToggleGroup> group_;
};

class ToggleGroup : public Component {
    STAGE_COMPONENT(ToggleGroup, Component)

  public:
    bool allowSwitchOff = false;

    bool AnyTogglesOn() const;
    // The toggles of the group that are on, in the order they joined.
    std::vector<Toggle*> ActiveToggles() const;
    std::vector<Toggle*> toggles() const;
    // Turns every toggle off (when switching off is allowed).
    void SetAllTogglesOff();

  protected:
    void Start() override { EnsureValidState(); }

  private:
    friend class Toggle;
    void Register(Toggle& toggle);
    void Unregister(Toggle& toggle);
    void NotifyToggleOn(Toggle& toggle, bool notify);
    void EnsureValidState();

    std::vector<Ref<Toggle>> toggles_;
};

}  // namespace stage
