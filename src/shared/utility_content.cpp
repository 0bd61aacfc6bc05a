// Utility's picture loaders and the shader re-binding of content bundles.
#include <cstdint>
#include <fstream>
#include <map>
#include <span>
#include <sstream>
#include <stdexcept>

#include "engine/content/bundle.h"
#include "engine/media/photo_loader.h"
#include "engine/media/photo_texture.h"
#include "engine/render/material.h"
#include "engine/render/shader.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "src/shared/logger_helper.h"
#include "src/shared/utility.h"

namespace {

// Binary mode keeps picture bytes from being altered by line-end translation. A file that cannot
// be opened throws, while an empty one gives an empty string and is left for the decoder to
// refuse.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Decodes at full size; none when the bytes are no picture (the loader logs why).
std::shared_ptr<stage::Texture> DecodeTexture(const std::string& bytes, const std::string& name) {
    // The view borrows the string's memory without copying, so the bytes must stay alive until
    // decoding is done.
    const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                             bytes.size());
    stage::LoadedPhoto photo = stage::PhotoLoader::LoadMemory(view, name, {0});
    if (!photo.ok()) return nullptr;
    return stage::PhotoTexture::FromPhoto(std::move(photo));
}

// The pivot argument is (width div 2, height div 2), as content made for these sprites was
// laid out with; UI images do not read a sprite's pivot.
std::shared_ptr<stage::Sprite> WholeSprite(std::shared_ptr<stage::Texture> texture) {
    // The texture must not be null; both callers check before passing it. Halving is done on
    // integers, so a 101 x 50 picture gets the pivot (50, 25).
    const int w = texture->width(), h = texture->height();
    return std::make_shared<stage::Sprite>(
        texture, stage::Rect{0, 0, static_cast<float>(w), static_cast<float>(h)},
        stage::Vector2{static_cast<float>(w / 2), static_cast<float>(h / 2)});
}

// Old particle shader names that content bundles still use, and the app's shader for each.
const std::map<std::string, std::string, std::less<>>& ShaderReplacements() {
    // Built once, on the first call. Returning a reference to the same map also matters to
    // ReShaderMapping, which compares iterators obtained from two separate calls.
    static const std::map<std::string, std::string, std::less<>> replacements{
        {"Particles/Alpha Blended", "Mobile/Particles/Alpha Blended"},
        {"Particles/Additive (Soft)", "Mobile/Particles/Additive"},
        {"Legacy Shaders/Particles/Alpha Blended", "Mobile/Particles/Additive"},
    };
    return replacements;
}

}  // namespace

std::shared_ptr<stage::Texture> Utility::LoadPNG(const std::string& filePath) {
    // A missing file returns quietly here, without an error line.
    if (!FileChk(filePath, false)) return nullptr;
    // The file can still fail to open after the check, for example when it is unreadable or has
    // just been removed. ReadWholeFile then throws, and the catch turns that into a logged null.
    try {
        return DecodeTexture(ReadWholeFile(filePath), filePath);
    } catch (const std::exception& e) {
        stage::Log::Error("LoadPNG " + filePath + ": " + e.what());
        return nullptr;
    }
}

std::shared_ptr<stage::Sprite> Utility::LoadSprite(const std::string& filePath) {
    auto texture = LoadPNG(filePath);
    if (!texture) {
        // This line appears only while the logger's switch is on, whereas the error in LoadPNG
        // goes straight to the engine log.
        LoggerHelper::Print("Texture is null.! File Path is : " + filePath);
        return nullptr;
    }
    return WholeSprite(std::move(texture));
}

// Skips LoadPNG and its catch, so an error from ReadWholeFile reaches the caller. A failed decode
// is turned into the same exception type, and the returned sprite is therefore never null.
std::shared_ptr<stage::Sprite> Utility::LoadSpriteAtOnce(const std::string& file) {
    auto texture = DecodeTexture(ReadWholeFile(file), file);
    if (!texture) throw std::runtime_error(file + " is not a picture that can be decoded");
    texture->SetFilter(stage::FilterMode::Point);
    return WholeSprite(std::move(texture));
}

void Utility::ReShaderMapping(stage::Bundle& bundle) {
    for (const stage::Ref<stage::Material>& entry : bundle.LoadAllAssets<stage::Material>()) {
        stage::Material* material = entry.Get();
        if (!material) continue;
        // A material can come without a shader; the test avoids following a null pointer.
        const std::string name = material->shader() ? material->shader()->name() : std::string{};
        // The material's own shader name is tried first, so the replacement table matters only
        // when the app has no shader of that name.
        std::shared_ptr<stage::Shader> shader = stage::Shader::Find(name);
        if (!shader) {
            auto replacement = ShaderReplacements().find(name);
            if (replacement != ShaderReplacements().end()) {
                // "Particles/Additive (Soft)", for instance, is looked up again as
                // "Mobile/Particles/Additive". If that is missing too, the shader stays null and
                // the warning below reports it.
                shader = stage::Shader::Find(replacement->second);
            } else {
                LoggerHelper::Print(" Shader Found Null and no applied.! " + name);
            }
        }
        // When nothing was found, SetShader is not called and the material keeps what it came
        // with; the loop then moves on to the next one.
        if (shader) {
            material->SetShader(shader);
            LoggerHelper::Print("Done with shader apply process.!");
        } else {
            stage::Log::Warning("unable to refresh shader: " + name + " in material " +
                                material->name());
        }
    }
}
