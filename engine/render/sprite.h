// stage — sprites: a rectangle of a texture with a pivot and a scale.
//
// The rect is in texture pixels with its origin at the texture's bottom-left; the pivot is
// a fraction of the rect; pixelsPerUnit says how many texture pixels make one world unit
// (for world-space drawing; UI images size themselves by their rect transform). A sprite
// keeps its texture alive, except a texture's own whole sprite (Texture::WholeSprite).
// Immutable after creation, so any thread may read it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/rect.h"
#include "engine/render/texture.h"

namespace stage {

class Sprite final : public Asset {
  public:
    // Throws std::invalid_argument for a null texture or a rect outside it.
    Sprite(std::shared_ptr<Texture> texture, Rect rect, Vector2 pivot = {0.5f, 0.5f},
           float pixelsPerUnit = 100, std::string name = {});
    // The whole texture, centred.
    static std::shared_ptr<Sprite> FromTexture(std::shared_ptr<Texture> texture,
                                               float pixelsPerUnit = 100, std::string name = {});
    std::string_view TypeName() const override { return "Sprite"; }

    const std::shared_ptr<Texture>& texture() const { return texture_; }
    Rect rect() const { return rect_; }
    Vector2 pivot() const { return pivot_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    // The rect in texture coordinates (0..1, v up).
    Rect uvRect() const;
    // Size in world units.
    Vector2 worldSize() const { return rect_.size() / pixelsPerUnit_; }
    // The asset that owns this sprite (its sheet, or the texture of a whole sprite), when it
    // has one: content keeps that asset loaded while objects show the sprite.
    ObjectId owner() const { return owner_; }

  private:
    friend class SpriteSheet;
    friend class Texture;
    std::shared_ptr<Texture> texture_;
    Rect rect_;
    Vector2 pivot_;
    float pixelsPerUnit_;
    ObjectId owner_;
};

// Named sprites cut from one texture: what a "sprites" content file becomes. The sheet owns
// its sprites and they keep the texture alive. Immutable after creation.
class SpriteSheet final : public Asset {
  public:
    SpriteSheet(std::shared_ptr<Texture> texture, std::vector<std::shared_ptr<Sprite>> sprites,
                std::string name = {});
    std::string_view TypeName() const override { return "SpriteSheet"; }

    const std::shared_ptr<Texture>& texture() const { return texture_; }
    const std::vector<std::shared_ptr<Sprite>>& sprites() const { return sprites_; }
    // The sprite called `name`, or nullptr.
    Sprite* Find(std::string_view name) const;

  private:
    std::shared_ptr<Texture> texture_;
    std::vector<std::shared_ptr<Sprite>> sprites_;
};

}  // namespace stage
