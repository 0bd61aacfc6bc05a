/*
 * Turns a canvas's object tree into batched draws. Draw picks a draw space and a projection for
 * the render mode, then a CanvasWalker visits the tree depth first, handing opacity, scissor and
 * stencil depth down by value. For each visible graphic the walker fills the shared mesh, lets
 * modifiers change it, moves its vertices into draw space and adds it to the batcher. The screen
 * modes first resize the canvas to the target, and both the projection and the pixel scale depend
 * on that size.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/core/game_object.h"
#include "engine/core/rect_transform.h"
#include "engine/render/draw_batcher.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/mask.h"
#include "engine/ui/mesh_modifier.h"
#include "engine/ui/rect_mask.h"

namespace stage {

// The content name "sortingOrder" binds to canvasSortingOrder, because sortingOrder is already the
// method overridden from Drawable.
STAGE_REGISTER(Canvas) {
    type.Field("renderMode", &Canvas::renderMode)
        .Field("worldCamera", &Canvas::worldCamera)
        .Field("sortingOrder", &Canvas::canvasSortingOrder)
        .Field("scaleMode", &Canvas::scaleMode)
        .Field("referenceResolution", &Canvas::referenceResolution)
        .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .Field("scaleFactor", &Canvas::scaleFactor);
}

DrawableSpace Canvas::space() const {
    switch (renderMode) {
        case CanvasRenderMode::ScreenOverlay:
            return DrawableSpace::ScreenOverlay;
        case CanvasRenderMode::ScreenCamera:
            // Without a camera, a camera canvas falls back to the overlay, so it still shows.
            return worldCamera ? DrawableSpace::CameraBound : DrawableSpace::ScreenOverlay;
        case CanvasRenderMode::WorldSpace:
            return DrawableSpace::World;
    }
    return DrawableSpace::ScreenOverlay;
}

Camera* Canvas::boundCamera() const {
    return worldCamera.Get();
}

float Canvas::ScaleFor(int width, int height) const {
    // An unusable reference size falls back to constant scaling, which avoids dividing by zero.
    // The factor returned here is above zero because FitTo divides by it.
    if (scaleMode == CanvasScaleMode::ConstantPixelSize || referenceResolution.x <= 0 ||
        referenceResolution.y <= 0)
        return scaleFactor > 0 ? scaleFactor : 1;
    // Blending in log space makes doubling and halving weigh the same. For reference 1080x1920 and
    // target 2160x1920, w is 1 and h is 0: a match of 0 gives scale 2, 1 gives scale 1, and 0.5
    // gives about 1.41.
    float w = std::log2(width / referenceResolution.x);
    float h = std::log2(height / referenceResolution.y);
    float t = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    return std::exp2(w + (h - w) * t);
}

void Canvas::FitTo(int width, int height) {
    RectTransform* rt = gameObject().rectTransform();
    if (!rt) return;
    float s = ScaleFor(width, height);
    // With both anchors on one point the size delta is the size itself. A 2160x1920 target at
    // scale 2 gives a canvas of 1080x960 units.
    rt->SetAnchorMin({0.5f, 0.5f});
    rt->SetAnchorMax({0.5f, 0.5f});
    rt->SetSizeDelta({width / s, height / s});
}

namespace {

// What an object inherits from its ancestors. An absent scissor means no clipping, while one of
// zero size hides everything.
struct WalkState {
    float alpha = 1;
    std::optional<ScissorRect> scissor;
    int stencilDepth = 0;
};

ScissorRect Intersect(const ScissorRect& a, const ScissorRect& b) {
    int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

class CanvasWalker {
  public:
    CanvasWalker(DrawContext& context, UiMesh& mesh, const Matrix4x4& toDrawSpace,
                 const Matrix4x4& projection, float pixelsPerUnit)
        : context_(context),
          mesh_(mesh),
          toDrawSpace_(toDrawSpace),
          projection_(projection),
          pixelsPerUnit_(pixelsPerUnit) {}

    // The state is a copy, so what one object changes reaches its own subtree but not its
    // siblings.
    void Walk(GameObject& object, WalkState state, bool isRoot) {
        if (!object.activeSelf()) return;
        // Nested groups at 0.5 and 0.5 give 0.25; if the inner one ignores its parents, it starts
        // again at 0.5.
        if (auto* group = object.GetComponent<CanvasGroup>(); group && group->enabled())
            state.alpha = group->ignoreParentGroups ? group->alpha() : state.alpha * group->alpha();
        if (!isRoot && object.GetComponent<Canvas>()) {
            // A nested canvas draws its own tree (it is a drawable of its own).
            return;
        }
        Graphic* graphic = object.GetComponent<Graphic>();
        if (graphic && !graphic->enabled()) graphic = nullptr;
        Mask* mask = object.GetComponent<Mask>();
        // A mask needs an enabled graphic to supply its shape. At depth 255 a further mask is
        // drawn as an ordinary graphic and its children keep the current depth.
        bool masking = mask && mask->enabled() && graphic && state.stencilDepth < 255;

        if (masking) {
            // The shape is drawn at the parent's depth and the children one deeper. For an
            // outermost mask that is reference 0 here, 1 for the children and 1 again when
            // closing.
            DrawGraphic(*graphic, state, StencilStep::Increment, mask->showMaskGraphic);
        } else if (graphic) {
            DrawGraphic(*graphic, state,
                        state.stencilDepth > 0 ? StencilStep::Test : StencilStep::None, true);
        }
        WalkState inner = state;
        if (masking) inner.stencilDepth = state.stencilDepth + 1;
        // Goes into the inner state only, so a rect mask clips the children but not the graphic on
        // its own object.
        if (auto* rectMask = object.GetComponent<RectMask>(); rectMask && rectMask->enabled()) {
            ScissorRect clip = ScissorOf(object);
            inner.scissor = state.scissor ? Intersect(*state.scissor, clip) : clip;
        }
        for (GameObject* child : object.children()) Walk(*child, inner, false);
        if (masking) {
            // Close the mask's area again so that its siblings are not clipped by it.
            WalkState closing = state;
            // Built from the outer state rather than the inner one: the closing draw needs the
            // same scissor and alpha as the opening draw, or some pixels would stay counted.
            closing.stencilDepth = state.stencilDepth + 1;
            DrawGraphic(*graphic, closing, StencilStep::Decrement, false);
        }
    }

  private:
    // The screen-aligned pixel bounds of an object's rect.
    ScissorRect ScissorOf(GameObject& object) {
        RectTransform* rt = object.rectTransform();
        // Without a rect there is nothing to clip by, so the whole target is used.
        if (!rt) return {0, 0, context_.target.width, context_.target.height};
        Rect r = rt->rect();
        Matrix4x4 toClip = projection_ * toDrawSpace_ * object.transform().localToWorldMatrix();
        float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
        // All four corners are needed because a rotated rect has its extremes at any of them; the
        // result is the box around it.
        for (Vector2 corner :
             {r.min(), r.max(), Vector2{r.x, r.y + r.height}, Vector2{r.x + r.width, r.y}}) {
            Vector3 ndc = toClip.MultiplyPoint(Vector3(corner));
            // Maps -1..1 to pixels: 0 on a target 1080 wide becomes 540.
            float px = (ndc.x * 0.5f + 0.5f) * context_.target.width;
            float py = (ndc.y * 0.5f + 0.5f) * context_.target.height;
            minX = std::min(minX, px), maxX = std::max(maxX, px);
            minY = std::min(minY, py), maxY = std::max(maxY, py);
        }
        // Rounds the edges, not the size, so two rects sharing an edge meet on the same pixel.
        // Edges at 10.4 and 20.6 become 10 and 21, a width of 11.
        int x0 = static_cast<int>(std::lround(minX)), y0 = static_cast<int>(std::lround(minY));
        int x1 = static_cast<int>(std::lround(maxX)), y1 = static_cast<int>(std::lround(maxY));
        return Intersect({x0, y0, x1 - x0, y1 - y0},
                         {0, 0, context_.target.width, context_.target.height});
    }

    void DrawGraphic(Graphic& graphic, const WalkState& state, StencilStep stencil,
                     bool colorWrite) {
        mesh_.Clear();
        // The absolute value keeps the density positive for graphics mirrored by a negative scale.
        GraphicContext graphicContext{pixelsPerUnit_ *
                                      std::fabs(graphic.transform().lossyScale().y)};
        graphic.PopulateMesh(mesh_, graphicContext);
        if (mesh_.empty()) return;
        Rect rect = graphic.rect();
        // Modifiers run in component order, each on the result of the one before, and while the
        // vertices are still in the graphic's local space.
        for (auto& component : graphic.gameObject().components())
            if (auto* modifier = dynamic_cast<MeshModifier*>(component.get());
                modifier && modifier->enabled())
                modifier->ModifyMesh(mesh_, rect);

        Matrix4x4 toSpace = toDrawSpace_ * graphic.transform().localToWorldMatrix();
        // Positions and opacity are baked into the vertices, so graphics with different transforms
        // or alphas can share one draw state and one matrix.
        for (Vertex& v : mesh_.vertices) {
            Vector3 p = toSpace.MultiplyPoint({v.x, v.y, v.z});
            v.x = p.x, v.y = p.y, v.z = p.z;
            v.a *= state.alpha;
        }
        DrawState draw;
        Material* material = graphic.materialForRendering();
        bool isDefault = material == Graphic::DefaultMaterial().get();
        bool stencilWrite = stencil == StencilStep::Increment || stencil == StencilStep::Decrement;
        // Writing a mask's shape uses the plain UI shader with an alpha clip, whatever
        // material the graphic shows with.
        if (!isDefault && !(stencilWrite && !colorWrite)) {
            draw.shader = material->shader().get();
            draw.material = material;
        }
        Texture* texture = graphic.mainTexture();
        draw.texture = texture ? texture->glTexture() : 0;
        if (state.scissor) {
            draw.scissor = true;
            draw.scissorRect = *state.scissor;
            // Nothing could show through an empty scissor. A mask's opening and closing draws
            // carry the same scissor, so they are skipped together and the count stays balanced.
            if (state.scissor->width <= 0 || state.scissor->height <= 0) return;
        }
        draw.stencil = stencil;
        draw.stencilRef = state.stencilDepth;
        draw.colorWrite = colorWrite;
        // When writing the stencil, nearly transparent pixels are left out of the mask's shape; -1
        // lies below every alpha and so drops nothing.
        draw.alphaClip = stencilWrite ? 0.001f : -1.0f;
        draw.matrix = projection_;
        context_.batcher.Add(draw, mesh_.vertices.data(), mesh_.vertices.size(),
                             mesh_.indices.data(), mesh_.indices.size());
    }

    DrawContext& context_;
    UiMesh& mesh_;
    Matrix4x4 toDrawSpace_;
    Matrix4x4 projection_;
    float pixelsPerUnit_;
};

}  // namespace

void Canvas::Draw(DrawContext& context) {
    RectTransform* rt = gameObject().rectTransform();
    if (!rt) return;
    Matrix4x4 toDrawSpace, projection;
    float pixelsPerUnit = 1;
    if (renderMode == CanvasRenderMode::WorldSpace && context.camera) {
        // World units straight through the camera.
        projection = context.viewProjection;
        // The walker already applies each object's local-to-world matrix, so world space needs no
        // further step.
        toDrawSpace = Matrix4x4::identity();
        float halfHeight = context.camera->orthographicSize;
        // An orthographic size is half the view height: a size of 5 on a target 1000 pixels high
        // gives 1000 / 10 = 100 pixels per unit.
        pixelsPerUnit = halfHeight > 0 ? context.target.height / (2 * halfHeight) : 1;
    } else {
        // Must come before the rect is read below, since the projection spans exactly that rect
        // across the target.
        FitTo(context.target.width, context.target.height);
        pixelsPerUnit = ScaleFor(context.target.width, context.target.height);
        Rect r = rt->rect();
        // Canvas space is the canvas object's own space, whatever its transform says.
        toDrawSpace = transform().worldToLocalMatrix();
        projection = Matrix4x4::Ortho(r.x, r.x + r.width, r.y, r.y + r.height, -1000, 1000);
    }
    // Masks count up from zero and close again, so the stencil ends as it began.
    context.batcher.Flush();
    CanvasWalker walker(context, mesh_, toDrawSpace, projection, pixelsPerUnit);
    walker.Walk(gameObject(), WalkState{}, true);
    context.batcher.Flush();
}

}  // namespace stage
