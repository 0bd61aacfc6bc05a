// stage — the batcher: collects triangles and draws each run that shares state at once.
//
// Graphics hand it triangles with the state they need (shader and material, texture,
// scissor, stencil step, matrix). Consecutive submissions with equal state become one draw
// call; a change of state, or Flush(), draws what was collected. The vertex layout below is
// what every shader reads. Each batch goes to the device's CPU compositor when it has one and
// the compositor can draw it, to GL otherwise. Owned by the GraphicsDevice; main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/matrix4x4.h"
#include "engine/render/render_target.h"

namespace stage {

class Material;
class Shader;
class ShaderProgram;
enum class BlendMode;

struct Vertex {
    float x = 0, y = 0, z = 0;
    float u = 0, v = 0;
    float r = 1, g = 1, b = 1, a = 1;
    float effect = 0;  // the tone effect's factor: 0 = as is, 1 = full grayscale
};

// Pixel rectangle in the target, origin at its bottom-left.
struct ScissorRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ScissorRect&) const = default;
};

enum class StencilStep {
    None,       // no stencil test
    Test,       // draw where the stencil equals `stencilRef`
    Increment,  // where it equals `stencilRef`, add one (a mask opening its area)
    Decrement,  // where it equals `stencilRef`, take one (a mask closing its area)
};

struct DrawState {
    const Shader* shader = nullptr;      // nullptr: "UI/Default"
    const Material* material = nullptr;  // values for the shader's uniforms; may be null
    unsigned texture = 0;                // GL name; 0: the white texture
    bool scissor = false;
    ScissorRect scissorRect;
    StencilStep stencil = StencilStep::None;
    int stencilRef = 0;
    bool colorWrite = true;
    float alphaClip = -1;  // fragments with alpha at or below are discarded (masks use 0.001)
    Matrix4x4 matrix;      // model space to clip space

    bool SameBatch(const DrawState& other) const;
};

class GraphicsDevice;

class DrawBatcher {
  public:
    explicit DrawBatcher(GraphicsDevice& device);
    ~DrawBatcher();
    DrawBatcher(const DrawBatcher&) = delete;
    DrawBatcher& operator=(const DrawBatcher&) = delete;

    // Starts drawing into `target`: binds it and sets the viewport.
    void Begin(const RenderTarget& target);
    // Adds triangles (three indices each, into `vertices`).
    void Add(const DrawState& state, const Vertex* vertices, std::size_t vertexCount,
             const std::uint32_t* indices, std::size_t indexCount);
    // A quad as two triangles: vertices in order bottom-left, top-left, top-right, bottom-right.
    void AddQuad(const DrawState& state, const Vertex quad[4]);
    void Flush();
    // Flushes at the end of drawing into the target. Pixels the CPU compositor drew stay
    // with it until GL needs them (GraphicsDevice::UpdateGlCopy, which every GL reader of a
    // render texture calls first).
    void Finish();

    // Draw calls issued since the last ResetStatistics (tests check batching with it).
    std::uint64_t drawCalls() const { return drawCalls_; }
    void ResetStatistics() { drawCalls_ = 0; }

  private:
    // Draws the collected batch: program, blend, fixed state, uniforms, geometry.
    void Draw();
    void ApplyBlend(BlendMode blend);
    // Scissor, stencil step and colour writes of the batch's state.
    void ApplyFixedState();
    // Binds the program's uniforms for the batch; returns the texture units that were given a
    // sampler object for this draw only (to unbind after it).
    unsigned BindUniforms(const ShaderProgram& program);
    void SubmitGeometry();
    // For a trilinear, mipmapped texture drawn at near its size: a sampler that reads only
    // the full-size level (see texel_scale.h); otherwise 0, the texture's own sampling.
    unsigned NearSizeSampler(unsigned texture) const;

    GraphicsDevice& device_;
    RenderTarget target_;
    DrawState state_;
    bool hasState_ = false;
    std::vector<Vertex> vertices_;
    std::vector<std::uint32_t> indices_;
    float maxEffect_ = 0;  // the largest tone-effect factor in the batch
    unsigned vao_ = 0, vbo_ = 0, ibo_ = 0;
    std::uint64_t drawCalls_ = 0;
};

}  // namespace stage
