/*
 * Measures how strongly a batch of indexed triangles shrinks its texture on screen. Each
 * triangle's corners are projected to target pixels, its edges are paired with the same edges in
 * texels, and solving that 2×2 system gives the texel step per pixel along x and y. The largest
 * step wins, and a single triangle in perspective ends the search with infinity.
 */
#include "engine/render/texel_scale.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/render/draw_batcher.h"

namespace stage {

namespace {

struct Projected {
    float x = 0, y = 0, w = 1;  // x, y in target pixels
};

// Matrix elements are indexed column first, then row. Clip x 0 lands in the middle: 400 on a
// target 800 wide. A zero w is returned as w 0, which the caller answers with infinity.
Projected Project(const Vertex& v, const Matrix4x4& m, float width, float height) {
    const float cx = m.m[0][0] * v.x + m.m[1][0] * v.y + m.m[2][0] * v.z + m.m[3][0];
    const float cy = m.m[0][1] * v.x + m.m[1][1] * v.y + m.m[2][1] * v.z + m.m[3][1];
    const float cw = m.m[0][3] * v.x + m.m[1][3] * v.y + m.m[2][3] * v.z + m.m[3][3];
    if (cw == 0) return {0, 0, 0};
    return {(cx / cw * 0.5f + 0.5f) * width, (cy / cw * 0.5f + 0.5f) * height, cw};
}

}  // namespace

float MaxTexelsPerPixel(const Vertex* vertices, const std::uint32_t* indices,
                        std::size_t indexCount, const Matrix4x4& toClip, int targetWidth,
                        int targetHeight, int textureWidth, int textureHeight) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const float tw = static_cast<float>(textureWidth), th = static_cast<float>(textureHeight);
    const float vw = static_cast<float>(targetWidth), vh = static_cast<float>(targetHeight);
    float largest = 0;
    // One or two leftover indices at the end are ignored, and an empty batch gives 0.
    for (std::size_t i = 0; i + 2 < indexCount; i += 3) {
        const Vertex* v[3] = {&vertices[indices[i]], &vertices[indices[i + 1]],
                              &vertices[indices[i + 2]]};
        Projected p[3];
        for (int k = 0; k < 3; ++k) p[k] = Project(*v[k], toClip, vw, vh);
        // Unequal w: perspective, whose scale changes across the triangle.
        const float w0 = p[0].w;
        // The tolerance is relative to w0, so rounding in an affine matrix does not count as
        // perspective. Testing w0 <= 0 first also catches corners at or behind the eye.
        if (w0 <= 0 || std::fabs(p[1].w - w0) > 1e-5f * std::fabs(w0) ||
            std::fabs(p[2].w - w0) > 1e-5f * std::fabs(w0))
            return kInfinity;
        const float ex1 = p[1].x - p[0].x, ey1 = p[1].y - p[0].y;
        const float ex2 = p[2].x - p[0].x, ey2 = p[2].y - p[0].y;
        // Twice the signed area. Reversed winding flips this and the numerators below together, so
        // the scale is unaffected.
        const float det = ex1 * ey2 - ex2 * ey1;
        if (std::fabs(det) < 1e-6f) continue;  // covers no pixels
        // Example: 100×100 texels over 50×50 pixels with axis-aligned edges give det 2500, dudx =
        // 100 × 50 / 2500 = 2 and dvdy = 2, so the scale is 2.
        const float su1 = (v[1]->u - v[0]->u) * tw, sv1 = (v[1]->v - v[0]->v) * th;
        const float su2 = (v[2]->u - v[0]->u) * tw, sv2 = (v[2]->v - v[0]->v) * th;
        // The texel position's derivatives: [s1 s2] × inverse([e1 e2]).
        const float dudx = (su1 * ey2 - su2 * ey1) / det, dvdx = (sv1 * ey2 - sv2 * ey1) / det;
        const float dudy = (su2 * ex1 - su1 * ex2) / det, dvdy = (sv2 * ex1 - sv1 * ex2) / det;
        const float scale = std::max(std::hypot(dudx, dvdx), std::hypot(dudy, dvdy));
        largest = std::max(largest, scale);
    }
    return largest;
}

}  // namespace stage
