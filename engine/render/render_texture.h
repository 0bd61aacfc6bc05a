// stage — textures that cameras draw into.
//
// A colour buffer of 32-bit RGBA, an optional 16-bit depth buffer and always an 8-bit
// stencil buffer (stencil masks need it). Any size up to the device's limit; made and
// released at run time. GL objects are created on first use (main thread, with a device)
// and can be released early with Release(); the next use creates them again, cleared.
#pragma once

#include <memory>
#include <string>

#include "engine/render/render_target.h"
#include "engine/render/texture.h"

namespace stage {

enum class DepthBuffer { None, Depth16 };

class RenderTexture final : public Texture {
  public:
    // Throws std::invalid_argument for a size that is not positive.
    static std::shared_ptr<RenderTexture> Create(int width, int height,
                                                 DepthBuffer depth = DepthBuffer::None,
                                                 std::string name = {});
    ~RenderTexture() override;
    std::string_view TypeName() const override { return "RenderTexture"; }

    DepthBuffer depth() const { return depth_; }
    bool isCreated() const;
    // Creates the GL objects if needed (throws GraphicsError without a device or when the
    // framebuffer is incomplete).
    void Create();
    void Release();
    RenderTarget target();
    unsigned glTexture() override;

  private:
    struct Private {};

  public:
    RenderTexture(Private, int width, int height, DepthBuffer depth, std::string name);

  private:
    DepthBuffer depth_;
    unsigned framebuffer_ = 0;
    unsigned depthStencil_ = 0;
};

}  // namespace stage
