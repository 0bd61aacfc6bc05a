// stage — additive glows: how lights and lens flares show in the composition.
//
// GlowTexture() is a soft round spot made once per process (white, its alpha falling off
// smoothly from the centre to nothing at the rim); it keeps its pixels so that every new GL
// device can upload it again. GlowMaterial() makes a private additive material for one
// glowing component. AddGlowQuad() puts one camera-facing square into the batch.
// Main thread.
#pragma once

#include <memory>

#include "engine/core/color.h"
#include "engine/core/vector.h"
#include "engine/render/drawable.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"

namespace stage {

std::shared_ptr<Texture> GlowTexture();
std::shared_ptr<Material> GlowMaterial(const char* name);
// A square of side `size` world units centred on `center`, facing the camera.
void AddGlowQuad(DrawContext& context, Material& material, Texture& texture, Vector3 center,
                 float size, Color color);

}  // namespace stage
