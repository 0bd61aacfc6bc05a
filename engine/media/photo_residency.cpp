/*
 * Moves a window along a slideshow's photos and tells their textures to decode or drop their
 * pixels. Add settles a new texture against the current window; Shown records a draw and runs
 * Apply over the list when the window moves or releases were put off. Entries are only appended,
 * so an index stays valid.
 */
#include "engine/media/photo_residency.h"

#include "engine/core/time.h"

namespace stage {

std::shared_ptr<PhotoResidency> PhotoResidency::Create(PhotoResidencyOptions options) {
    return std::shared_ptr<PhotoResidency>(new PhotoResidency(options));
}

void PhotoResidency::Add(const std::shared_ptr<ResidentPhotoTexture>& texture) {
    texture->residency_ = shared_from_this();
    texture->index_ = entries_.size();
    entries_.push_back({texture});
    if (Holds(texture->index_)) {
        texture->Prefetch();
    } else {
        texture->Release();
    }
}

bool PhotoResidency::Holds(std::size_t index) const {
    // Adding `behind` instead of subtracting it keeps the unsigned sum from wrapping near the
    // start. With the default options and photo 5 on show, 0, 1 and 4 to 7 are held.
    return index < options_.pinned ||
           (index + options_.behind >= current_ && index <= current_ + options_.ahead);
}

void PhotoResidency::Shown(std::size_t index) {
    const std::int64_t frame = Time::frameCount();
    const bool newFrame = frame != frame_;
    frame_ = frame;
    if (index < entries_.size()) entries_[index].drawnInFrame = frame;
    // The slide behind the one on show is drawn with it; only a newer photo, or one further
    // back (a restart), moves the window.
    const bool moves =
        index != current_ && !(index < current_ && index + options_.behind >= current_);
    if (moves) current_ = index;
    if (moves || (newFrame && releasesDue_)) Apply();
}

void PhotoResidency::Apply() {
    releasesDue_ = false;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        std::shared_ptr<ResidentPhotoTexture> texture = entries_[i].texture.lock();
        if (!texture) continue;
        if (Holds(i)) {
            texture->Prefetch();
        } else if (entries_[i].drawnInFrame == frame_) {
            // Another pass is asked for only while there are pixels or a load to let go.
            releasesDue_ = releasesDue_ || texture->isResident() || texture->isLoading();
        } else {
            texture->Release();
        }
    }
}

}  // namespace stage
