// stage — textures: pictures the GPU samples.
//
// A Texture is an asset (shared_ptr ownership; components hold Ref<Texture>). It is made
// from TextureData on any thread and uploaded on the main thread, either explicitly with
// Upload() or when first drawn; a texture made in a test without a GL device never needs
// one. A non-readable texture drops its CPU pixels once they are on the GPU; a readable one
// keeps them for ReadPixels(). Where the CPU compositor draws, the pixels stay (it reads
// them) and "uploading" only names the texture: GL gets its copy when it first samples it
// (GraphicsDevice::UpdateGlCopy), so a picture only the compositor draws is held once. GL
// names are released when the texture dies, as long as the device that made them lives.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/core/asset.h"
#include "engine/render/graphics_error.h"
#include "engine/render/texture_data.h"

namespace stage {

class Sprite;

enum class FilterMode { Point, Bilinear, Trilinear };
enum class WrapMode { Clamp, Repeat };
enum class Readability { NonReadable, Readable };
enum class MipmapMode { None, Build };

struct TextureOptions {
    FilterMode filter = FilterMode::Bilinear;
    WrapMode wrap = WrapMode::Clamp;
    Readability readability = Readability::NonReadable;
    MipmapMode mipmaps = MipmapMode::None;
    int maxSize = 0;  // longer side at most this, when above 0 (shrunk before upload)
};

class Texture : public Asset {
  public:
    // Takes `data` (building mipmaps if the options ask and the data has none).
    static std::shared_ptr<Texture> Create(TextureData data, const TextureOptions& options = {},
                                           std::string name = {});
    // Copies RGBA8 pixels (rows top to bottom).
    static std::shared_ptr<Texture> FromPixels(PixelView pixels, ColorSpace colorSpace,
                                               const TextureOptions& options = {},
                                               std::string name = {});
    ~Texture() override;
    std::string_view TypeName() const override { return "Texture"; }

    int width() const { return width_; }
    int height() const { return height_; }
    int mipCount() const { return mipCount_; }
    ColorSpace colorSpace() const { return colorSpace_; }
    FilterMode filter() const { return filter_; }
    void SetFilter(FilterMode filter);
    WrapMode wrap() const { return wrap_; }
    void SetWrap(WrapMode wrap);
    bool isReadable() const { return readable_; }
    // True once the pixels are on the GPU of the live device.
    bool isUploaded() const;
    // True while CPU pixels are held (readable textures, or not yet uploaded).
    bool hasCpuPixels() const { return data_.has_value(); }

    // Main thread, with a device: puts the pixels on the GPU now. Throws GraphicsError when
    // there is no device or when a non-readable texture's pixels are already gone.
    void Upload();
    // The full-size level of a readable texture; throws std::logic_error otherwise.
    const Picture& ReadPixels() const;

    // The GL name, uploading first when needed (main thread, with a device).
    virtual unsigned glTexture();

    // A sprite over the whole texture (centred pivot, 100 pixels per unit), made once and
    // owned by the texture: content that names a picture where a sprite is wanted gets it.
    // The sprite does not keep the texture alive; it dies with it. Any thread.
    const std::shared_ptr<Sprite>& WholeSprite();

  protected:
    Texture(int width, int height, std::string name);
    // A texture over `data`, as Create makes it (for subclasses that manage their pixels).
    Texture(TextureData data, const TextureOptions& options, std::string name);
    // Lets go of the CPU pixels and of the GL texture, so that the next draw uploads again
    // (main thread). The size, mip count and sampling stay.
    void ReleasePixels();
    // For render textures: adopt a GL texture made by the subclass.
    void AdoptGlTexture(unsigned name, std::uint64_t epoch);
    void ApplySampling();
    // Gives GL its copy of the pixels where that was put off (see the banner); the device
    // calls it before GL samples the texture.
    virtual void UpdateGlCopy();

    int width_ = 0;
    int height_ = 0;
    int mipCount_ = 1;
    ColorSpace colorSpace_ = ColorSpace::Srgb;
    FilterMode filter_ = FilterMode::Bilinear;
    WrapMode wrap_ = WrapMode::Clamp;
    bool readable_ = false;
    std::optional<TextureData> data_;
    // Pixels the CPU changes in place and the compositor reads as they are (the glyph
    // atlas); see GraphicsDevice::TextureSampling::liveRows.
    const std::uint8_t* liveRows_ = nullptr;
    bool glHasPixels_ = false;  // the GL texture has storage and the pixels
    unsigned glName_ = 0;
    std::uint64_t epoch_ = 0;  // the device generation that owns glName_
    std::mutex wholeSpriteMutex_;
    std::shared_ptr<Sprite> wholeSprite_;

  private:
    struct Private {};
    void DeleteGlTexture();

  public:
    Texture(Private, TextureData data, const TextureOptions& options, std::string name);
};

}  // namespace stage
