// stage — a photo texture whose pixels may leave memory and come back from its file.
//
// A slideshow holds one texture per photo for its whole run but draws only one or two at a
// time. A ResidentPhotoTexture keeps the file's path and load options, so that its pixels
// can be released while it is not shown and decoded again before it is: Prefetch starts the
// decode on the engine's workers, and a draw of a texture whose pixels are away waits for
// that decode, or decodes on the spot when none was started. The pixels come back through
// the same loader, the same mipmap build and the same options, so they are the very pixels
// of the first load and what is drawn does not change.
//
// Which textures stay resident is not the texture's choice: a PhotoResidency (one per photo
// list) tells them, from the draws it hears of. A texture that belongs to none stays
// resident, as any other texture.
//
// Should the file no longer decode to the size it had (deleted or replaced since it loaded),
// the texture comes back transparent, with the reason in the engine log once.
//
// Thread: made on any thread (a worker, with the photo); everything else on the main thread.
#pragma once

#include <cstddef>
#include <future>
#include <memory>
#include <string>

#include "engine/media/photo_loader.h"
#include "engine/render/texture.h"

namespace stage {

class PhotoResidency;

class ResidentPhotoTexture final : public Texture {
  public:
    // Takes the pixels of a photo that loaded from `path` with `options`.
    ResidentPhotoTexture(TextureData pixels, std::string path, PhotoLoadOptions options);

    const std::string& path() const { return path_; }
    // True while the pixels are held here or on the GPU.
    bool isResident() const { return hasCpuPixels() || isUploaded(); }
    // True while a decode started by Prefetch has not been taken.
    bool isLoading() const { return pending_.valid(); }

    // Starts decoding the pixels on a worker, unless they are here or on their way.
    void Prefetch();
    // Makes the pixels resident now, waiting for a started decode or decoding here.
    void MakeResident();
    // Lets go of the pixels (and of a decode on its way). Main thread; also on the thread that
    // made the texture, as long as nobody has uploaded or prefetched it.
    void Release();

    // The draw's way in: tells the residency that this photo is shown, then uploads.
    unsigned glTexture() override;
    // What a draw tells the residency, without drawing (glTexture calls it).
    void NoteShown();

    // The pixels held in memory now, or null (tests compare what comes back).
    const TextureData* residentPixels() const { return data_ ? &*data_ : nullptr; }

  private:
    friend class PhotoResidency;

    // The pixels of this photo as the loader gives them, or transparent ones of this size.
    TextureData Decode() const;

    std::string path_;
    PhotoLoadOptions options_;
    std::future<TextureData> pending_;
    std::shared_ptr<PhotoResidency> residency_;  // shared: the list lives as its photos do
    std::size_t index_ = 0;                      // the photo's place in its residency
};

}  // namespace stage
