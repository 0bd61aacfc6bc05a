/*
 * Turns an image file into a small texture on a worker, so the caller gets a pending result at
 * once. A failed decode leaves the worker's lambda as an exception that carries the path.
 */
#include "src/catalogue/thumbnail_loader.h"

#include <cstdint>
#include <span>
#include <stdexcept>

#include "engine/content/regular_file.h"
#include "engine/core/engine.h"
#include "engine/media/photo_loader.h"
#include "engine/media/photo_texture.h"

namespace catalogue {

stage::AsyncResult<std::shared_ptr<stage::Texture>> LoadThumbnailAsync(const std::string& path) {
    return stage::Engine::Current().workers().Run(
        [path](stage::AsyncOperation&) -> std::shared_ptr<stage::Texture> {
            const std::string bytes = stage::ReadRegularFile(path, kThumbnailFileLimit);
            // The view only borrows the memory of `bytes`, so it holds no longer than this lambda
            // runs.
            const std::span<const std::uint8_t> view(
                reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            stage::LoadedPhoto photo = stage::PhotoLoader::LoadMemory(view, path, {kThumbnailSize});
            if (!photo.ok()) throw std::runtime_error(path + ": " + photo.error);
            // Mipmaps and all are made here, as for photos.
            return stage::PhotoTexture::FromPhoto(std::move(photo));
        });
}

}  // namespace catalogue
