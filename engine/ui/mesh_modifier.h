// stage — components that change the mesh of the graphic on their object (gradient, tone).
//
// The canvas calls ModifyMesh on every enabled modifier of a graphic's object, in component
// order, after the graphic filled its mesh and before it is drawn. Main thread.
#pragma once

#include "engine/core/component.h"
#include "engine/core/rect.h"
#include "engine/ui/ui_mesh.h"

namespace stage {

class MeshModifier : public Component {
    STAGE_COMPONENT(MeshModifier, Component)

  public:
    // `rect` is the graphic's rect (its own space), which the mesh positions are in.
    virtual void ModifyMesh(UiMesh& mesh, const Rect& rect) = 0;
};

}  // namespace stage
