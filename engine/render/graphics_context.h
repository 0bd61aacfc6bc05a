// stage — where GL draws: the context the renderer works in.
//
// The renderer does not create windows. A host supplies a GraphicsContext: the headless one
// (EGL without a surface, Mesa's llvmpipe on a desktop) or, later, the context of an SDL2
// window. There is one context, made current on the main thread for the engine's lifetime.
// The RenderSystem owns the context it is given.
#pragma once

#include <string>

namespace stage {

class GraphicsContext {
  public:
    virtual ~GraphicsContext() = default;

    virtual void MakeCurrent() = 0;
    // Shows the back buffer (a window); a headless context has nothing to show.
    virtual void Present() = 0;
    // True when framebuffer 0 is a real screen (a window's back buffer). A headless context
    // has none, so the renderer makes an offscreen screen target instead.
    virtual bool hasScreen() const = 0;
    // The size of framebuffer 0 in pixels, when there is one.
    virtual int screenWidth() const = 0;
    virtual int screenHeight() const = 0;
    // "EGL surfaceless, llvmpipe (LLVM 15.0.6, 256 bits)": for the log and bug reports.
    virtual std::string description() const = 0;
};

}  // namespace stage
