// stage — the OpenGL ES 3.0 headers and small helpers every renderer file shares.
//
// Main thread only: every GL call needs the one context that the RenderSystem made current.
#pragma once

#include <GLES3/gl3.h>

#include <string>

#include "engine/render/graphics_error.h"

namespace stage {

// Throws GraphicsError naming `what` when GL has recorded an error since the last check.
void CheckGlError(const char* what);

}  // namespace stage
