/*
 * Connects content files to the renderer's assets: it registers how fields refer to materials,
 * textures and sprites, and how three kinds of document are loaded. Registration runs once, during
 * static initialisation or at an earlier explicit call. The loaders share one pattern: they report
 * each fault to the request's context, carry on where they can so that several faults show in one
 * load, and return null if there were any. A sprite field is read by loading the sheet or picture
 * before the '#' and picking a sprite from it.
 */
#include "engine/render/material_content.h"

#include <mutex>

#include "engine/content/asset_loaders.h"
#include "engine/content/content_data.h"
#include "engine/content/field_codecs.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/render_texture.h"
#include "engine/render/shader.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"

namespace stage {

std::shared_ptr<Shader> ShaderOrStandIn(const std::string& name) {
    if (auto shader = Shader::Find(name)) return shader;
    auto fallback = Shader::Find("UI/Default");
    return std::make_shared<Shader>(name, fallback ? fallback->fragmentSource() : std::string{},
                                    fallback ? fallback->blend() : BlendMode::Alpha);
}

namespace {

// "sprites/icons.json#play" names one sprite of a sheet; "sprites/icons.json" alone is its
// only sprite; a picture's path is the whole picture.
void ReadSpriteRef(const Json& value, Ref<Sprite>& field, ReadContext& context) {
    // Cleared first, so each early return and each reported problem leaves the field empty instead
    // of keeping its old sprite.
    field.Reset();
    // JSON null is a valid way to say "no sprite" and passes without a message, while an empty
    // string is reported.
    if (value.is_null()) return;
    if (!value.is_string() || value.get<std::string>().empty()) {
        context.Expected("the content path of a picture or a sprite sheet (\"sheet.json#sprite\")",
                         value);
        return;
    }
    const std::string text = value.get<std::string>();
    // In "sprites/icons.json#play" the hash is at 18, which gives the path "sprites/icons.json"
    // and the name "play". Without a hash, find() returns npos and substr(0, npos) keeps the whole
    // text. "sheet.json#" gives an empty name and counts as naming none.
    const std::size_t hash = text.find('#');
    const std::string path = text.substr(0, hash);
    const std::string spriteName =
        hash == std::string::npos ? std::string{} : text.substr(hash + 1);
    std::shared_ptr<Asset> asset = context.LoadAsset(path);
    if (!asset) return;
    if (auto* sheet = dynamic_cast<SpriteSheet*>(asset.get())) {
        if (spriteName.empty()) {
            // Only a sheet of exactly one sprite may go unnamed. A sheet of none or of several is
            // a problem whose message gives the count.
            if (sheet->sprites().size() == 1) {
                field = Ref<Sprite>(sheet->sprites().front().get());
            } else {
                context.Problem("'" + path + "' holds " + std::to_string(sheet->sprites().size()) +
                                " sprites: name one as \"" + path + "#name\"");
            }
        } else if (Sprite* sprite = sheet->Find(spriteName)) {
            field = Ref<Sprite>(sprite);
        } else {
            std::string known;
            for (auto& s : sheet->sprites()) known += (known.empty() ? "" : ", ") + s->name();
            context.Problem("'" + path + "' has no sprite '" + spriteName + "' (it has: " + known +
                            ")");
        }
    } else if (auto* texture = dynamic_cast<Texture*>(asset.get()); texture && spriteName.empty()) {
        // A picture has no named parts, so a path with "#name" that leads to a texture goes on to
        // the error branch.
        field = Ref<Sprite>(texture->WholeSprite().get());
    } else {
        context.Problem("'" + text + "' is a " + std::string(asset->TypeName()) +
                        ", not a picture or a sprite sheet");
    }
}

std::shared_ptr<Asset> LoadSpriteSheet(const AssetLoadRequest& request) {
    SpriteSheetData data = ReadSpriteSheetData(*request.document, request.context);
    if (request.context.HasProblems()) return nullptr;
    // The cast gives null both for an absent asset and for one of another type. The message below
    // tells the two apart.
    auto texture = std::dynamic_pointer_cast<Texture>(data.texture);
    if (!texture) {
        request.context.Problem(
            "\"texture\" is a " +
            std::string(data.texture ? data.texture->TypeName() : "missing asset") +
            ", not a picture");
        return nullptr;
    }
    std::vector<std::shared_ptr<Sprite>> sprites;
    for (std::size_t i = 0; i < data.sprites.size(); ++i) {
        const SpriteData& s = data.sprites[i];
        // Both results are held in variables until the iteration ends, so they still exist when
        // the catch block reports the problem.
        auto at = request.context.At("sprites");
        auto item = request.context.At(i);
        try {
            sprites.push_back(
                std::make_shared<Sprite>(texture, s.rect, s.pivot, data.pixelsPerUnit, s.name));
        } catch (const std::invalid_argument& e) {
            // A sprite the constructor refuses becomes a problem and the loop goes on, so all bad
            // sprites of a sheet are reported together. The check after the loop then rejects the
            // whole sheet.
            request.context.Problem(e.what());
        }
    }
    if (request.context.HasProblems()) return nullptr;
    // The texture can be moved only here, because each sprite made in the loop was given it too.
    return std::make_shared<SpriteSheet>(std::move(texture), std::move(sprites),
                                         data.name.empty() ? ContentStem(request.path) : data.name);
}

// {"kind": "renderTexture", "width": 720, "height": 1280, "depth": false}: a camera target
// that scenes name by path (the slideshow's canvas textures). Its GL objects come on first use.
std::shared_ptr<Asset> LoadRenderTexture(const AssetLoadRequest& request) {
    const Json& document = *request.document;
    // A zero survives only when that key was reported as a problem, and then the function returns
    // before Create().
    int size[2] = {0, 0};
    const char* keys[2] = {"width", "height"};
    for (int i = 0; i < 2; ++i) {
        auto at = request.context.At(keys[i]);
        // Looked up only after contains(), because operator[] on a const Json must not be given a
        // missing key.
        const Json* value = document.contains(keys[i]) ? &document[keys[i]] : nullptr;
        // The range is tested as long long before the value is read as int: 4294967297 is rejected
        // here, where a 32-bit int could wrap it to 1. A number such as 720.0 is not an integer to
        // the JSON library and is refused.
        if (!value || !value->is_number_integer() || value->get<long long>() < 1 ||
            value->get<long long>() > 8192) {
            request.context.Expected("a whole number of pixels from 1 to 8192",
                                     value ? *value : Json());
            continue;
        }
        size[i] = value->get<int>();
    }
    bool depth = false;
    if (document.contains("depth")) {
        auto at = request.context.At("depth");
        if (document["depth"].is_boolean())
            depth = document["depth"].get<bool>();
        else
            request.context.Expected("true or false", document["depth"]);
    }
    if (request.context.HasProblems()) return nullptr;
    return RenderTexture::Create(size[0], size[1], depth ? DepthBuffer::Depth16 : DepthBuffer::None,
                                 ContentStem(request.path));
}

}  // namespace

void RegisterMaterialContent() {
    // Threads that arrive during the first call wait until it has finished, so on return the
    // registration is complete for each caller.
    static std::once_flag once;
    std::call_once(once, [] {
        FieldCodecs& codecs = FieldCodecs::Global();
        codecs.RegisterAssetRef<Material>("Material");
        codecs.RegisterAssetRef<Texture>("Texture");
        codecs.RegisterAssetRef<SpriteSheet>("SpriteSheet");
        // Camera.targetTexture and the raw images that show a render texture.
        codecs.RegisterAssetRef<RenderTexture>("RenderTexture");
        // The second function lists the ids a sprite field depends on: the sprite's own and, when
        // the sprite can be reached and has an owner, the owner's. A reference that no longer
        // resolves still gives its own id.
        codecs.Register<Ref<Sprite>>("reference to a sprite", ReadSpriteRef,
                                     [](const Ref<Sprite>& ref, std::vector<ObjectId>& out) {
                                         if (ref.id().IsNull()) return;
                                         out.push_back(ref.id());
                                         if (Sprite* sprite = ref.Get();
                                             sprite && !sprite->owner().IsNull())
                                             out.push_back(sprite->owner());
                                     });
        codecs.RegisterEnum<CameraClearFlags>("camera clear mode",
                                              {{"SolidColor", CameraClearFlags::SolidColor},
                                               {"DepthOnly", CameraClearFlags::DepthOnly},
                                               {"Nothing", CameraClearFlags::Nothing}});
        AssetLoaders::Global().RegisterKind("sprites", LoadSpriteSheet);
        AssetLoaders::Global().RegisterKind("renderTexture", LoadRenderTexture);
        AssetLoaders::Global().RegisterKind(
            "material", [](const AssetLoadRequest& request) -> std::shared_ptr<Asset> {
                MaterialData data = ReadMaterialData(*request.document, request.context);
                // Stops before a material is built from data that was read with problems.
                if (request.context.HasProblems()) return nullptr;
                auto material = std::make_shared<Material>(
                    ShaderOrStandIn(data.shader),
                    data.name.empty() ? ContentStem(request.path) : data.name);
                for (auto& [property, value] : data.colors) material->SetColor(property, value);
                for (auto& [property, value] : data.floats) material->SetFloat(property, value);
                for (auto& [property, asset] : data.textures) {
                    auto texture = std::dynamic_pointer_cast<Texture>(asset);
                    if (!texture) {
                        request.context.Problem(
                            "texture \"" + property + "\" is a " +
                            std::string(asset ? asset->TypeName() : "missing asset") +
                            ", not a picture");
                        // Goes on to the next texture, so each wrong one is named. The final
                        // HasProblems() test then discards the material.
                        continue;
                    }
                    material->SetTexture(property, std::move(texture));
                }
                // No shader of ours reads vector properties; say so rather than drop them unseen.
                for (auto& [property, value] : data.vectors)
                    Log::Warning(request.path + ": vector property \"" + property +
                                 "\" is not used by any shader");
                return request.context.HasProblems() ? nullptr : material;
            });
    });
}

namespace {
// The comma expression runs the registration and then yields true, which gives the static
// initialiser a value to store. Both global registries are therefore used before main() begins.
[[maybe_unused]] const bool registered = (RegisterMaterialContent(), true);
}  // namespace

}  // namespace stage
