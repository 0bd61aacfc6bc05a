#include "engine/render/material_content.h"

#include <mutex>

#include "engine/content/asset_loaders.h"
#include "engine/content/content_data.h"
#include "engine/content/field_codecs.h"
#include "engine/core/log.h"
#include "engine/render/material.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"

namespace stage {

std::shared_ptr<Shader> ShaderOrStandIn(const std::string& name) {
    if (auto shader = Shader::Find(name)) return shader;
    auto fallback = Shader::Find("UI/Default");
    return std::make_shared<Shader>(name, fallback ? fallback->fragmentSource() : std::string{},
                                    fallback ? fallback->blend() : BlendMode::Alpha);
}

void RegisterMaterialContent() {
    static std::once_flag once;
    std::call_once(once, [] {
        FieldCodecs::Global().RegisterAssetRef<Material>();
        FieldCodecs::Global().RegisterAssetRef<Texture>();
        AssetLoaders::Global().RegisterKind("material", [](const AssetLoadRequest& request) -> std::shared_ptr<Asset> {
            MaterialData data = ReadMaterialData(*request.document, request.context);
            if (request.context.HasProblems()) return nullptr;
            auto material = std::make_shared<Material>(ShaderOrStandIn(data.shader),
                                                       data.name.empty() ? ContentStem(request.path) : data.name);
            for (auto& [property, value] : data.colors) material->SetColor(property, value);
            for (auto& [property, value] : data.floats) material->SetFloat(property, value);
            for (auto& [property, asset] : data.textures) {
                auto texture = std::dynamic_pointer_cast<Texture>(asset);
                if (!texture) {
                    request.context.Problem("texture \"" + property + "\" is a " +
                                            std::string(asset ? asset->TypeName() : "missing asset") + ", not a picture");
                    continue;
                }
                material->SetTexture(property, std::move(texture));
            }
            // No shader of ours reads vector properties; say so rather than drop them unseen.
            for (auto& [property, value] : data.vectors)
                Log::Warning(request.path + ": vector property \"" + property + "\" is not used by any shader");
            return request.context.HasProblems() ? nullptr : material;
        });
    });
}

namespace {
[[maybe_unused]] const bool registered = (RegisterMaterialContent(), true);
}  // namespace

}  // namespace stage
