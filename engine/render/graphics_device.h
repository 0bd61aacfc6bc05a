// stage — the GL device: the context plus what every draw needs.
//
// Made by the RenderSystem from a GraphicsContext and destroyed with it. It holds the shared
// GL objects (a white texture, the vertex buffers of the batcher, compiled shader programs)
// and a generation number: GL names made under one device are freed only while that device
// lives, so assets that outlive an engine (tests make several) never free a stranger's names.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/render/graphics_context.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"

namespace stage {

class ShaderProgram;
class DrawBatcher;
class CpuCompositor;

// Who draws the batcher's triangles: GL, or the CPU compositor (with GL for what it does not
// draw; see cpu_compositor.h).
enum class RenderBackend { Gl, Cpu };

// The back end for a device: PULSEREEL_RENDERER ("gl" or "cpu") when set, otherwise the CPU
// compositor where GL is a software rasteriser. Throws GraphicsError for another value.
RenderBackend ChooseRenderBackend(const char* setting, bool softwareRasteriser);

class GraphicsDevice {
  public:
    // Takes the context, makes it current and checks for GL ES 3.0; throws GraphicsError.
    explicit GraphicsDevice(std::unique_ptr<GraphicsContext> context);
    ~GraphicsDevice();
    GraphicsDevice(const GraphicsDevice&) = delete;
    GraphicsDevice& operator=(const GraphicsDevice&) = delete;

    // The live device, or nullptr.
    static GraphicsDevice* Current();
    // True when `epoch` names the live device.
    static bool IsLive(std::uint64_t epoch);
    std::uint64_t epoch() const { return epoch_; }

    GraphicsContext& context() { return *context_; }
    const std::string& description() const { return description_; }
    int maxTextureSize() const { return maxTextureSize_; }
    // True when GL runs on the CPU (llvmpipe, softpipe): drawing and shading cost CPU time.
    bool isSoftwareRasteriser() const { return softwareRasteriser_; }
    RenderBackend backend() const { return backend_; }
    // The CPU compositor, or nullptr when GL draws everything.
    CpuCompositor* compositor() { return compositor_.get(); }

    // A 1×1 opaque white texture: what untextured graphics sample.
    unsigned whiteTexture() const { return whiteTexture_; }
    // The compiled program of `shader` with the optional parts `variant` (ShaderVariant
    // flags) switched on, compiled on first use (throws GraphicsError).
    ShaderProgram& ProgramFor(const Shader& shader, unsigned variant = kShaderPlain);
    DrawBatcher& batcher() { return *batcher_; }

    // How each uploaded texture samples, by GL name, so that the batcher can choose a
    // cheaper sampler for a draw that loses nothing by it. Textures note theirs when they
    // set their sampling and forget it when they free their name.
    struct TextureSampling {
        int width = 0, height = 0, mipCount = 1;
        FilterMode filter = FilterMode::Bilinear;
        WrapMode wrap = WrapMode::Clamp;
        // The texture's own pixels, kept for the CPU compositor (null under GL, and for
        // render textures, whose pixels live in GL or the compositor).
        const TextureData* pixels = nullptr;
        // Pixels the CPU keeps and changes in place (the glyph atlas), for the compositor:
        // RGBA rows, bottom row first, straight alpha.
        const std::uint8_t* liveRows = nullptr;
        // Brings the texture's GL copy up to date (an upload put off until GL needs it);
        // empty when it always is.
        std::function<void()> updateGlCopy;
    };
    void NoteSampling(unsigned texture, const TextureSampling& sampling) {
        sampling_[texture] = sampling;
    }
    void ForgetSampling(unsigned texture);
    const TextureSampling* SamplingOf(unsigned texture) const;
    // GL is about to read the texture `texture` (sample it, read it back): brings its GL copy
    // up to date with pixels the CPU compositor drew and with an upload put off so far.
    void UpdateGlCopy(unsigned texture);
    // A sampler object that filters bilinearly from the full-size level only, with `wrap`.
    unsigned fullSizeSampler(WrapMode wrap) const {
        return fullSizeSamplers_[wrap == WrapMode::Repeat ? 1 : 0];
    }

  private:
    std::unique_ptr<GraphicsContext> context_;
    std::uint64_t epoch_;
    std::string description_;
    int maxTextureSize_ = 0;
    bool softwareRasteriser_ = false;
    RenderBackend backend_ = RenderBackend::Gl;
    unsigned whiteTexture_ = 0;
    struct CompiledProgram {
        const std::string* source = nullptr;  // which registered shader it was compiled from
        std::unique_ptr<ShaderProgram> program;
    };
    // By variant, then by shader name.
    std::array<std::unordered_map<std::string, CompiledProgram>, 8> programs_;
    std::unordered_map<unsigned, TextureSampling> sampling_;
    unsigned fullSizeSamplers_[2] = {};  // clamp, repeat
    std::unique_ptr<CpuCompositor> compositor_;
    std::unique_ptr<DrawBatcher> batcher_;
};

}  // namespace stage
