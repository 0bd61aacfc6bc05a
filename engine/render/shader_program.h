// stage — a compiled and linked GL program for one Shader (internal to the renderer).
//
// Made by the GraphicsDevice on first use; knows the locations of its uniforms, so that a
// material's values go to the uniforms of the same name. Main thread.
#pragma once

#include <string>
#include <vector>

namespace stage {

class Material;

class ShaderProgram {
  public:
    struct Uniform {
        std::string name;
        unsigned type = 0;  // GL type: GL_FLOAT, GL_FLOAT_VEC4, GL_SAMPLER_2D, ...
        int location = -1;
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
    unsigned program_ = 0;
    std::vector<Uniform> uniforms_;
};

}  // namespace stage
