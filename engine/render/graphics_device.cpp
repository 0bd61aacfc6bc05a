#include "engine/render/graphics_device.h"

#include <atomic>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/render/draw_batcher.h"
#include "engine/render/gl.h"
#include "engine/render/shader.h"
#include "engine/render/shader_program.h"

namespace stage {

namespace {
GraphicsDevice* gCurrent = nullptr;
std::atomic<std::uint64_t> gNextEpoch{1};
}  // namespace

void CheckGlError(const char* what) {
    GLenum error = glGetError();
    if (error == GL_NO_ERROR) return;
    while (glGetError() != GL_NO_ERROR) {
    }
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", error);
    throw GraphicsError(std::string(what) + ": GL error " + code);
}

GraphicsDevice::GraphicsDevice(std::unique_ptr<GraphicsContext> context)
    : context_(std::move(context)), epoch_(gNextEpoch++) {
    if (!context_) throw GraphicsError("cannot create the GL device: no context");
    if (gCurrent) throw GraphicsError("cannot create a second GL device: one context per process");
    context_->MakeCurrent();
    GLint major = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    if (major < 3) throw GraphicsError("the GL context is not OpenGL ES 3.0 or later (" + context_->description() + ")");
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
    description_ = context_->description();

    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    const unsigned char white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gCurrent = this;
    batcher_ = std::make_unique<DrawBatcher>(*this);
    CheckGlError("device start-up");
    Log::Info("render: " + description_);
}

GraphicsDevice::~GraphicsDevice() {
    context_->MakeCurrent();
    batcher_.reset();
    programs_.clear();
    glDeleteTextures(1, &whiteTexture_);
    gCurrent = nullptr;
}

GraphicsDevice* GraphicsDevice::Current() { return gCurrent; }

bool GraphicsDevice::IsLive(std::uint64_t epoch) { return epoch != 0 && gCurrent && gCurrent->epoch_ == epoch; }

ShaderProgram& GraphicsDevice::ProgramFor(const Shader& shader) {
    auto found = programs_.find(shader.name());
    if (found != programs_.end() && found->second.source == &shader.fragmentSource()) return *found->second.program;
    auto program = std::make_unique<ShaderProgram>(shader.name(), Shader::VertexSource(), shader.fragmentSource().c_str());
    ShaderProgram& ref = *program;
    programs_[shader.name()] = {&shader.fragmentSource(), std::move(program)};
    return ref;
}

}  // namespace stage
