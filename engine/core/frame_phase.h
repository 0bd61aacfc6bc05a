// stage — the thirteen phases of a frame, in order.
#pragma once

#include <string_view>

namespace stage {

enum class FramePhase {
    Clock = 1,  // unscaled delta from the clock; delta = unscaled × time scale
    Inbox,      // host messages; completions of background work
    Input,      // pointer and key events → UI events
    Start,      // Start() of components not yet started
    Update,     // Update() in creation order
    Tasks,      // resume timed tasks whose wait is over
    Invokes,    // due repeating invocations (game time)
    Tweens,     // scaled and unscaled tweens, then their completion callbacks
    Animation,  // animators sample their states
    Late,       // LateUpdate(); particle simulation, UI layout and meshes
    Render,     // cameras with a target texture, then the screen
    Capture,    // recorder inputs take the frame; the offline audio mix advances
    End,        // deferred destruction; pending scene load or activation
};

constexpr int kFramePhaseCount = 13;
std::string_view FramePhaseName(FramePhase phase);

}  // namespace stage
