// stage — the base of everything a canvas draws: a colour, a material, a mesh.
//
// A Graphic sits on an object with a RectTransform under a Canvas. Each frame the canvas
// asks it for its mesh in the rect's own space (PopulateMesh), lets the mesh modifiers on
// the object change it, multiplies in the group opacity, and batches it with its
// neighbours. `color()` / `SetColor()` are what tweens drive. `raycastTarget` marks the
// graphic as one that the event system's pointer raycasts hit. Main thread.
#pragma once

#include <memory>

#include "engine/core/color.h"
#include "engine/core/component.h"
#include "engine/core/rect.h"
#include "engine/core/ref.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "engine/ui/ui_mesh.h"

namespace stage {

class Canvas;

// What a graphic may want to know about how it is drawn.
struct GraphicContext {
    float pixelsPerUnit = 1;  // target pixels per unit of the graphic's rect
};

class Graphic : public Component {
    STAGE_COMPONENT(Graphic, Component)

  public:
    bool raycastTarget = true;

    Color color() const { return color_; }
    void SetColor(Color color) { color_ = color; }

    // The material the graphic draws with: its own, or the shared default UI material.
    Material* material() const;
    void SetMaterial(Ref<Material> material) { material_ = material; }
    void SetMaterial(const std::shared_ptr<Material>& material) {
        material_ = Ref<Material>(material.get());
    }
    // What the canvas draws with after masking: masks here use the stencil state, not a
    // material of their own, so this is material().
    Material* materialForRendering() const { return material(); }
    bool hasOwnMaterial() const { return static_cast<bool>(material_); }
    // The material every graphic without one shares ("UI/Default").
    static const std::shared_ptr<Material>& DefaultMaterial();

    // The texture sampled; nullptr draws white.
    virtual Texture* mainTexture() const { return nullptr; }
    // Fills `mesh` (already empty) in the rect's own space.
    virtual void PopulateMesh(UiMesh& mesh, const GraphicContext& context) = 0;

    // The rect of the object's RectTransform (its own space); empty without one.
    Rect rect() const;

  protected:
    Color color_ = Color::white();
    Ref<Material> material_;
};

}  // namespace stage
