// stage — Canvas: the root of a UI tree, and how it maps onto a target.
//
// ScreenOverlay canvases cover the screen and are drawn after every camera; ScreenCamera
// canvases cover the view of their worldCamera and are drawn by it (into its render texture
// or the screen); WorldSpace canvases live in world units and are drawn by every camera
// that sees their layer. For the two screen modes the canvas sizes its own RectTransform to
// the target: with ScaleWithScreenSize the target is seen as the reference resolution
// (1080×1920 for the editor), matched by width, height or between (matchWidthOrHeight
// 0..1, in log space); with ConstantPixelSize one unit is scaleFactor pixels.
//
// Drawing walks the tree in hierarchy order (depth first, children in sibling order),
// skipping inactive objects and disabled graphics. Group opacity multiplies down; rect masks
// scissor; masks clip through the stencil. Consecutive graphics sharing texture, material
// and clip are one draw call. Main thread.
#pragma once

#include "engine/core/ref.h"
#include "engine/core/vector.h"
#include "engine/render/camera.h"
#include "engine/render/drawable.h"
#include "engine/ui/ui_mesh.h"

namespace stage {

enum class CanvasRenderMode { ScreenOverlay, ScreenCamera, WorldSpace };
enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };

class Canvas final : public Drawable {
    STAGE_COMPONENT(Canvas, Drawable)

  public:
    CanvasRenderMode renderMode = CanvasRenderMode::ScreenOverlay;
    Ref<Camera> worldCamera;
    int canvasSortingOrder = 0;
    CanvasScaleMode scaleMode = CanvasScaleMode::ConstantPixelSize;
    Vector2 referenceResolution{1080, 1920};
    float matchWidthOrHeight = 0;
    float scaleFactor = 1;

    DrawableSpace space() const override;
    Camera* boundCamera() const override;
    int sortingOrder() const override { return canvasSortingOrder; }
    void Draw(DrawContext& context) override;

    // Target pixels per canvas unit for a target of that size (screen modes).
    float ScaleFor(int targetWidth, int targetHeight) const;
    // Sizes the canvas's RectTransform for a target of that size (screen modes); drawing
    // does this itself, and layout code that runs earlier can call it.
    void FitTo(int targetWidth, int targetHeight);

  private:
    UiMesh mesh_;
};

}  // namespace stage
