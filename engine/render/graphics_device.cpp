/*
 * Sets up and holds the one GL device of the process. The constructor takes the context, chooses
 * between GL and CPU drawing, and creates the shared white texture, the samplers, the compositor
 * if wanted and the batcher. While drawing, the batcher comes back here for compiled programs,
 * sampling notes and up-to-date GL copies. Each device carries its own epoch, which lets holders
 * of GL names ask through IsLive whether the device that made them still exists.
 */
#include "engine/render/graphics_device.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/log.h"
#include "engine/render/cpu_compositor.h"
#include "engine/render/draw_batcher.h"
#include "engine/render/gl.h"
#include "engine/render/shader.h"
#include "engine/render/shader_program.h"

namespace stage {

namespace {
GraphicsDevice* gCurrent = nullptr;
// Starts at 1 so that 0 can mean "no device", which IsLive relies on.
std::atomic<std::uint64_t> gNextEpoch{1};
}  // namespace

void CheckGlError(const char* what) {
    GLenum error = glGetError();
    if (error == GL_NO_ERROR) return;
    // GL may hold several error flags and returns one per call. The rest are drained so that the
    // next check does not report them as its own; the message carries the first, such as 0x0502
    // for an invalid operation.
    while (glGetError() != GL_NO_ERROR) {
    }
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", error);
    throw GraphicsError(std::string(what) + ": GL error " + code);
}

RenderBackend ChooseRenderBackend(const char* setting, bool softwareRasteriser) {
    // An empty setting counts as unset. Other values must match exactly, so "GL" in capitals
    // throws.
    if (!setting || !*setting) return softwareRasteriser ? RenderBackend::Cpu : RenderBackend::Gl;
    if (std::strcmp(setting, "gl") == 0) return RenderBackend::Gl;
    if (std::strcmp(setting, "cpu") == 0) return RenderBackend::Cpu;
    throw GraphicsError(std::string("PULSEREEL_RENDERER is '") + setting +
                        "'; it must be 'gl' or 'cpu'");
}

GraphicsDevice::GraphicsDevice(std::unique_ptr<GraphicsContext> context)
    : context_(std::move(context)), epoch_(gNextEpoch++) {
    if (!context_) throw GraphicsError("cannot create the GL device: no context");
    if (gCurrent) throw GraphicsError("cannot create a second GL device: one context per process");
    context_->MakeCurrent();
    // An ES 2.0 context does not know GL_MAJOR_VERSION and leaves the variable untouched, so
    // starting at 0 makes the check below fail as it must.
    GLint major = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    if (major < 3)
        throw GraphicsError("the GL context is not OpenGL ES 3.0 or later (" +
                            context_->description() + ")");
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // glGetString can return null; the empty name then counts as not a software rasteriser.
    const std::string rendererName = renderer ? renderer : "";
    softwareRasteriser_ = rendererName.find("llvmpipe") != std::string::npos ||
                          rendererName.find("softpipe") != std::string::npos;
    backend_ = ChooseRenderBackend(std::getenv("PULSEREEL_RENDERER"), softwareRasteriser_);
    description_ = context_->description();
    if (backend_ == RenderBackend::Cpu) description_ += ", CPU compositing";

    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    const unsigned char white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // GL's default minifying filter expects mipmaps. With the single level here the texture would
    // be incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // GL_LINEAR, not GL_LINEAR_MIPMAP_NEAREST: where the batcher uses these both read the
    // full-size level, but without a mip filter llvmpipe's shaders compute no level of detail
    // per pixel, which was about a fifth of the cost of a full-frame photo draw.
    glGenSamplers(2, fullSizeSamplers_);
    for (int i = 0; i < 2; ++i) {
        // Index 0 clamps and index 1 repeats, the order fullSizeSampler() picks by.
        const GLint wrap = i == 1 ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glSamplerParameteri(fullSizeSamplers_[i], GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glSamplerParameteri(fullSizeSamplers_[i], GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glSamplerParameteri(fullSizeSamplers_[i], GL_TEXTURE_WRAP_S, wrap);
        glSamplerParameteri(fullSizeSamplers_[i], GL_TEXTURE_WRAP_T, wrap);
    }
    gCurrent = this;
    if (backend_ == RenderBackend::Cpu) compositor_ = std::make_unique<CpuCompositor>(*this);
    batcher_ = std::make_unique<DrawBatcher>(*this);
    CheckGlError("device start-up");
    Log::Info("render: " + description_);
}

GraphicsDevice::~GraphicsDevice() {
    // The deletions below act on whichever context is current, so it must be this one.
    context_->MakeCurrent();
    batcher_.reset();
    if (compositor_)
        Log::Info("render: the CPU compositor drew " + std::to_string(compositor_->quadsDrawn()) +
                  " quads and left " + std::to_string(compositor_->batchesToGl()) +
                  " batches to GL, writing its pixels back " +
                  std::to_string(compositor_->writeBacks()) + " times");
    if (compositor_)
        for (const auto& [why, count] : compositor_->fallbacks())
            Log::Info("render: " + std::to_string(count) + " batches to GL: " + why);
    compositor_.reset();
    // Emptied here because the members' own destruction runs only after gCurrent is cleared.
    for (auto& programs : programs_) programs.clear();
    glDeleteTextures(1, &whiteTexture_);
    glDeleteSamplers(2, fullSizeSamplers_);
    gCurrent = nullptr;
}

GraphicsDevice* GraphicsDevice::Current() {
    return gCurrent;
}

const GraphicsDevice::TextureSampling* GraphicsDevice::SamplingOf(unsigned texture) const {
    auto found = sampling_.find(texture);
    return found == sampling_.end() ? nullptr : &found->second;
}

void GraphicsDevice::UpdateGlCopy(unsigned texture) {
    if (texture == 0) return;
    // Pixels the compositor drew come first, then any upload the texture itself put off.
    if (compositor_) compositor_->WriteBack(texture);
    auto found = sampling_.find(texture);
    if (found != sampling_.end() && found->second.updateGlCopy) found->second.updateGlCopy();
}

void GraphicsDevice::ForgetSampling(unsigned texture) {
    // GL can hand a freed name out again, and a stale entry would then describe the wrong texture.
    sampling_.erase(texture);
    if (compositor_) compositor_->Forget(texture);
}

bool GraphicsDevice::IsLive(std::uint64_t epoch) {
    return epoch != 0 && gCurrent && gCurrent->epoch_ == epoch;
}

namespace {

// The source with the variant's switches defined just after its #version line (which must
// stay first).
std::string WithDefines(const std::string& source, unsigned variant) {
    std::string defines;
    if (variant & kShaderAlphaClip) defines += "#define STAGE_ALPHA_CLIP 1\n";
    if (variant & kShaderToneEffect) defines += "#define STAGE_TONE_EFFECT 1\n";
    if (variant & kShaderUntextured) defines += "#define STAGE_UNTEXTURED 1\n";
    if (defines.empty()) return source;
    std::size_t at = 0;
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // For "#version 300 es" and a newline, the defines begin on the second line.
    if (source.rfind("#version", 0) == 0) {
        std::size_t end = source.find('\n');
        // A source that is nothing but its version line needs a line break added before the
        // defines.
        if (end == std::string::npos) return source + "\n" + defines;
        at = end + 1;
    }
    return source.substr(0, at) + defines + source.substr(at);
}

}  // namespace

ShaderProgram& GraphicsDevice::ProgramFor(const Shader& shader, unsigned variant) {
    // The table has eight slots, one for each combination of three flags; at() throws for a larger
    // variant.
    auto& programs = programs_.at(variant);
    auto found = programs.find(shader.name());
    // Compares the address of the source, not its text: another shader registered under the same
    // name is compiled anew. Replacing the entry destroys the old program, so a returned reference
    // must not be kept across calls.
    if (found != programs.end() && found->second.source == &shader.fragmentSource())
        return *found->second.program;
    std::string source = WithDefines(shader.fragmentSource(), variant);
    // Built before the table is touched, so a failed compile throws and leaves the existing entry
    // in place.
    auto program =
        std::make_unique<ShaderProgram>(shader.name(), Shader::VertexSource(), source.c_str());
    // Taken before the move; the program lives on the heap, so the reference holds when the map
    // takes ownership or rehashes.
    ShaderProgram& ref = *program;
    programs[shader.name()] = {&shader.fragmentSource(), std::move(program)};
    return ref;
}

}  // namespace stage
