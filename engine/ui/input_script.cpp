/*
 * Feeds scripted pointer and key events to the current EventSystem in two ways. Tap, Drag, Wheel
 * and PressKey run the engine's frames themselves, so a press and its release fall in different
 * frames. Planned taps wait in planned_ while the caller runs the frames: SendPlanned matches
 * frame numbers exactly, so it has to be called for each frame in turn, or presses and releases
 * are missed.
 */
#include "engine/ui/input_script.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/core/game_object.h"

namespace stage {

Vector2 InputScript::ScreenPointOf(std::string_view objectName) {
    GameObject* object = GameObject::FindByName(objectName);
    if (!object)
        throw std::runtime_error("no active object is named '" + std::string(objectName) + "'");
    return ScreenPointOf(*object);
}

Vector2 InputScript::ScreenPointOf(const GameObject& object) {
    RectTransform* rect = object.rectTransform();
    Vector2 screen;
    if (!rect || !EventSystem::Current().LocalToScreen(*rect, rect->rect().center(), screen))
        throw std::runtime_error("'" + object.name() + "' is not on a screen canvas");
    return screen;
}

void InputScript::Frames(int count) {
    for (int i = 0; i < count; ++i) engine_.RunFrame();
}

void InputScript::Tap(Vector2 screen) {
    auto& events = EventSystem::Current();
    events.PointerDown(pointerId_, screen);
    Frames(1);
    events.PointerUp(pointerId_, screen);
    Frames(1);
}

void InputScript::DoubleTap(std::string_view objectName) {
    // Found once, so the second tap hits the same screen point even if the first one moved the
    // object.
    Vector2 at = ScreenPointOf(objectName);
    Tap(at);
    Tap(at);
}

void InputScript::Drag(Vector2 from, Vector2 to, int steps) {
    auto& events = EventSystem::Current();
    // At least one move, so the pointer reaches `to` before the release. With 4 steps the moves go
    // to 1/4, 1/2, 3/4 and the whole way, and the drag runs 6 frames in all.
    steps = std::max(1, steps);
    events.PointerDown(pointerId_, from);
    Frames(1);
    for (int i = 1; i <= steps; ++i) {
        events.PointerMove(pointerId_, Vector2::Lerp(from, to, static_cast<float>(i) / steps));
        Frames(1);
    }
    events.PointerUp(pointerId_, to);
    Frames(1);
}

void InputScript::Drag(std::string_view objectName, Vector2 by, int steps) {
    Vector2 from = ScreenPointOf(objectName);
    Drag(from, from + by, steps);
}

void InputScript::Wheel(Vector2 screen, Vector2 notches) {
    EventSystem::Current().Scroll(screen, notches);
    Frames(1);
}

void InputScript::PressKey(KeyCode key) {
    auto& events = EventSystem::Current();
    events.KeyDown(key);
    Frames(1);
    events.KeyUp(key);
    Frames(1);
}

void InputScript::PlanTap(int frame, Vector2 screen) {
    PlannedTap tap;
    tap.frame = frame;
    tap.screen = screen;
    Plan(std::move(tap));
}

void InputScript::PlanTap(int frame, std::string objectName) {
    PlannedTap tap;
    tap.frame = frame;
    tap.objectName = std::move(objectName);
    Plan(std::move(tap));
}

void InputScript::Plan(PlannedTap tap) {
    // Fingers side by side take the pointer ids after this script's own.
    int together = 0;
    // With pointerId_ 0, three taps planned for frame 30 get ids 0, 1 and 2, and one for frame 31
    // gets 0 again.
    for (const PlannedTap& other : planned_) together += other.frame == tap.frame;
    tap.pointerId = pointerId_ + together;
    planned_.push_back(std::move(tap));
}

void InputScript::SendPlanned(int frame) {
    auto& events = EventSystem::Current();
    // Releases first: a finger lifts before it taps again.
    for (PlannedTap& tap : planned_) {
        // Only a press that was really sent is released, at the point where it went down even if
        // the object has moved since. The reset keeps a repeated call from releasing it twice.
        if (tap.frame + 1 == frame && tap.pressedAt) {
            events.PointerUp(tap.pointerId, *tap.pressedAt);
            tap.pressedAt.reset();
        }
    }
    for (PlannedTap& tap : planned_) {
        if (tap.frame != frame) continue;
        // A missing object throws before pressedAt is set, so no release follows for that tap.
        tap.pressedAt = tap.objectName.empty() ? tap.screen : ScreenPointOf(tap.objectName);
        events.PointerDown(tap.pointerId, *tap.pressedAt);
    }
}

}  // namespace stage
