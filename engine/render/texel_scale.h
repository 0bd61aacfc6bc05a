// stage — how many texels a batch's triangles cover per target pixel.
//
// The batcher asks this of a trilinear, mipmapped texture before it draws: where no
// triangle shrinks the picture by √2 or more, GL's level of detail stays below 0.5, so
// sampling the full-size level alone (bilinear, nearest mip) gives the picture its full
// detail at half the texture reads of trilinear blending, which matters on a software
// rasteriser. The scale of an affine triangle is constant, so each one is measured once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/matrix4x4.h"

namespace stage {

struct Vertex;

// The largest of the triangles' texel-per-pixel scales (the longer of the two screen-axis
// derivatives of the texel position, as GL's level of detail measures it), for `vertices`
// in model space drawn with `toClip` into a `targetWidth`×`targetHeight` viewport and a
// `textureWidth`×`textureHeight` texture. Infinity when a triangle is drawn in perspective
// (its scale varies across it); 0 when every triangle is degenerate.
float MaxTexelsPerPixel(const Vertex* vertices, const std::uint32_t* indices,
                        std::size_t indexCount, const Matrix4x4& toClip, int targetWidth,
                        int targetHeight, int textureWidth, int textureHeight);

}  // namespace stage
