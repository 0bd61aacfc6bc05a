// PreviewFitter — keeps a preview's rect at its canvas shape inside its parent's rect: as large
// as fits, centred, with the aspect `aspectRatio` (width / height). The editor lays out the
// space between its header and its tool panel, and each preview fits itself into it, so a
// portrait window and a landscape one both show the whole composition undistorted.
// Fits every frame in the update phase, before the canvas lays out and draws. Main thread.
#pragma once

#include "engine/core/stage.h"

class PreviewFitter : public stage::Component {
    STAGE_COMPONENT(PreviewFitter, stage::Component)

  public:
    float aspectRatio = 9.0f / 16.0f;

    // Sizes the rect now (every frame does it too).
    void Fit();

  protected:
    void Update() override { Fit(); }
};
