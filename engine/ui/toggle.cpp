/*
 * Keeps a switch's state, its check mark and its event in step, and makes grouped switches exclude
 * one another. Clicks, setters and the group itself all go through Toggle::Set, which asks the
 * group before turning off and has it turn the others off after turning on. Enabled toggles sit in
 * the group's list in joining order, which decides the winner when the group starts.
 */
#include "engine/ui/toggle.h"

#include <algorithm>

#include "engine/content/field_codecs.h"

namespace stage {

STAGE_REGISTER(Toggle) {
    type.Field("isOn", &Toggle::isOn_)
        .Field("group", &Toggle::group_)
        .Field("graphic", &Toggle::graphic)
        .Field("onValueChanged", &Toggle::onValueChanged)
        .Operation("SetIsOn", &Toggle::SetIsOn)
        .Operation("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify);
}

STAGE_REGISTER(ToggleGroup) {
    type.Field("allowSwitchOff", &ToggleGroup::allowSwitchOff)
        .Operation("SetAllTogglesOff", &ToggleGroup::SetAllTogglesOff);
}

void Toggle::SetIsOn(bool on) {
    Set(on, true);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    Set(on, false);
}

void Toggle::Set(bool on, bool notify) {
    ToggleGroup* group = group_.Get();
    // While either the toggle or its group is inactive, the toggle acts as ungrouped and can go
    // off freely.
    bool grouped = group && group->isActiveAndEnabled() && isActiveAndEnabled();
    if (grouped && !on && isOn_ && !group->allowSwitchOff) {
        // The last toggle on stays on.
        bool another = false;
        for (Toggle* t : group->ActiveToggles()) another = another || t != this;
        if (!another) return;
    }
    if (on == isOn_) {
        UpdateGraphic();
        return;
    }
    // Stored before the group is told: when B goes on while A is on, A's own Set(false) must find
    // B active to pass the guard above. A then fires false before B fires true.
    isOn_ = on;
    UpdateGraphic();
    if (grouped && on) group->NotifyToggleOn(*this, notify);
    if (notify) onValueChanged.Invoke(isOn_);
}

void Toggle::SetGroup(Ref<ToggleGroup> group) {
    if (ToggleGroup* old = group_.Get()) old->Unregister(*this);
    group_ = group;
    if (ToggleGroup* now = group_.Get(); now && isActiveAndEnabled()) {
        now->Register(*this);
        if (isOn_) now->NotifyToggleOn(*this, true);
    }
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (!IsInteractable()) return;
    SetIsOn(!isOn_);
}

void Toggle::OnEnable() {
    if (ToggleGroup* group = group_.Get()) group->Register(*this);
    UpdateGraphic();
}

void Toggle::OnDisable() {
    if (ToggleGroup* group = group_.Get()) group->Unregister(*this);
}

void Toggle::UpdateGraphic() {
    if (Graphic* g = graphic.Get()) g->SetEnabled(isOn_);
}

bool ToggleGroup::AnyTogglesOn() const {
    return !ActiveToggles().empty();
}

// Returns a copy without dead references, so an event handler that changes membership does not
// disturb a loop over the result.
std::vector<Toggle*> ToggleGroup::toggles() const {
    std::vector<Toggle*> live;
    for (auto& ref : toggles_)
        if (Toggle* t = ref.Get()) live.push_back(t);
    return live;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> on;
    for (Toggle* t : toggles())
        if (t->isOn()) on.push_back(t);
    return on;
}

void ToggleGroup::SetAllTogglesOff() {
    // Lifts the guard in Set for the loop, as the last toggle on would otherwise refuse to go off.
    bool allowed = allowSwitchOff;
    allowSwitchOff = true;
    for (Toggle* t : toggles()) t->SetIsOn(false);
    allowSwitchOff = allowed;
}

void ToggleGroup::Register(Toggle& toggle) {
    if (std::find(toggles_.begin(), toggles_.end(), Ref<Toggle>(toggle)) == toggles_.end())
        toggles_.emplace_back(toggle);
}

void ToggleGroup::Unregister(Toggle& toggle) {
    std::erase(toggles_, Ref<Toggle>(toggle));
}

void ToggleGroup::NotifyToggleOn(Toggle& toggle, bool notify) {
    for (Toggle* other : toggles())
        if (other != &toggle && other->isOn()) other->Set(false, notify);
}

// With none on, the first to join is turned on through SetIsOn, so its event fires at start.
void ToggleGroup::EnsureValidState() {
    auto on = ActiveToggles();
    if (on.empty()) {
        auto all = toggles();
        if (!allowSwitchOff && !all.empty()) all.front()->SetIsOn(true);
        return;
    }
    // Several on from content: the first one wins.
    NotifyToggleOn(*on.front(), true);
}

}  // namespace stage
