/*
 * Builds a render texture's GL objects lazily and ties them to the device they were made on.
 * target() and glTexture() both go through the member Create(), which returns at once while the
 * objects are live and otherwise allocates colour, depth/stencil and framebuffer and clears them.
 * The epoch stored with the colour texture tells whether the names still mean anything. Release()
 * zeroes names and epoch, so the next use takes the same path from the start.
 */
#include "engine/render/render_texture.h"

#include <stdexcept>

#include "engine/render/gl.h"
#include "engine/render/graphics_device.h"

namespace stage {

RenderTexture::RenderTexture(Private, int width, int height, DepthBuffer depth, std::string name)
    : Texture(width, height, std::move(name)), depth_(depth) {
    // No CPU copy is kept, so ReadPixels() throws for a render texture.
    readable_ = false;
    colorSpace_ = ColorSpace::Srgb;
}

std::shared_ptr<RenderTexture> RenderTexture::Create(int width, int height, DepthBuffer depth,
                                                     std::string name) {
    if (width <= 0 || height <= 0)
        throw std::invalid_argument("render texture '" + name + "': size " + std::to_string(width) +
                                    "×" + std::to_string(height) + " is not positive");
    return std::make_shared<RenderTexture>(Private{}, width, height, depth, std::move(name));
}

RenderTexture::~RenderTexture() {
    // Release() zeroes glName_, so the base destructor that runs next finds no texture left to
    // delete.
    Release();
}

bool RenderTexture::isCreated() const {
    return framebuffer_ != 0 && GraphicsDevice::IsLive(epoch_);
}

void RenderTexture::Create() {
    // Names left from a dead epoch fail this test too; they are overwritten below, not deleted.
    if (isCreated()) return;
    GraphicsDevice* device = GraphicsDevice::Current();
    if (!device)
        throw GraphicsError("render texture '" + name() + "': cannot create without a GL device");
    if (width_ > device->maxTextureSize() || height_ > device->maxTextureSize())
        throw GraphicsError("render texture '" + name() + "': " + std::to_string(width_) + "×" +
                            std::to_string(height_) + " is larger than the device's limit of " +
                            std::to_string(device->maxTextureSize()));
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // Name and epoch are stored before anything can fail: ApplySampling() reads both, and
    // Release() needs the live epoch to delete a half-built set.
    AdoptGlTexture(texture, device->epoch());
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, width_, height_);
    glHasPixels_ = true;  // GL draws its pixels, or the CPU compositor writes them back
    mipCount_ = 1;
    ApplySampling();

    glGenRenderbuffers(1, &depthStencil_);
    glBindRenderbuffer(GL_RENDERBUFFER, depthStencil_);
    // Format and attachment point must agree, so this choice and the one in
    // glFramebufferRenderbuffer below both test depth_.
    glRenderbufferStorage(GL_RENDERBUFFER,
                          depth_ == DepthBuffer::None ? GL_STENCIL_INDEX8 : GL_DEPTH24_STENCIL8,
                          width_, height_);

    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glFramebufferRenderbuffer(
        GL_FRAMEBUFFER,
        depth_ == DepthBuffer::None ? GL_STENCIL_ATTACHMENT : GL_DEPTH_STENCIL_ATTACHMENT,
        GL_RENDERBUFFER, depthStencil_);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        // Besides deleting the objects, this zeroes framebuffer_; otherwise isCreated() would
        // report the incomplete framebuffer as ready on the next call.
        Release();
        throw GraphicsError("render texture '" + name() + "': framebuffer incomplete (status " +
                            std::to_string(status) + ")");
    }
    // Fresh storage has undefined contents, hence the clear to transparent black. The new
    // framebuffer is still bound when Create() returns.
    glClearColor(0, 0, 0, 0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    CheckGlError("render texture creation");
}

void RenderTexture::Release() {
    // In a later epoch the same numbers could belong to other objects, so names are deleted only
    // while their own device lives.
    if (GraphicsDevice::IsLive(epoch_)) {
        if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
        if (depthStencil_) glDeleteRenderbuffers(1, &depthStencil_);
        if (glName_) {
            GraphicsDevice::Current()->ForgetSampling(glName_);
            glDeleteTextures(1, &glName_);
        }
    }
    framebuffer_ = depthStencil_ = glName_ = 0;
    epoch_ = 0;
}

RenderTarget RenderTexture::target() {
    Create();
    return {framebuffer_, width_, height_, glName_};
}

unsigned RenderTexture::glTexture() {
    Create();
    return glName_;
}

}  // namespace stage
