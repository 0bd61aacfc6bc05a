/*
 * Adds each frame's turn to a stored copy of the angles, which Start takes from the object.
 */
#include "src/editor/rotate.h"

STAGE_REGISTER(Rotate) {
    type.Field("angle", &Rotate::angle);
}

namespace {
constexpr float kDegreesPerSecond = 100;
}

void Rotate::Start() {
    angle = transform().localEulerAngles();
}

void Rotate::Update() {
    angle.y += kDegreesPerSecond * stage::Time::deltaTime();
    transform().SetLocalEulerAngles(angle);
}
