// stage — sprites: a rectangle of a texture with a pivot and a scale.
//
// The rect is in texture pixels with its origin at the texture's bottom-left; the pivot is
// a fraction of the rect; pixelsPerUnit says how many texture pixels make one world unit
// (for world-space drawing; UI images size themselves by their rect transform). A sprite
// keeps its texture alive. Immutable after creation, so any thread may read it.
#pragma once

#include <memory>
#include <string>

#include "engine/core/asset.h"
#include "engine/core/rect.h"
#include "engine/render/texture.h"

namespace stage {

class Sprite final : public Asset {
public:
    // Throws std::invalid_argument for a null texture or a rect outside it.
    Sprite(std::shared_ptr<Texture> texture, Rect rect, Vector2 pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100,
           std::string name = {});
    // The whole texture, centred.
    static std::shared_ptr<Sprite> FromTexture(std::shared_ptr<Texture> texture, float pixelsPerUnit = 100,
                                               std::string name = {});
    std::string_view TypeName() const override { return "Sprite"; }

    const std::shared_ptr<Texture>& texture() const { return texture_; }
    Rect rect() const { return rect_; }
    Vector2 pivot() const { return pivot_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    // The rect in texture coordinates (0..1, v up).
    Rect uvRect() const;
    // Size in world units.
    Vector2 worldSize() const { return rect_.size() / pixelsPerUnit_; }

private:
    std::shared_ptr<Texture> texture_;
    Rect rect_;
    Vector2 pivot_;
    float pixelsPerUnit_;
};

}  // namespace stage
