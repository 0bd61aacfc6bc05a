/*
 * Registers the camera's fields by name, builds its orthographic world-to-clip matrix, and enters
 * or leaves the render system's camera list as the component is enabled and disabled.
 */
#include "engine/render/camera.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/render_system.h"

namespace stage {

STAGE_REGISTER(Camera) {
    type.Field("clearFlags", &Camera::clearFlags)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("cullingMask", &Camera::cullingMask)
        .Field("depth", &Camera::depth)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("targetTexture", &Camera::targetTexture_);
}

Matrix4x4 Camera::ViewProjection(int width, int height) const {
    float halfHeight = orthographicSize;
    // Size 5 on a 1280×720 target gives a half width of about 8.89. A zero height falls back to a
    // square view instead of dividing by zero.
    float halfWidth = height > 0
                          ? halfHeight * static_cast<float>(width) / static_cast<float>(height)
                          : halfHeight;
    Matrix4x4 projection = Matrix4x4::Ortho(-halfWidth, halfWidth, -halfHeight, halfHeight,
                                            nearClipPlane, farClipPlane);
    // The view ignores the camera's scale: only where it is and how it is turned.
    const Transform& t = transform();
    // Inverting the camera's placement in the world brings world points into its space; the
    // product below applies this first, then the projection.
    Matrix4x4 view = Matrix4x4::TRS(t.position(), t.rotation(), Vector3::one()).Inverse();
    return projection * view;
}

void Camera::OnEnable() {
    Engine::Current().Service<RenderSystem>().AddCamera(*this);
}

void Camera::OnDisable() {
    // The lookup may find no render system, in which case there is no list to leave.
    if (auto* system = RenderSystem::Find()) system->RemoveCamera(*this);
}

}  // namespace stage
