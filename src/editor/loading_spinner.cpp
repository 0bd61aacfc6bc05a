/*
 * Advances the object's local z angle each frame by unscaled time.
 */
#include "src/editor/loading_spinner.h"

#include <cmath>

STAGE_REGISTER(LoadingSpinner) {
    type.Field("degreesPerSecond", &LoadingSpinner::degreesPerSecond);
}

void LoadingSpinner::Update() {
    stage::Transform& turned = transform();
    stage::Vector3 angles = turned.localEulerAngles();
    // The remainder keeps the angle within one turn, so float precision holds.
    angles.z = std::fmod(angles.z + degreesPerSecond * stage::Time::unscaledDeltaTime(), 360.0f);
    turned.SetLocalEulerAngles(angles);
}
