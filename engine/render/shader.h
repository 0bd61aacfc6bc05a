// stage — shaders, and the registry that finds them by name.
//
// A Shader is GLSL ES 3.0 source plus its blending. All shaders take the same vertex
// layout (position, uv, colour, effect factor: see draw_batcher.h) and the uniforms
// `u_matrix` and `_MainTex`; anything else they declare is read from the material by the
// uniform's name ("_TintColor", "_EffectAmount"). Shaders live in a process-wide registry
// that holds the built-in ones ("UI/Default", "GrayscaleEffect", "Mobile/Particles/Additive",
// "Mobile/Particles/Alpha Blended"); Find() of an unknown name returns none. Shaders are
// immutable once registered, so any thread may read them; compiling happens on the main
// thread in the GraphicsDevice.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/asset.h"

namespace stage {

enum class BlendMode {
    Alpha,     // straight alpha: src × a + dst × (1 − a)
    Additive,  // src × a + dst
    Opaque,
};

// Optional parts of a fragment shader, compiled in only when a draw needs them. A shader's
// source tests them with #ifdef; the device defines them when it compiles that variant.
enum ShaderVariant : unsigned {
    kShaderPlain = 0,
    kShaderAlphaClip = 1,   // STAGE_ALPHA_CLIP: discard fragments at or below u_alphaClip
    kShaderToneEffect = 2,  // STAGE_TONE_EFFECT: blend toward grey by the vertex's effect factor
    kShaderUntextured = 4,  // STAGE_UNTEXTURED: the texture is the white one; skip reading it
};

class Shader final : public Asset {
  public:
    Shader(std::string name, std::string fragmentSource, BlendMode blend);
    std::string_view TypeName() const override { return "Shader"; }

    const std::string& fragmentSource() const { return fragmentSource_; }
    BlendMode blend() const { return blend_; }

    // The registered shader of that name, or nullptr.
    static std::shared_ptr<Shader> Find(std::string_view name);
    // Adds (or replaces) a shader in the registry. Main thread, before drawing with it.
    static void Register(std::shared_ptr<Shader> shader);
    static std::vector<std::string> RegisteredNames();

    // The vertex stage every shader shares.
    static const char* VertexSource();

  private:
    std::string fragmentSource_;
    BlendMode blend_;
};

}  // namespace stage
