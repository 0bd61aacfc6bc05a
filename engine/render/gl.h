// stage — the OpenGL ES 3.0 headers and small helpers every renderer file shares.
//
// Main thread only: every GL call needs the one context that the RenderSystem made current.
#pragma once

#include <GLES3/gl3.h>

#include <stdexcept>
#include <string>

namespace stage {

// A device that cannot be created, a shader that does not compile, a target that is not
// complete: raised with a message that says which and why.
class GraphicsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws GraphicsError naming `what` when GL has recorded an error since the last check.
void CheckGlError(const char* what);

}  // namespace stage
