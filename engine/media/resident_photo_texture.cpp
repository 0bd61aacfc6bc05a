#include "engine/media/resident_photo_texture.h"

#include <filesystem>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/media/photo_residency.h"
#include "engine/media/photo_texture.h"

namespace stage {
namespace {

// The photo's pixels as its first load made them, or transparent ones of the same size
// (with the reason logged) when the file no longer gives them.
TextureData DecodePhoto(const std::string& path, const PhotoLoadOptions& options, int width,
                        int height, ColorSpace colorSpace) {
    LoadedPhoto photo = PhotoLoader::Load(path, options);
    if (photo.ok() && photo.picture.width == width && photo.picture.height == height)
        return PhotoTexture::PixelsOf(std::move(photo));
    Log::Error("photo " + path + ": " +
               (photo.ok() ? std::string("the file changed since it was loaded")
                           : "cannot be loaded again: " + photo.error) +
               "; it shows transparent");
    TextureData blank;
    blank.colorSpace = colorSpace;
    blank.levels.emplace_back(width, height);
    blank.levels[0].colorSpace = colorSpace;
    blank.BuildMipmaps();
    return blank;
}

}  // namespace

ResidentPhotoTexture::ResidentPhotoTexture(TextureData pixels, std::string path,
                                           PhotoLoadOptions options)
    : Texture(std::move(pixels), PhotoTexture::Options(),
              std::filesystem::path(path).filename().string()),
      path_(std::move(path)),
      options_(options) {}

void ResidentPhotoTexture::Prefetch() {
    if (isResident() || pending_.valid()) return;
    auto promise = std::make_shared<std::promise<TextureData>>();
    pending_ = promise->get_future();
    // The job holds copies, never the texture: a texture released or gone meanwhile lets the
    // result go with the promise.
    Engine::Current().workers().Submit(
        [promise, path = path_, options = options_, w = width_, h = height_, space = colorSpace_] {
            try {
                promise->set_value(DecodePhoto(path, options, w, h, space));
            } catch (...) {
                promise->set_exception(std::current_exception());
            }
        });
}

void ResidentPhotoTexture::MakeResident() {
    if (isResident()) {
        pending_ = {};
        return;
    }
    data_ = pending_.valid() ? pending_.get()
                             : DecodePhoto(path_, options_, width_, height_, colorSpace_);
    pending_ = {};
}

void ResidentPhotoTexture::Release() {
    pending_ = {};
    if (isResident()) ReleasePixels();
}

void ResidentPhotoTexture::NoteShown() {
    if (residency_) residency_->Shown(index_);
}

unsigned ResidentPhotoTexture::glTexture() {
    NoteShown();
    if (!isUploaded()) MakeResident();
    return Texture::glTexture();
}

}  // namespace stage
