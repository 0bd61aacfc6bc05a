// stage — what cameras and the screen draw: the base of canvases and, later, particles.
//
// A Drawable registers with the RenderSystem while it is enabled on an active object. Each
// frame the RenderSystem asks every camera to draw the drawables whose layer it culls in
// (world-space ones, and those bound to that very camera), ordered by sortingOrder and then
// by the order they were enabled; screen overlays are drawn last, straight onto the screen.
// Main thread.
#pragma once

#include "engine/core/component.h"
#include "engine/core/matrix4x4.h"
#include "engine/render/render_target.h"

namespace stage {

class Camera;
class DrawBatcher;

enum class DrawableSpace {
    ScreenOverlay,  // drawn over the screen after the cameras, in target pixels
    CameraBound,    // drawn by one camera only, filling its view
    World,          // drawn by every camera that sees its layer, in world units
};

// What a drawable needs to know about where it is being drawn.
struct DrawContext {
    DrawBatcher& batcher;
    RenderTarget target;
    Camera* camera = nullptr;  // null for screen overlays
    Matrix4x4 viewProjection;  // world to clip space (cameras); identity for overlays
};

class Drawable : public Component {
    STAGE_COMPONENT(Drawable, Component)

  public:
    virtual DrawableSpace space() const = 0;
    // The camera a CameraBound drawable belongs to.
    virtual Camera* boundCamera() const { return nullptr; }
    virtual int sortingOrder() const { return 0; }
    virtual void Draw(DrawContext& context) = 0;

  protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace stage
