/*
 * Packs RGBA glyph images into a square CPU image and sends the changed rows to a GL texture when
 * GL needs them. GlyphAtlas places an image on the current shelf, writes its pixels straight into
 * the AtlasTexture's vector and marks the rows dirty; AtlasTexture keeps one range of dirty rows,
 * which UpdateGlCopy uploads and empties. With a compositor on the device, glTexture leaves that
 * upload to a separate UpdateGlCopy call. Code that writes through pixels() must call MarkDirty
 * afterwards, or GL keeps the old rows.
 */
#include "engine/ui/glyph_atlas.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstring>

#include "engine/render/graphics_device.h"

namespace stage {

AtlasTexture::AtlasTexture(int width, int height)
    : Texture(width, height, "Glyph atlas"),
      pixels_(static_cast<std::size_t>(width) * height * 4, 0) {
    filter_ = FilterMode::Bilinear;
    colorSpace_ = ColorSpace::Srgb;
    dirtyFirst_ = 0;
    dirtyLast_ = height;
}

// Keeps one range that spans all changes: rows 1-21 and then 100-120 give 1-120, so the rows
// between go up again too. Equal ends mean nothing is dirty, and the new range then replaces the
// old.
void AtlasTexture::MarkDirty(int firstRow, int lastRow) {
    if (dirtyFirst_ == dirtyLast_) {
        dirtyFirst_ = firstRow;
        dirtyLast_ = lastRow;
    } else {
        dirtyFirst_ = std::min(dirtyFirst_, firstRow);
        dirtyLast_ = std::max(dirtyLast_, lastRow);
    }
}

unsigned AtlasTexture::glTexture() {
    GraphicsDevice* device = GraphicsDevice::Current();
    if (!device) throw GraphicsError("glyph atlas: no GL device");
    if (!isUploaded()) {
        GLuint name = 0;
        glGenTextures(1, &name);
        AdoptGlTexture(name, device->epoch());
        glHasPixels_ = false;
        // Points into pixels_, so the vector must not be resized; Insert and Clear write in place.
        liveRows_ = device->compositor() ? pixels_.data() : nullptr;
        ApplySampling();
        dirtyFirst_ = 0;
        dirtyLast_ = height_;
    }
    // Under GL every draw samples GL's copy; the compositor asks for it only when GL draws.
    if (!device->compositor()) UpdateGlCopy();
    return glName_;
}

void AtlasTexture::UpdateGlCopy() {
    if (!isUploaded()) return;
    // glTexStorage2D may run only once per texture name, hence the flag. Fresh storage has
    // undefined contents, so every row is sent.
    if (!glHasPixels_) {
        glBindTexture(GL_TEXTURE_2D, glName_);
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, width_, height_);
        glHasPixels_ = true;
        dirtyFirst_ = 0;
        dirtyLast_ = height_;
    }
    if (dirtyLast_ > dirtyFirst_) {
        glBindTexture(GL_TEXTURE_2D, glName_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, dirtyFirst_, width_, dirtyLast_ - dirtyFirst_, GL_RGBA,
                        GL_UNSIGNED_BYTE,
                        pixels_.data() + static_cast<std::size_t>(dirtyFirst_) * width_ * 4);
        dirtyFirst_ = dirtyLast_ = 0;
    }
}

GlyphAtlas::GlyphAtlas(int size)
    : size_(size), texture_(std::make_shared<AtlasTexture>(size, size)) {}

// The zeroing matters for the gaps as well: Insert writes only glyph pixels and relies on the
// padding already being transparent.
void GlyphAtlas::Clear() {
    std::fill(texture_->pixels().begin(), texture_->pixels().end(), 0);
    texture_->MarkDirty(0, size_);
    shelfX_ = shelfY_ = shelfHeight_ = 0;
    ++generation_;
}

std::optional<Rect> GlyphAtlas::Insert(int width, int height, const std::uint8_t* rgba) {
    constexpr int kPad = 1;  // keeps bilinear sampling from bleeding between neighbours
    // At size 2048 the largest glyph is 2046 a side; a larger one gets none however empty the
    // atlas is.
    if (width + 2 * kPad > size_ || height + 2 * kPad > size_) return std::nullopt;
    if (shelfX_ + width + 2 * kPad > size_) {
        shelfY_ += shelfHeight_;
        shelfX_ = 0;
        shelfHeight_ = 0;
    }
    if (shelfY_ + height + 2 * kPad > size_) return std::nullopt;
    int x = shelfX_ + kPad, y = shelfY_ + kPad;  // y: GL row of the glyph's bottom
    auto& pixels = texture_->pixels();
    for (int row = 0; row < height; ++row) {
        // Top-first source rows land bottom-first: the source's last row is the lowest.
        const std::uint8_t* src = rgba + static_cast<std::size_t>(height - 1 - row) * width * 4;
        std::memcpy(pixels.data() + (static_cast<std::size_t>(y + row) * size_ + x) * 4, src,
                    static_cast<std::size_t>(width) * 4);
    }
    texture_->MarkDirty(y, y + height);
    // A 10×20 glyph in an empty atlas lands at (1, 1), moves shelfX_ to 12 and makes the shelf 22
    // high. A taller glyph can still raise the shelf, as nothing lies above it yet.
    shelfX_ += width + 2 * kPad;
    shelfHeight_ = std::max(shelfHeight_, height + 2 * kPad);
    float s = static_cast<float>(size_);
    return Rect(x / s, y / s, width / s, height / s);
}

}  // namespace stage
