#include "engine/media/picture_content.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <span>

#include "engine/content/asset_loaders.h"
#include "engine/media/photo_loader.h"
#include "engine/media/photo_texture.h"

namespace stage {

void RegisterPictureContent() {
    static std::once_flag once;
    std::call_once(once, [] {
        auto load = [](const AssetLoadRequest& request) -> std::shared_ptr<Asset> {
            const std::span<const std::uint8_t> bytes(
                reinterpret_cast<const std::uint8_t*>(request.bytes.data()), request.bytes.size());
            LoadedPhoto photo =
                PhotoLoader::LoadMemory(bytes, request.path, {kMaximumContentPictureSide});
            if (!photo.ok()) {
                request.context.Problem(photo.error);
                return nullptr;
            }
            auto texture = PhotoTexture::FromPhoto(std::move(photo));
            texture->SetName(std::filesystem::path(request.path).stem().string());
            return texture;
        };
        // The loader decodes into a texture that holds its pixels until it is drawn, and names
        // no other asset, so background loads may run it on their workers.
        for (const char* extension : {".png", ".jpg", ".jpeg"})
            AssetLoaders::Global().RegisterExtension(extension, load, WorkerSafety::AnyThread);
    });
}

namespace {
[[maybe_unused]] const bool registered = (RegisterPictureContent(), true);
}  // namespace

}  // namespace stage
