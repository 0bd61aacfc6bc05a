// stage — a GL ES 3.0 context with no window, for the render command and tests.
//
// Made through EGL on Mesa's surfaceless platform (no X, no Wayland, no GPU needed); if that
// platform is missing it falls back to the default display with a 1×1 pbuffer. Create()
// throws GraphicsError saying what failed. Main thread; owned by the RenderSystem.
#pragma once

#include <memory>
#include <string>

#include "engine/render/graphics_context.h"

namespace stage {

class HeadlessContext final : public GraphicsContext {
  public:
    static std::unique_ptr<HeadlessContext> Create();
    ~HeadlessContext() override;

    void MakeCurrent() override;
    void Present() override {}
    bool hasScreen() const override { return false; }
    int screenWidth() const override { return 0; }
    int screenHeight() const override { return 0; }
    std::string description() const override { return description_; }

  private:
    HeadlessContext() = default;

    void* display_ = nullptr;  // EGLDisplay
    void* context_ = nullptr;  // EGLContext
    void* surface_ = nullptr;  // EGLSurface, only on the pbuffer path
    std::string description_;
};

}  // namespace stage
