// stage — the glyph atlas: one RGBA texture that every text's glyphs are packed into.
//
// Glyphs go into shelves (rows) of a CPU image, which is copied to the GPU when GL next
// draws the atlas; the CPU compositor reads the image itself, so where it draws every text
// the atlas never goes to GL. Monochrome glyphs are white with their coverage as alpha, so
// a text's colour tints them; colour glyphs (emoji) keep their colours. When the atlas is
// full it is cleared and its generation rises: texts notice and lay themselves out again.
// Owned by the FontLibrary; main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/rect.h"
#include "engine/render/texture.h"

namespace stage {

class AtlasTexture final : public Texture {
  public:
    AtlasTexture(int width, int height);
    std::string_view TypeName() const override { return "AtlasTexture"; }

    std::vector<std::uint8_t>& pixels() { return pixels_; }
    // Rows [first, last) changed and go up at the next draw.
    void MarkDirty(int firstRow, int lastRow);
    unsigned glTexture() override;

  protected:
    void UpdateGlCopy() override;

  private:
    std::vector<std::uint8_t> pixels_;  // rows bottom first, as GL stores them
    int dirtyFirst_ = 0, dirtyLast_ = 0;
};

class GlyphAtlas {
  public:
    explicit GlyphAtlas(int size = 2048);

    // Copies a `width`×`height` RGBA image (rows top first) in; returns its texture rect
    // (0..1, v up), or none when the atlas is full.
    std::optional<Rect> Insert(int width, int height, const std::uint8_t* rgba);
    void Clear();
    std::uint64_t generation() const { return generation_; }
    const std::shared_ptr<AtlasTexture>& texture() const { return texture_; }
    int size() const { return size_; }

  private:
    int size_;
    std::shared_ptr<AtlasTexture> texture_;
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
    std::uint64_t generation_ = 1;
};

}  // namespace stage
