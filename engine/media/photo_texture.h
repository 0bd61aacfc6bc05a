// stage — photos as textures: what a slideshow shows.
//
// A photo texture is made from the photo loader's bitmap: sRGB, a full mip chain (averaged
// in linear light by the renderer), trilinear filtering, and not readable, so that its
// pixels leave main memory once they are on the GPU. The texture is built, mipmaps and
// all, on the worker that decoded the photo; the main thread only uploads it (explicitly,
// or when it is first drawn).
//
// Photos loaded from a file (Load, LoadAsync, LoadBatch, Prefetch) are ResidentPhotoTextures:
// a PhotoResidency can release their pixels and have them decoded again (see there).
//
// Failures are the loader's: no texture, and the reason in the engine log and the result.
// FromPhoto runs on the calling thread; Load too, and on the main thread (or with no engine
// running) as it takes the running engine's prefetched photos; LoadAsync, LoadBatch and
// Prefetch are called on the main thread and complete there (inbox phase).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/async_operation.h"
#include "engine/media/photo_loader.h"
#include "engine/render/texture.h"

namespace stage {

struct PrefetchedPhotos;

struct LoadedPhotoTexture {
    std::string path;
    std::shared_ptr<Texture> texture;  // null when the photo failed
    PhotoInfo info;
    std::string error;

    bool ok() const { return texture != nullptr; }
};

class PhotoTexture {
  public:
    static TextureOptions Options();
    // The photo's pixels as a photo texture holds them: the bitmap and its mip chain.
    // Throws std::invalid_argument for a photo that failed to load.
    static TextureData PixelsOf(LoadedPhoto&& photo);
    // Throws std::invalid_argument for a photo that failed to load.
    static std::shared_ptr<Texture> FromPhoto(LoadedPhoto&& photo);
    static LoadedPhotoTexture Load(const std::string& path, const PhotoLoadOptions& options = {});
    // Fails with the loader's reason.
    static AsyncResult<std::shared_ptr<Texture>> LoadAsync(const std::string& path,
                                                           const PhotoLoadOptions& options = {});

    // Starts loading `paths` with `options` on the engine's workers now, for loads of the
    // same photos to come, in the running engine (an engine service keeps them, so the next
    // engine starts with none): a caller that knows what will be loaded before the code that loads
    // it runs (the render command, while the editor starts) overlaps the decoding with that
    // wait. Load(), LoadAsync() and LoadBatch() of a prefetched path with the same options hand
    // over its result (waiting for it if need be) once, to the first that asks, unless the file
    // has changed since; anything else loads as usual. Main thread.
    // Photos from `residentCount` on come back checked but with their pixels released (see
    // LoadBatch).
    static void Prefetch(const std::vector<std::string>& paths, const PhotoLoadOptions& options,
                         std::size_t residentCount = kAllResident);
    // Lets go of the prefetched photos nobody took (before the graphics device closes).
    static void DropPrefetched();
    // How many prefetched photos wait to be taken (tests).
    static std::size_t prefetchedCount();

    using EachTexture = std::function<void(std::size_t index, LoadedPhotoTexture& photo)>;
    static constexpr std::size_t kAllResident = static_cast<std::size_t>(-1);
    // As PhotoLoader::LoadBatch: in parallel, handed back strictly in path order. The photos
    // from `residentCount` on are decoded, so that each is known to load, and released on the
    // worker that decoded them: a long list costs the workers' photos in flight, not one
    // photo's pixels each (a PhotoResidency brings them back when they are shown).
    static AsyncResult<std::vector<LoadedPhotoTexture>> LoadBatch(
        std::vector<std::string> paths, const PhotoLoadOptions& options = {}, EachTexture each = {},
        std::size_t residentCount = kAllResident);

  private:
    // Load() taking from `prefetched` (may be null), on any thread.
    static LoadedPhotoTexture LoadTaking(PrefetchedPhotos* prefetched, const std::string& path,
                                         const PhotoLoadOptions& options);
    // Load() without looking for a prefetched result.
    static LoadedPhotoTexture LoadFresh(const std::string& path, const PhotoLoadOptions& options);
};

}  // namespace stage
