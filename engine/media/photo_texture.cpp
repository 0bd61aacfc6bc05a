#include "engine/media/photo_texture.h"

#include <filesystem>
#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/media/ordered_batch.h"
#include "engine/picture/picture_error.h"

namespace stage {

TextureOptions PhotoTexture::Options() {
    TextureOptions options;
    options.filter = FilterMode::Trilinear;
    options.wrap = WrapMode::Clamp;
    options.readability = Readability::NonReadable;
    options.mipmaps = MipmapMode::Build;
    return options;
}

std::shared_ptr<Texture> PhotoTexture::FromPhoto(LoadedPhoto&& photo) {
    if (!photo.ok() || photo.picture.empty())
        throw std::invalid_argument("no picture: " + photo.error);
    TextureData data;
    data.colorSpace = photo.picture.colorSpace;
    data.levels.push_back(std::move(photo.picture));
    return Texture::Create(std::move(data), Options(),
                           std::filesystem::path(photo.path).filename().string());
}

LoadedPhotoTexture PhotoTexture::Load(const std::string& path, const PhotoLoadOptions& options) {
    LoadedPhoto photo = PhotoLoader::Load(path, options);
    LoadedPhotoTexture result;
    result.path = path;
    result.info = photo.info;
    result.error = photo.error;
    if (photo.ok()) result.texture = FromPhoto(std::move(photo));
    return result;
}

AsyncResult<std::shared_ptr<Texture>> PhotoTexture::LoadAsync(const std::string& path,
                                                              const PhotoLoadOptions& options) {
    return Engine::Current().workers().Run([path, options](AsyncOperation&) {
        LoadedPhotoTexture loaded = Load(path, options);
        if (!loaded.ok()) throw PictureError(path + ": " + loaded.error);
        return loaded.texture;
    });
}

AsyncResult<std::vector<LoadedPhotoTexture>> PhotoTexture::LoadBatch(
    std::vector<std::string> paths, const PhotoLoadOptions& options, EachTexture each) {
    auto shared = std::make_shared<const std::vector<std::string>>(std::move(paths));
    return RunOrdered<LoadedPhotoTexture>(
        shared->size(), [shared, options](std::size_t i) { return Load((*shared)[i], options); },
        [shared](std::size_t i) {
            LoadedPhotoTexture photo;
            photo.path = (*shared)[i];
            photo.error = "cancelled";
            return photo;
        },
        std::move(each), "photo loader");
}

}  // namespace stage
