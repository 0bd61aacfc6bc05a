// CanvasShapeMatch — lets the editor's canvas follow the screen's shape. On a screen narrower
// than the 1080×1920 reference (a phone) the canvas keeps its 1080 units of width, so the
// seven tool buttons always fit; on a wider one (a tablet, a desktop window) it keeps its
// 1920 units of height, so the header, the preview and the panels keep their heights and the
// extra width goes to the sides. Main thread.
#pragma once

#include "engine/core/stage.h"

class CanvasShapeMatch : public stage::Component {
    STAGE_COMPONENT(CanvasShapeMatch, stage::Component)

  protected:
    void Update() override;
};
