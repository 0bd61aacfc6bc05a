/*
 * Maps each phase of the frame to a fixed lowercase name through one switch; the returned views
 * point at string literals, so they stay valid for the whole run.
 */
#include "engine/core/frame_phase.h"

namespace stage {

std::string_view FramePhaseName(FramePhase phase) {
    switch (phase) {
        case FramePhase::Clock:
            return "clock";
        case FramePhase::Inbox:
            return "inbox";
        case FramePhase::Input:
            return "input";
        case FramePhase::Start:
            return "start";
        case FramePhase::Update:
            return "update";
        case FramePhase::Tasks:
            return "tasks";
        case FramePhase::Invokes:
            return "invokes";
        case FramePhase::Tweens:
            return "tweens";
        case FramePhase::Animation:
            return "animation";
        case FramePhase::Late:
            return "late";
        case FramePhase::Render:
            return "render";
        case FramePhase::Capture:
            return "capture";
        case FramePhase::End:
            return "end";
    }
    // Reached only by a value that is no enumerator, such as 0, since the phases count from 1.
    return "?";
}

}  // namespace stage
