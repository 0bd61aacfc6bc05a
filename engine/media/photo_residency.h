// stage — which photos of a slideshow keep their pixels: the ones near the photo on show.
//
// A PhotoResidency is the ordered photo list of one slideshow (the textures of its sprites,
// in playing order). Its textures report their draws; the newest photo drawn is the one on
// show. Resident are then the photo on show, `behind` photos before it (the slide it is
// drawn over) and `ahead` after it, decoded on the workers while the show reaches them, plus
// the first `pinned` photos, with which every restart of the show begins. Every other photo
// has its pixels released, so memory follows the window, not the number of photos.
//
// A draw of the photo just behind the one on show leaves the window where it is (both slides
// are drawn while one covers the other); a draw further back moves it there (a restart). A
// photo drawn outside the window is decoded at its draw, so what is drawn never depends on
// the window: only the memory and the waiting do. A photo drawn in the current frame keeps
// its pixels to the frame's end, whatever the window (a slide that is being destroyed is
// still drawn in that frame, and the draws of a frame may be carried out after it); the first
// draw of a later frame lets it go.
//
// Ownership: each texture shares its residency; the residency holds its textures weakly, so
// the list lives as long as the sprites do (the render scene keeps them after the editor).
// Thread: main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/media/resident_photo_texture.h"

namespace stage {

struct PhotoResidencyOptions {
    std::size_t behind = 1;
    std::size_t ahead = 2;
    std::size_t pinned = 2;

    // How many photos from the start the window holds before the show begins.
    constexpr std::size_t initiallyResident() const {
        return pinned > ahead + 1 ? pinned : ahead + 1;
    }
};

class PhotoResidency : public std::enable_shared_from_this<PhotoResidency> {
  public:
    static std::shared_ptr<PhotoResidency> Create(PhotoResidencyOptions options = {});

    // Appends the next photo of the list; its pixels are released unless the window holds it,
    // and decoded again on the workers if the window holds it and they were released.
    void Add(const std::shared_ptr<ResidentPhotoTexture>& texture);

    // Photo `index` was drawn.
    void Shown(std::size_t index);

    std::size_t size() const { return entries_.size(); }
    // The photo on show (0 before any draw).
    std::size_t current() const { return current_; }
    // Whether the window holds photo `index` now.
    bool Holds(std::size_t index) const;

  private:
    explicit PhotoResidency(PhotoResidencyOptions options) : options_(options) {}
    void Apply();

    struct Entry {
        std::weak_ptr<ResidentPhotoTexture> texture;
        std::int64_t drawnInFrame = -1;
    };

    PhotoResidencyOptions options_;
    std::vector<Entry> entries_;
    std::size_t current_ = 0;
    std::int64_t frame_ = -1;   // the frame of the last draw heard of
    bool releasesDue_ = false;  // photos outside the window were kept for their frame
};

}  // namespace stage
