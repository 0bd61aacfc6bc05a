// stage — materials: a shader plus the values of its properties.
//
// A Material names its shader and holds colours ("_TintColor"), floats ("_EffectAmount")
// and textures by property name. It is an asset (shared_ptr ownership, Ref<Material> from
// components). Graphics that share a material show the values it holds when the frame is
// drawn; a renderer that wants its own values takes a private copy with Clone().
// BuiltinMaterials is the registry of materials the engine ships, by resource path
// ("Materials/GrayscaleEffect"), for the content module's resource loader. Main thread.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/asset.h"
#include "engine/core/color.h"
#include "engine/render/shader.h"

namespace stage {

class Texture;

class Material final : public Asset {
  public:
    // Throws std::invalid_argument for a null shader.
    explicit Material(std::shared_ptr<Shader> shader, std::string name = {});
    // A material of the registered shader `shaderName`, or nullptr when there is none.
    static std::shared_ptr<Material> WithShader(std::string_view shaderName, std::string name = {});
    std::string_view TypeName() const override { return "Material"; }

    const std::shared_ptr<Shader>& shader() const { return shader_; }
    void SetShader(std::shared_ptr<Shader> shader);

    // A copy with the same shader and values: a renderer's own material.
    std::shared_ptr<Material> Clone() const;
    // Takes the shader, name and values of `source` while staying the same object, so every
    // Ref to this material goes on reaching it (a renderer whose shared material changed).
    void RebaseOn(const Material& source);

    bool HasProperty(std::string_view property) const;
    void SetFloat(std::string_view property, float value);
    // The float, or `fallback` when the material has none of that name.
    float GetFloat(std::string_view property, float fallback = 0) const;
    void SetColor(std::string_view property, Color value);
    Color GetColor(std::string_view property, Color fallback = Color::white()) const;
    void SetTexture(std::string_view property, std::shared_ptr<Texture> texture);
    std::shared_ptr<Texture> GetTexture(std::string_view property) const;

    // "_Color" and "_MainTex", the two every shader understands.
    Color color() const { return GetColor("_Color"); }
    void SetColor(Color value) { SetColor("_Color", value); }
    std::shared_ptr<Texture> mainTexture() const { return GetTexture("_MainTex"); }

    const std::map<std::string, float, std::less<>>& floats() const { return floats_; }
    const std::map<std::string, Color, std::less<>>& colors() const { return colors_; }

  private:
    std::shared_ptr<Shader> shader_;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, Color, std::less<>> colors_;
    std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures_;
};

class BuiltinMaterials {
  public:
    // The shipped material at `path` ("Materials/GrayscaleEffect"; backslashes count as
    // slashes), or nullptr. The same shared material every time.
    static std::shared_ptr<Material> Find(std::string_view path);
    static void Register(std::string path, std::shared_ptr<Material> material);
};

}  // namespace stage
