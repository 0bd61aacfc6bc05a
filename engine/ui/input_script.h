// stage — scripted input: taps, double taps, drags, wheel turns and keys, frame by frame.
//
//   InputScript script(engine);
//   script.Tap("PlayButton");                    // press, a frame, release, a frame
//   script.Drag("Row", {-300, 0});               // along a straight line, one move a frame
//   EXPECT_EQ(slider.value(), 3);
//
// A caller that runs the frames itself (the headless player) plans taps by frame number instead
// and sends what is due before each frame:
//
//   script.PlanTap(30, "PlayButton");
//   for (int frame = 1; ...; ++frame) { script.SendPlanned(frame); engine.RunFrame(); }
//
// Objects are found by name among the active objects of the loaded scenes and aimed at the
// centre of their rect on the screen. What the script sends goes through the event system
// exactly as the window's input does, so hit testing decides what it reaches. Tests and the
// headless player use it. Throws std::runtime_error for an object that is missing or on no
// screen canvas. Main thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/event_system.h"

namespace stage {

class InputScript {
  public:
    explicit InputScript(Engine& engine, int pointerId = 0)
        : engine_(engine), pointerId_(pointerId) {}

    // The screen point at the centre of the object's rect.
    static Vector2 ScreenPointOf(std::string_view objectName);
    static Vector2 ScreenPointOf(const GameObject& object);

    void Frames(int count);
    void Tap(Vector2 screen);
    void Tap(std::string_view objectName) { Tap(ScreenPointOf(objectName)); }
    // Two taps in quick succession (one frame apart).
    void DoubleTap(std::string_view objectName);
    // Press at `from`, move to `to` in `steps` moves (a frame each), release there.
    void Drag(Vector2 from, Vector2 to, int steps = 6);
    void Drag(std::string_view objectName, Vector2 by, int steps = 6);
    // Wheel notches over the point, then a frame.
    void Wheel(Vector2 screen, Vector2 notches);
    // Key down, a frame, key up, a frame.
    void PressKey(KeyCode key);

    // A tap pressed before frame `frame` runs and released before the next one, at a screen
    // point or on an object (found when the press is sent). Taps planned for the same frame are
    // fingers side by side; taps in later frames are the same finger again, as a person
    // double-tapping uses one finger. Frames count from 1.
    void PlanTap(int frame, Vector2 screen);
    void PlanTap(int frame, std::string objectName);
    // Sends the releases and then the presses of the planned taps that are due before frame
    // `frame` runs. Throws std::runtime_error for a planned object that is missing.
    void SendPlanned(int frame);

  private:
    struct PlannedTap {
        int frame = 1;
        std::string objectName;  // empty: at `screen`
        Vector2 screen;
        int pointerId = 0;
        std::optional<Vector2> pressedAt;  // where the press went, for its release
    };
    void Plan(PlannedTap tap);

    Engine& engine_;
    int pointerId_;
    std::vector<PlannedTap> planned_;
};

}  // namespace stage
