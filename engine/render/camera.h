// stage — cameras: an orthographic view of some layers, drawn into a texture or the screen.
//
// A Camera clears its target (solid colour, or nothing), then draws the drawables whose
// layer is in its culling mask. Its view is centred on its object's position, 2 ×
// orthographicSize world units tall, as wide as the target's aspect. Cameras with a target
// texture render first, then those on the screen; within each group the lower depth first.
// The screen is the window's back buffer or, headless, the RenderSystem's offscreen screen.
// Main thread.
#pragma once

#include <memory>

#include "engine/core/color.h"
#include "engine/core/component.h"
#include "engine/core/matrix4x4.h"
#include "engine/core/ref.h"
#include "engine/render/render_target.h"
#include "engine/render/render_texture.h"

namespace stage {

enum class CameraClearFlags { SolidColor, DepthOnly, Nothing };

class Camera final : public Component {
    STAGE_COMPONENT(Camera, Component)

  public:
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    Color backgroundColor{0, 0, 0, 1};
    float orthographicSize = 5;
    int cullingMask = -1;  // bit n: layer n
    float depth = 0;
    float nearClipPlane = -1000;
    float farClipPlane = 1000;

    // The render texture drawn into, or none: the screen.
    Ref<RenderTexture> targetTexture() const { return targetTexture_; }
    void SetTargetTexture(Ref<RenderTexture> texture) { targetTexture_ = texture; }
    void SetTargetTexture(const std::shared_ptr<RenderTexture>& texture) {
        targetTexture_ = Ref<RenderTexture>(texture.get());
    }

    bool Sees(int layer) const {
        return layer >= 0 && layer < 32 && (cullingMask & (1 << layer)) != 0;
    }
    // World to clip space for a target of `width`×`height` pixels.
    Matrix4x4 ViewProjection(int width, int height) const;

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    Ref<RenderTexture> targetTexture_;
};

}  // namespace stage
