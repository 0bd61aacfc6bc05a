/*
 * Checks sprite rectangles against their texture, converts them to texture coordinates, and
 * settles who keeps whom alive. A sprite normally shares ownership of its texture; a texture's own
 * whole sprite holds a bare pointer instead, to avoid a cycle. The texture or sheet that holds a
 * sprite stamps its id into owner_, so a user of the sprite can find what to keep loaded.
 */
#include "engine/render/sprite.h"

#include <stdexcept>

namespace stage {

Sprite::Sprite(std::shared_ptr<Texture> texture, Rect rect, Vector2 pivot, float pixelsPerUnit,
               std::string name)
    : Asset(std::move(name)),
      texture_(std::move(texture)),
      rect_(rect),
      pivot_(pivot),
      pixelsPerUnit_(pixelsPerUnit) {
    // The parameter `name` has been moved from and hides the member function, hence this->name().
    if (!texture_) throw std::invalid_argument("sprite '" + this->name() + "': no texture");
    // A rect may touch the far edge: in a 64-pixel-wide texture, x 48 with width 16 passes and
    // width 17 throws.
    if (rect.width <= 0 || rect.height <= 0 || rect.x < 0 || rect.y < 0 ||
        rect.x + rect.width > texture_->width() || rect.y + rect.height > texture_->height())
        throw std::invalid_argument("sprite '" + this->name() + "': rect lies outside its " +
                                    std::to_string(texture_->width()) + "×" +
                                    std::to_string(texture_->height()) + " texture");
    // Written as a negation so that NaN is rejected as well.
    if (!(pixelsPerUnit > 0))
        throw std::invalid_argument("sprite '" + this->name() +
                                    "': pixels per unit must be positive");
}

std::shared_ptr<Sprite> Sprite::FromTexture(std::shared_ptr<Texture> texture, float pixelsPerUnit,
                                            std::string name) {
    if (!texture) throw std::invalid_argument("sprite '" + name + "': no texture");
    Rect whole(0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height()));
    return std::make_shared<Sprite>(std::move(texture), whole, Vector2{0.5f, 0.5f}, pixelsPerUnit,
                                    std::move(name));
}

const std::shared_ptr<Sprite>& Texture::WholeSprite() {
    // The lock makes concurrent first callers share one sprite.
    std::lock_guard lock(wholeSpriteMutex_);
    if (!wholeSprite_) {
        // Owned by this texture, so it must not own the texture back: an aliasing pointer
        // without ownership.
        std::shared_ptr<Texture> self(std::shared_ptr<Texture>(), this);
        wholeSprite_ = Sprite::FromTexture(std::move(self), 100, name());
        wholeSprite_->owner_ = id();
    }
    return wholeSprite_;
}

SpriteSheet::SpriteSheet(std::shared_ptr<Texture> texture,
                         std::vector<std::shared_ptr<Sprite>> sprites, std::string name)
    : Asset(std::move(name)), texture_(std::move(texture)), sprites_(std::move(sprites)) {
    // A sprite has room for one owner, so putting it in a second sheet replaces the first sheet's
    // id. Entries must not be null.
    for (auto& sprite : sprites_) sprite->owner_ = id();
}

// Scans in order, so the first of several equal names wins. The sheet keeps ownership of the
// result.
Sprite* SpriteSheet::Find(std::string_view name) const {
    for (const auto& sprite : sprites_)
        if (sprite->name() == name) return sprite.get();
    return nullptr;
}

// In a 256×128 texture the rect (64, 32, 128, 64) becomes (0.25, 0.25, 0.5, 0.5). The
// constructor's rect check rules out a zero size here.
Rect Sprite::uvRect() const {
    float w = static_cast<float>(texture_->width()), h = static_cast<float>(texture_->height());
    return {rect_.x / w, rect_.y / h, rect_.width / w, rect_.height / h};
}

}  // namespace stage
