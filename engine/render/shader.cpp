#include "engine/render/shader.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace stage {

namespace {

const char* kVertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in float a_effect;
uniform mat4 u_matrix;
out vec2 v_uv;
out vec4 v_color;
out float v_effect;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    v_effect = a_effect;
    gl_Position = u_matrix * vec4(a_position, 1.0);
}
)";

// The UI shader: texture × vertex colour, then the tone effect (the vertex's effect factor
// blends toward the luminance), and an alpha clip that stencil masks use to ignore the
// transparent parts of their picture. The batcher compiles the tone effect and the clip in
// only for the draws that use them (see ShaderVariant): a software rasteriser pays for every
// instruction on every pixel, and most UI draws need neither. Likewise a draw without a
// texture (a tint, a panel) does not read the white texture for a 1 on every pixel.
const char* kUiDefault = R"(#version 300 es
precision mediump float;
in vec2 v_uv;
in vec4 v_color;
in float v_effect;
uniform sampler2D _MainTex;
uniform float u_alphaClip;
out vec4 fragColor;
void main() {
#ifdef STAGE_UNTEXTURED
    vec4 c = v_color;
#else
    vec4 c = texture(_MainTex, v_uv) * v_color;
#endif
#ifdef STAGE_TONE_EFFECT
    float luma = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    c.rgb = mix(c.rgb, vec3(luma), clamp(v_effect, 0.0, 1.0));
#endif
#ifdef STAGE_ALPHA_CLIP
    if (c.a <= u_alphaClip) discard;
#endif
    fragColor = c;
}
)";

// The grayscale material's shader: the amount comes from the material, not the vertex.
const char* kGrayscale = R"(#version 300 es
precision mediump float;
in vec2 v_uv;
in vec4 v_color;
in float v_effect;
uniform sampler2D _MainTex;
uniform float _EffectAmount;
uniform float u_alphaClip;
out vec4 fragColor;
void main() {
    vec4 c = texture(_MainTex, v_uv) * v_color;
    float luma = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    c.rgb = mix(c.rgb, vec3(luma), clamp(_EffectAmount, 0.0, 1.0));
#ifdef STAGE_ALPHA_CLIP
    if (c.a <= u_alphaClip) discard;
#endif
    fragColor = c;
}
)";

// Particle shaders: texture × vertex colour × the material's tint.
const char* kParticle = R"(#version 300 es
precision mediump float;
in vec2 v_uv;
in vec4 v_color;
in float v_effect;
uniform sampler2D _MainTex;
uniform vec4 _TintColor;
uniform float u_alphaClip;
out vec4 fragColor;
void main() {
    vec4 c = texture(_MainTex, v_uv) * v_color * _TintColor;
#ifdef STAGE_ALPHA_CLIP
    if (c.a <= u_alphaClip) discard;
#endif
    fragColor = c;
}
)";

struct ShaderTable {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Shader>, std::less<>> shaders;

    ShaderTable() {
        auto add = [this](const char* name, const char* source, BlendMode blend) {
            shaders.emplace(name, std::make_shared<Shader>(name, source, blend));
        };
        add("UI/Default", kUiDefault, BlendMode::Alpha);
        add("GrayscaleEffect", kGrayscale, BlendMode::Alpha);
        add("Mobile/Particles/Additive", kParticle, BlendMode::Additive);
        add("Mobile/Particles/Alpha Blended", kParticle, BlendMode::Alpha);
    }
};

ShaderTable& Table() {
    static ShaderTable* table = new ShaderTable();  // lives as long as the process
    return *table;
}

}  // namespace

Shader::Shader(std::string name, std::string fragmentSource, BlendMode blend)
    : Asset(std::move(name)), fragmentSource_(std::move(fragmentSource)), blend_(blend) {}

std::shared_ptr<Shader> Shader::Find(std::string_view name) {
    auto& table = Table();
    std::lock_guard lock(table.mutex);
    auto found = table.shaders.find(name);
    return found == table.shaders.end() ? nullptr : found->second;
}

void Shader::Register(std::shared_ptr<Shader> shader) {
    if (!shader) return;
    auto& table = Table();
    std::lock_guard lock(table.mutex);
    table.shaders[shader->name()] = std::move(shader);
}

std::vector<std::string> Shader::RegisteredNames() {
    auto& table = Table();
    std::lock_guard lock(table.mutex);
    std::vector<std::string> names;
    for (auto& [name, shader] : table.shaders) names.push_back(name);
    return names;
}

const char* Shader::VertexSource() {
    return kVertex;
}

}  // namespace stage
