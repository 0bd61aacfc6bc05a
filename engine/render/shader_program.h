// stage — a compiled and linked GL program for one Shader (internal to the renderer).
//
// Made by the GraphicsDevice on first use; knows the locations of its uniforms and, decided once
// at link time, where each one's value comes from, so that a draw binds its uniforms without
// comparing names. A material's values go to the uniforms of the same name. Main thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace stage {

class Material;

// Where a uniform's value comes from at each draw.
enum class UniformSource {
    Matrix,           // "u_matrix": the draw's model-to-clip matrix
    AlphaClip,        // "u_alphaClip": the draw's alpha clip threshold
    MainTexture,      // "_MainTex": the draw's texture
    MaterialTexture,  // another sampler: the material's texture of that name
    MaterialFloat,    // a float: the material's float of that name
    MaterialColor,    // a vec4: the material's colour of that name
    Unused,           // a type no material property maps to; left at its default
};

class ShaderProgram {
  public:
    struct Uniform {
        std::string name;
        unsigned type = 0;  // GL type: GL_FLOAT, GL_FLOAT_VEC4, GL_SAMPLER_2D, ...
        int location = -1;
        UniformSource source = UniformSource::Unused;
    };

    // Throws GraphicsError with the compiler's log naming `shaderName`.
    ShaderProgram(const std::string& shaderName, const char* vertexSource,
                  const char* fragmentSource);
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    unsigned program() const { return program_; }
    int Location(const std::string& name) const;
    const std::vector<Uniform>& uniforms() const { return uniforms_; }

  private:
    static UniformSource SourceOf(std::string_view name, unsigned type);

    unsigned program_ = 0;
    std::vector<Uniform> uniforms_;
};

}  // namespace stage
