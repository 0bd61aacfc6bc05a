/*
 * Stores a shader with three separate maps of property values, and keeps a path-keyed table of
 * built-in materials. Setters add or overwrite an entry and getters fall back when the name is
 * absent, without checking names against the shader. The constructor and SetShader() refuse a null
 * shader, so shader_ is non-null in a constructed material. The built-in table is filled on first
 * use, and Find() and Register() share one form of path.
 */
#include "engine/render/material.h"

#include <algorithm>
#include <stdexcept>

#include "engine/render/texture.h"

namespace stage {

Material::Material(std::shared_ptr<Shader> shader, std::string name)
    : Asset(std::move(name)), shader_(std::move(shader)) {
    // The parameter was moved into Asset and hides the method of the same name, so the message
    // reads the stored name through this.
    if (!shader_) throw std::invalid_argument("material '" + this->name() + "': no shader");
}

std::shared_ptr<Material> Material::WithShader(std::string_view shaderName, std::string name) {
    auto shader = Shader::Find(shaderName);
    if (!shader) return nullptr;
    return std::make_shared<Material>(std::move(shader), std::move(name));
}

void Material::SetShader(std::shared_ptr<Shader> shader) {
    if (!shader) throw std::invalid_argument("material '" + name() + "': no shader");
    shader_ = std::move(shader);
}

// The value maps are copied, so later setters on either material leave the other alone. The shader
// and textures stay shared.
std::shared_ptr<Material> Material::Clone() const {
    auto copy = std::make_shared<Material>(shader_, name());
    copy->floats_ = floats_;
    copy->colors_ = colors_;
    copy->textures_ = textures_;
    copy->SetContentPath(contentPath());
    return copy;
}

void Material::RebaseOn(const Material& source) {
    if (&source == this) return;
    shader_ = source.shader_;
    floats_ = source.floats_;
    colors_ = source.colors_;
    textures_ = source.textures_;
    SetName(source.name());
    SetContentPath(source.contentPath());
}

// A texture entry set to null still counts. The three maps are independent, so one name may hold a
// float and a colour together.
bool Material::HasProperty(std::string_view property) const {
    return floats_.contains(property) || colors_.contains(property) || textures_.contains(property);
}

void Material::SetFloat(std::string_view property, float value) {
    floats_.insert_or_assign(std::string(property), value);
}

float Material::GetFloat(std::string_view property, float fallback) const {
    auto found = floats_.find(property);
    return found == floats_.end() ? fallback : found->second;
}

void Material::SetColor(std::string_view property, Color value) {
    colors_.insert_or_assign(std::string(property), value);
}

Color Material::GetColor(std::string_view property, Color fallback) const {
    auto found = colors_.find(property);
    return found == colors_.end() ? fallback : found->second;
}

void Material::SetTexture(std::string_view property, std::shared_ptr<Texture> texture) {
    textures_.insert_or_assign(std::string(property), std::move(texture));
}

std::shared_ptr<Texture> Material::GetTexture(std::string_view property) const {
    auto found = textures_.find(property);
    return found == textures_.end() ? nullptr : found->second;
}

namespace {

// "Materials\GrayscaleEffect" becomes "Materials/GrayscaleEffect". Letter case is kept, so lookups
// are case-sensitive.
std::string NormalisePath(std::string_view path) {
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

struct BuiltinTable {
    std::map<std::string, std::shared_ptr<Material>, std::less<>> materials;
    BuiltinTable() {
        // The grayscale material: full effect until its user writes another amount.
        auto grayscale = Material::WithShader("GrayscaleEffect", "GrayscaleEffect");
        grayscale->SetFloat("_EffectAmount", 1.0f);
        grayscale->SetContentPath("Materials/GrayscaleEffect");
        materials.emplace("Materials/GrayscaleEffect", std::move(grayscale));
    }
};

// The table is made on the first call and is not destroyed at exit, so destructors of other static
// objects can still reach it.
BuiltinTable& Builtins() {
    static BuiltinTable* table = new BuiltinTable();
    return *table;
}

}  // namespace

// Callers get the shared object itself, so setting a value on it shows everywhere it is used.
// Clone() it for private values.
std::shared_ptr<Material> BuiltinMaterials::Find(std::string_view path) {
    auto& table = Builtins().materials;
    auto found = table.find(NormalisePath(path));
    return found == table.end() ? nullptr : found->second;
}

// Replaces an earlier material at the same path, while those already holding the old one keep it.
void BuiltinMaterials::Register(std::string path, std::shared_ptr<Material> material) {
    Builtins().materials.insert_or_assign(NormalisePath(path), std::move(material));
}

}  // namespace stage
