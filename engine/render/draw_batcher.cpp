/*
 * Merges consecutive triangle submissions with equal state into one indexed draw. Add and AddQuad
 * append to shared vertex and index vectors, and a submission with different state first pushes
 * out what was collected; Begin does the same before it switches target. Draw offers the batch to
 * the CPU compositor, and when there is none or it declines, picks a shader variant and sends
 * blending, fixed state, uniforms and geometry to GL. The GL context must be current from
 * construction to destruction, because both ends create or delete GL names.
 */
#include "engine/render/draw_batcher.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "engine/render/cpu_compositor.h"
#include "engine/render/gl.h"
#include "engine/render/graphics_device.h"
#include "engine/render/material.h"
#include "engine/render/shader.h"
#include "engine/render/shader_program.h"
#include "engine/render/texel_scale.h"
#include "engine/render/texture.h"

namespace stage {

bool DrawState::SameBatch(const DrawState& o) const {
    // The scissor rectangle counts only while scissoring is on, so a leftover rectangle does not
    // split a batch. The matrix is compared bit by bit: 0.0 and -0.0 differ, which at worst costs
    // an extra draw but never merges different transforms.
    return shader == o.shader && material == o.material && texture == o.texture &&
           scissor == o.scissor && (!scissor || scissorRect == o.scissorRect) &&
           stencil == o.stencil && stencilRef == o.stencilRef && colorWrite == o.colorWrite &&
           alphaClip == o.alphaClip && std::memcmp(matrix.m, o.matrix.m, sizeof matrix.m) == 0;
}

DrawBatcher::DrawBatcher(GraphicsDevice& device) : device_(device) {
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    // The vertex array must be bound first: it records the index buffer binding, and each
    // attribute pointer captures whichever buffer is on GL_ARRAY_BUFFER at that moment.
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    // Ten floats make 40 bytes a vertex: position at offset 0, texture coordinates at 12, colour
    // at 20, effect at 36. Locations 0 to 3 must agree with the vertex shader's inputs.
    const GLsizei stride = sizeof(Vertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, r)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, effect)));
    // Unbound so that a later index buffer binding elsewhere does not replace the one recorded
    // here.
    glBindVertexArray(0);
}

DrawBatcher::~DrawBatcher() {
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ibo_);
    glDeleteVertexArrays(1, &vao_);
}

void DrawBatcher::Begin(const RenderTarget& target) {
    // Must come before target_ changes, since the collected batch still belongs to the old target
    // and its framebuffer.
    Finish();
    target_ = target;
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, target.width, target.height);
}

void DrawBatcher::Add(const DrawState& state, const Vertex* vertices, std::size_t vertexCount,
                      const std::uint32_t* indices, std::size_t indexCount) {
    // Returns before the state is compared, so an empty submission never splits a batch.
    if (vertexCount == 0 || indexCount == 0) return;
    if (hasState_ && !state.SameBatch(state_)) Flush();
    if (!hasState_) {
        // Shader and material are held as bare pointers and read only in Draw. They must stay
        // alive until the flush, and material values set in between apply to the whole batch.
        state_ = state;
        hasState_ = true;
    }
    // Taken before the insert, to shift the caller's indices past the vertices already held. With
    // 4 vertices collected, a quad's 0 1 2 2 3 0 becomes 4 5 6 6 7 4.
    auto base = static_cast<std::uint32_t>(vertices_.size());
    vertices_.insert(vertices_.end(), vertices, vertices + vertexCount);
    // One vertex with a factor above 0 selects the tone variant for the whole batch.
    for (std::size_t i = 0; i < vertexCount; ++i)
        maxEffect_ = std::max(maxEffect_, vertices[i].effect);
    for (std::size_t i = 0; i < indexCount; ++i) indices_.push_back(base + indices[i]);
}

void DrawBatcher::AddQuad(const DrawState& state, const Vertex quad[4]) {
    static const std::uint32_t kIndices[6] = {0, 1, 2, 2, 3, 0};
    Add(state, quad, 4, kIndices, 6);
}

void DrawBatcher::Flush() {
    if (hasState_ && !indices_.empty()) Draw();
    // Clearing keeps the vectors' capacity, so later batches of similar size need no new
    // allocation.
    vertices_.clear();
    indices_.clear();
    maxEffect_ = 0;
    hasState_ = false;
}

void DrawBatcher::Finish() {
    Flush();
}

void DrawBatcher::Draw() {
    if (CpuCompositor* compositor = device_.compositor()) {
        if (compositor->Draw(target_, state_, vertices_.data(), indices_.data(), indices_.size())) {
            ++drawCalls_;
            return;
        }
        // GL draws this batch over what the compositor drew so far.
        compositor->HandToGl(target_.texture);
        // Bound again so that the draw below does not depend on what the hand-over left bound.
        glBindFramebuffer(GL_FRAMEBUFFER, target_.framebuffer);
    }
    static const std::shared_ptr<Shader> uiDefault = Shader::Find("UI/Default");
    const Shader& shader = state_.shader ? *state_.shader : *uiDefault;
    // Each optional shader part is switched on only when the batch needs it. An untextured mask
    // with alphaClip 0.001 and no effect gets the alpha-clip and untextured parts; the default
    // alphaClip of -1 leaves clipping out.
    unsigned variant = kShaderPlain;
    if (state_.alphaClip >= 0) variant |= kShaderAlphaClip;
    if (maxEffect_ > 0) variant |= kShaderToneEffect;
    if (state_.texture == 0) variant |= kShaderUntextured;
    ShaderProgram& program = device_.ProgramFor(shader, variant);
    glUseProgram(program.program());

    ApplyBlend(shader.blend());
    ApplyFixedState();
    const unsigned samplerUnits = BindUniforms(program);
    SubmitGeometry();

    // The colour mask also limits glClear, so a batch with colorWrite off would otherwise make a
    // later clear leave the colours untouched.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Walks the bits from unit 0 up: 0b101 resets units 0 and 2. A sampler object left bound would
    // override the sampling of the next texture on that unit.
    for (unsigned u = 0, units = samplerUnits; units; ++u, units >>= 1)
        if (units & 1) glBindSampler(u, 0);
    ++drawCalls_;
}

void DrawBatcher::ApplyBlend(BlendMode blend) {
    switch (blend) {
        case BlendMode::Alpha:
            // Alpha 0.5 drawn over alpha 0.5 leaves 0.5 + 0.5 × 0.5 = 0.75 in the target.
            glEnable(GL_BLEND);
            // Straight alpha for colour; the target's alpha accumulates coverage, so a render
            // texture shown later composites as the scene looked.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                GL_ONE_MINUS_SRC_ALPHA);
            break;
        case BlendMode::Additive:
            glEnable(GL_BLEND);
            // Adds light without coverage: the factors 0 and 1 leave the target's alpha as it was.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
            break;
        case BlendMode::Opaque:
            glDisable(GL_BLEND);
            break;
    }
}

void DrawBatcher::ApplyFixedState() {
    glDisable(GL_DEPTH_TEST);
    // AddQuad's corner order is clockwise, which GL by default takes for a back face, and a
    // mirroring matrix flips it; without culling both are drawn.
    glDisable(GL_CULL_FACE);
    if (state_.scissor) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(state_.scissorRect.x, state_.scissorRect.y, state_.scissorRect.width,
                  state_.scissorRect.height);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    if (state_.stencil == StencilStep::None) {
        glDisable(GL_STENCIL_TEST);
    } else {
        glEnable(GL_STENCIL_TEST);
        // With nested masks, an Increment at reference 0 writes 1 inside the first mask, and one
        // at reference 1 writes 2 only where both overlap. Decrement at the raised value undoes a
        // level.
        glStencilFunc(GL_EQUAL, state_.stencilRef, 0xff);
        const GLenum onPass = state_.stencil == StencilStep::Increment   ? GL_INCR
                              : state_.stencil == StencilStep::Decrement ? GL_DECR
                                                                         : GL_KEEP;
        // Fragments the alpha clip discards never reach this step, so a mask's transparent pixels
        // leave the stencil alone.
        glStencilOp(GL_KEEP, GL_KEEP, onPass);
    }
    GLboolean write = state_.colorWrite ? GL_TRUE : GL_FALSE;
    glColorMask(write, write, write, write);
}

unsigned DrawBatcher::BindUniforms(const ShaderProgram& program) {
    // The fixed uniforms come from the draw, the others from the material under the uniform's
    // name; the program decided which is which when it was linked.
    const Material* material = state_.material;
    // Main and material textures share this counter, so each sampler uniform gets its own unit in
    // the order the program lists them.
    int unit = 0;
    unsigned samplerUnits = 0;  // units given a sampler object for this draw only
    for (const auto& uniform : program.uniforms()) {
        switch (uniform.source) {
            case UniformSource::Matrix:
                glUniformMatrix4fv(uniform.location, 1, GL_FALSE, state_.matrix.data());
                break;
            case UniformSource::AlphaClip:
                glUniform1f(uniform.location, state_.alphaClip);
                break;
            case UniformSource::MainTexture:
            case UniformSource::MaterialTexture: {
                const bool main = uniform.source == UniformSource::MainTexture;
                unsigned texture = main ? state_.texture : 0;
                if (!main && material) {
                    if (auto t = material->GetTexture(uniform.name)) texture = t->glTexture();
                }
                glActiveTexture(GL_TEXTURE0 + unit);
                // On the unit it is bound to next, so that an upload binds nothing else.
                device_.UpdateGlCopy(texture);
                // A missing material, a texture it lacks and a main texture of 0 all end up here
                // as 0 and sample white.
                glBindTexture(GL_TEXTURE_2D, texture ? texture : device_.whiteTexture());
                glUniform1i(uniform.location, unit);
                // Only the main texture is considered, as the scale is measured from the batch's
                // own texture coordinates.
                if (main && texture) {
                    if (unsigned sampler = NearSizeSampler(texture)) {
                        glBindSampler(static_cast<GLuint>(unit), sampler);
                        samplerUnits |= 1u << unit;
                    }
                }
                ++unit;
                break;
            }
            case UniformSource::MaterialFloat:
                glUniform1f(uniform.location, material ? material->GetFloat(uniform.name, 0) : 0);
                break;
            case UniformSource::MaterialColor: {
                Color c =
                    material ? material->GetColor(uniform.name, Color::white()) : Color::white();
                glUniform4f(uniform.location, c.r, c.g, c.b, c.a);
                break;
            }
            case UniformSource::Unused:
                break;
        }
    }
    return samplerUnits;
}

void DrawBatcher::SubmitGeometry() {
    // Brings back the attribute layout. The pointers refer to the buffer by name, so they stay
    // valid when glBufferData replaces its storage.
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Fresh storage every draw: the driver can keep the previous batch's buffer in flight
    // instead of waiting for it.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
                 vertices_.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indices_.size() * sizeof(std::uint32_t)), indices_.data(),
                 GL_STREAM_DRAW);
    // The null pointer is an offset of 0 into the bound index buffer; two quads draw 12 indices.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices_.size()), GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
}

unsigned DrawBatcher::NearSizeSampler(unsigned texture) const {
    const GraphicsDevice::TextureSampling* sampling = device_.SamplingOf(texture);
    // Without mipmaps or trilinear filtering there is no blurrier level to avoid, and an unknown
    // texture keeps its own sampling.
    if (!sampling || sampling->filter != FilterMode::Trilinear || sampling->mipCount <= 1) return 0;
    // Below √2 texels a pixel, GL's level of detail is under 0.5: the nearest level is the
    // full-size one, and trilinear filtering would only blend in a blurrier level.
    constexpr float kNearestIsFullSize = 1.41421356f;
    // One sampler serves the whole draw, so the scale is taken over all its triangles. A
    // 1024-texel image across 800 pixels gives 1.28 and uses the full-size level; across 512
    // pixels it gives 2 and keeps its mipmaps.
    const float scale =
        MaxTexelsPerPixel(vertices_.data(), indices_.data(), indices_.size(), state_.matrix,
                          target_.width, target_.height, sampling->width, sampling->height);
    return scale < kNearestIsFullSize ? device_.fullSizeSampler(sampling->wrap) : 0;
}

}  // namespace stage
