/*
 * Turns a pair of GLSL sources into a linked program and a table of its active uniforms, all
 * inside the constructor, so an object that exists holds a usable program. SourceOf() sorts each
 * uniform once by name and type, and the table keeps that answer beside the location. Each compile
 * or link failure deletes the GL objects made so far and throws with GL's log.
 */
#include "engine/render/shader_program.h"

#include "engine/render/gl.h"

namespace stage {

namespace {

// The caller owns the returned shader. On failure the log is fetched before the delete, which
// would take it away; text beyond 2047 characters is cut.
GLuint Compile(const std::string& shaderName, GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        glDeleteShader(shader);
        throw GraphicsError("shader '" + shaderName +
                            "': " + (kind == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                            " stage does not compile: " + log);
    }
    return shader;
}

}  // namespace

ShaderProgram::ShaderProgram(const std::string& shaderName, const char* vertexSource,
                             const char* fragmentSource) {
    GLuint vertex = Compile(shaderName, GL_VERTEX_SHADER, vertexSource);
    GLuint fragment = 0;
    // A constructor that throws gets no destructor call, so the vertex shader has to be freed
    // here.
    try {
        fragment = Compile(shaderName, GL_FRAGMENT_SHADER, fragmentSource);
    } catch (...) {
        glDeleteShader(vertex);
        throw;
    }
    program_ = glCreateProgram();
    glAttachShader(program_, vertex);
    glAttachShader(program_, fragment);
    glLinkProgram(program_);
    // GL keeps an attached shader until its program goes, so deleting both now is enough for the
    // success and the failure path alike.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(program_, sizeof log, nullptr, log);
        glDeleteProgram(program_);
        program_ = 0;
        throw GraphicsError("shader '" + shaderName + "' does not link: " + log);
    }
    // Only uniforms the linker kept are listed: u_alphaClip is absent from a variant whose clip
    // code is compiled out.
    GLint count = 0;
    glGetProgramiv(program_, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[256] = {};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program_, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type,
                           name);
        uniforms_.push_back(
            {name, type, glGetUniformLocation(program_, name), SourceOf(name, type)});
    }
}

// The reserved names come first because u_alphaClip is a float and would otherwise be looked up in
// the material. By type, a vec4 _TintColor gives MaterialColor, while a vec3 gives Unused.
UniformSource ShaderProgram::SourceOf(std::string_view name, unsigned type) {
    if (name == "u_matrix") return UniformSource::Matrix;
    if (name == "u_alphaClip") return UniformSource::AlphaClip;
    if (type == GL_SAMPLER_2D)
        return name == "_MainTex" ? UniformSource::MainTexture : UniformSource::MaterialTexture;
    if (type == GL_FLOAT) return UniformSource::MaterialFloat;
    if (type == GL_FLOAT_VEC4) return UniformSource::MaterialColor;
    return UniformSource::Unused;
}

ShaderProgram::~ShaderProgram() {
    if (program_) glDeleteProgram(program_);
}

int ShaderProgram::Location(const std::string& name) const {
    for (auto& u : uniforms_)
        if (u.name == name) return u.location;
    // GL silently ignores a uniform set at location -1.
    return -1;
}

}  // namespace stage
