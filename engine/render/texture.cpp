/*
 * Turns CPU pixel data into a sampled GL texture and keeps the two in step. Pixels are held from
 * construction, and the GL name is made when the texture is first asked for. With a compositor the
 * device gets a pointer to the CPU pixels and a callback that fills GL's copy later; without one
 * the copy is filled at once. A GL name counts only while the epoch it was made in is live, so
 * each use of it tests both.
 */
#include "engine/render/texture.h"

#include <cstring>
#include <stdexcept>
#include <vector>

#include "engine/render/gl.h"
#include "engine/render/graphics_device.h"

namespace stage {

Texture::Texture(int width, int height, std::string name)
    : Asset(std::move(name)), width_(width), height_(height) {}

Texture::Texture(Private, TextureData data, const TextureOptions& options, std::string name)
    : Texture(std::move(data), options, std::move(name)) {}

// Width, height and colour space are read before `data` is moved into the member in the body.
Texture::Texture(TextureData data, const TextureOptions& options, std::string name)
    : Asset(std::move(name)),
      width_(data.width()),
      height_(data.height()),
      colorSpace_(data.colorSpace),
      filter_(options.filter),
      wrap_(options.wrap),
      readable_(options.readability == Readability::Readable) {
    // Data that arrives with more than one level keeps its own mipmaps.
    if (options.mipmaps == MipmapMode::Build && data.levels.size() <= 1) data.BuildMipmaps();
    mipCount_ = static_cast<int>(data.levels.size());
    data_ = std::move(data);
}

std::shared_ptr<Texture> Texture::Create(TextureData data, const TextureOptions& options,
                                         std::string name) {
    if (data.levels.empty() || data.width() <= 0 || data.height() <= 0)
        throw std::invalid_argument("texture '" + name + "': no pixels");
    // The longer side decides: with maxSize 1024, a 2048×512 picture is resampled and a 1024×512
    // one is left alone. Resampling starts from level 0, so mipmaps that came with the data are
    // dropped.
    if (options.maxSize > 0 && std::max(data.width(), data.height()) > options.maxSize) {
        const Picture& full = data.levels[0];
        data = TextureData::FromPixels({full.width, full.height, full.pixels.data(), 0},
                                       data.colorSpace, options.maxSize);
    }
    return std::make_shared<Texture>(Private{}, std::move(data), options, std::move(name));
}

std::shared_ptr<Texture> Texture::FromPixels(PixelView pixels, ColorSpace colorSpace,
                                             const TextureOptions& options, std::string name) {
    return Create(TextureData::FromPixels(pixels, colorSpace, options.maxSize), options,
                  std::move(name));
}

Texture::~Texture() {
    DeleteGlTexture();
}

// When the epoch is dead the name is only zeroed, because the same number could belong to another
// texture in a newer context. The device forgets the sampling first, since that record can hold a
// pointer to the pixels and a callback capturing `this`.
void Texture::DeleteGlTexture() {
    if (glName_ && GraphicsDevice::IsLive(epoch_)) {
        GraphicsDevice::Current()->ForgetSampling(glName_);
        glDeleteTextures(1, &glName_);
    }
    glName_ = 0;
    glHasPixels_ = false;
}

// The GL texture goes first, while the pixels that the device's record may point to still exist. A
// later Upload throws, as nothing is left to send.
void Texture::ReleasePixels() {
    DeleteGlTexture();
    data_.reset();
}

bool Texture::isUploaded() const {
    return glName_ != 0 && GraphicsDevice::IsLive(epoch_);
}

// Before an upload the value is only stored; Upload applies it through ApplySampling.
void Texture::SetFilter(FilterMode filter) {
    filter_ = filter;
    if (isUploaded()) ApplySampling();
}

void Texture::SetWrap(WrapMode wrap) {
    wrap_ = wrap;
    if (isUploaded()) ApplySampling();
}

// Needs a GL name, and leaves the texture bound. Mipmapped minification is chosen only when there
// is more than one level: Trilinear with mipCount_ 1 becomes plain GL_LINEAR.
void Texture::ApplySampling() {
    glBindTexture(GL_TEXTURE_2D, glName_);
    GLint minFilter = GL_LINEAR;
    switch (filter_) {
        case FilterMode::Point:
            minFilter = mipCount_ > 1 ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
            break;
        case FilterMode::Bilinear:
            minFilter = mipCount_ > 1 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR;
            break;
        case FilterMode::Trilinear:
            minFilter = mipCount_ > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
            break;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                    filter_ == FilterMode::Point ? GL_NEAREST : GL_LINEAR);
    GLint wrap = wrap_ == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    if (GraphicsDevice::IsLive(epoch_)) {
        GraphicsDevice* device = GraphicsDevice::Current();
        GraphicsDevice::TextureSampling sampling;
        sampling.width = width_;
        sampling.height = height_;
        sampling.mipCount = mipCount_;
        sampling.filter = filter_;
        sampling.wrap = wrap_;
        if (device->compositor()) {
            sampling.pixels = data_ ? &*data_ : nullptr;
            sampling.liveRows = liveRows_;
            // The texture forgets its sampling before it goes, so `this` outlives the call.
            // Rows that change in place go up again whenever GL next draws them.
            if (!glHasPixels_ || liveRows_) sampling.updateGlCopy = [this] { UpdateGlCopy(); };
        }
        device->NoteSampling(glName_, sampling);
    }
}

// Every check comes before glGenTextures, so a throw from one leaves no new name behind. After a
// change of device the old name no longer counts and the pixels are needed again, so a texture
// that dropped them throws here.
void Texture::Upload() {
    GraphicsDevice* device = GraphicsDevice::Current();
    if (!device) throw GraphicsError("texture '" + name() + "': cannot upload without a GL device");
    if (isUploaded()) return;
    if (!data_)
        throw GraphicsError("texture '" + name() +
                            "': its pixels were released after an earlier upload");
    if (width_ > device->maxTextureSize() || height_ > device->maxTextureSize())
        throw GraphicsError("texture '" + name() + "': " + std::to_string(width_) + "×" +
                            std::to_string(height_) + " is larger than the device's limit of " +
                            std::to_string(device->maxTextureSize()));
    glGenTextures(1, &glName_);
    // Set before the calls below, which treat the texture as uploaded only if its epoch is live.
    epoch_ = device->epoch();
    glHasPixels_ = false;
    if (device->compositor()) {
        // The compositor draws from the pixels held here; GL's copy waits until GL needs it.
        ApplySampling();
        CheckGlError("texture upload");
        return;
    }
    UpdateGlCopy();
    // Reached only without a compositor, which would still be drawing from these pixels.
    if (!readable_) data_.reset();
}

void Texture::UpdateGlCopy() {
    if (glHasPixels_ || !data_ || !isUploaded()) return;
    glBindTexture(GL_TEXTURE_2D, glName_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The pixels stay in their own encoding: the pipeline blends in the space the pictures
    // are authored in, so sRGB data is sampled as stored (its mipmaps were averaged in
    // linear light when they were built).
    const auto& levels = data_->levels;
    glTexStorage2D(GL_TEXTURE_2D, static_cast<GLsizei>(levels.size()), GL_RGBA8, width_, height_);
    // GL's row 0 is the bottom, as in a render texture, so the rows go up bottom-first:
    // v = 0 is the picture's bottom edge for every texture alike.
    std::vector<std::uint8_t> flipped;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const Picture& level = levels[i];
        std::size_t row = static_cast<std::size_t>(level.width) * 4;
        flipped.resize(row * level.height);
        // In a level 4 rows high, source row 0 lands in row 3 and row 3 in row 0.
        for (int y = 0; y < level.height; ++y)
            std::memcpy(flipped.data() + row * (level.height - 1 - y),
                        level.pixels.data() + row * y, row);
        glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), 0, 0, level.width, level.height,
                        GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
    }
    glHasPixels_ = true;
    // Runs again now that glHasPixels_ is true, so the device's record loses its update callback
    // unless the rows are live.
    ApplySampling();
    CheckGlError("texture upload");
}

// Tests `readable_` as well as the data, because with a compositor an unreadable texture still
// holds its pixels.
const Picture& Texture::ReadPixels() const {
    if (!readable_ || !data_)
        throw std::logic_error("texture '" + name() +
                               "' is not readable: it keeps no CPU copy of its pixels");
    return data_->levels[0];
}

unsigned Texture::glTexture() {
    if (!isUploaded()) Upload();
    return glName_;
}

// Takes over a name made elsewhere, which DeleteGlTexture will then delete while `epoch` is live.
// A name already held is overwritten without being deleted, so it must be released beforehand.
void Texture::AdoptGlTexture(unsigned name, std::uint64_t epoch) {
    glName_ = name;
    epoch_ = epoch;
}

}  // namespace stage
