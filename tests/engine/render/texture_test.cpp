// Textures and sprites: mipmaps in linear light, readability, limits, sprite rects.
#include <gtest/gtest.h>

#include "engine/render/graphics_device.h"
#include "engine/render/render_texture.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "tests/engine/render/render_fixture.h"

namespace stage::testing {
namespace {

// Opaque 2×2 RGBA pixels whose average is exactly half black and half white. Other tests compare
// these bytes after a round trip.
std::vector<std::uint8_t> Checker2x2() {
    // black, white / white, black
    return {0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255};
}

TEST(TextureData, MipmapsAverageInLinearLightForSrgbAndDirectlyForLinear) {
    auto pixels = Checker2x2();
    struct Case {
        ColorSpace space;
        int expected;  // the 1×1 level's grey
    };
    // Half black, half white is 0.5 in linear light: 188 in sRGB, 128 (rounded) in linear data.
    for (Case c : {Case{ColorSpace::Srgb, 188}, Case{ColorSpace::Linear, 128}}) {
        // The trailing 0 is the row length in bytes and selects tightly packed rows, here 8 bytes
        // each.
        TextureData data = TextureData::FromPixels({2, 2, pixels.data(), 0}, c.space);
        data.BuildMipmaps();
        // A 2×2 picture halves once, so the chain is the 2×2 level and a 1×1 level.
        ASSERT_EQ(data.levels.size(), 2u);
        EXPECT_EQ(data.levels[1].width, 1);
        // Averaging the stored sRGB bytes directly would give about 128 and fail the first case.
        // The tolerance of 1 allows for rounding.
        EXPECT_NEAR(data.levels[1].pixels[0], c.expected, 1);
        EXPECT_EQ(data.levels[1].pixels[3], 255);
    }
}

TEST(TextureData, MaxSizeShrinksTheLongerSideAndKeepsTheAspect) {
    std::vector<std::uint8_t> pixels(400 * 100 * 4, 200);
    // The last argument caps the longer side: 400 shrinks to 100, a factor of 4, and 100 becomes
    // 25 by the same factor. The source is a uniform 200, so resampling must leave that value
    // alone apart from rounding.
    TextureData data = TextureData::FromPixels({400, 100, pixels.data(), 0}, ColorSpace::Srgb, 100);
    EXPECT_EQ(data.width(), 100);
    EXPECT_EQ(data.height(), 25);
    EXPECT_NEAR(data.levels[0].pixels[0], 200, 1);
}

TEST(TextureData, RejectsEmptyAndShortRows) {
    std::vector<std::uint8_t> pixels(16);
    EXPECT_THROW(TextureData::FromPixels({0, 2, pixels.data(), 0}, ColorSpace::Srgb),
                 std::invalid_argument);
    // Two RGBA pixels need 8 bytes, so a row length of 4 is too short and must be refused.
    EXPECT_THROW(TextureData::FromPixels({2, 2, pixels.data(), 4}, ColorSpace::Srgb),
                 std::invalid_argument);
}

// A plain TEST without the render fixture, so it starts no headless screen. Creating the texture
// still works; only the upload needs a device.
TEST(Texture, WithoutADeviceItKeepsItsPixelsAndCannotUpload) {
    auto pixels = Checker2x2();
    auto texture = Texture::FromPixels({2, 2, pixels.data(), 0}, ColorSpace::Srgb);
    EXPECT_TRUE(texture->hasCpuPixels());
    EXPECT_FALSE(texture->isUploaded());
    EXPECT_THROW(texture->Upload(), GraphicsError);
}

TEST_F(RenderTest, NonReadableTexturesDropTheirPixelsOnUploadReadableOnesKeepThem) {
    StartScreen(16, 16);
    auto pixels = Checker2x2();
    for (Readability readability : {Readability::NonReadable, Readability::Readable}) {
        TextureOptions options;
        options.readability = readability;
        options.mipmaps = MipmapMode::Build;
        auto texture = Texture::FromPixels({2, 2, pixels.data(), 0}, ColorSpace::Srgb, options);
        // Building mipmaps gives 2×2 and 1×1, known before anything is uploaded.
        EXPECT_EQ(texture->mipCount(), 2);
        texture->Upload();
        EXPECT_TRUE(texture->isUploaded());
        bool readable = readability == Readability::Readable;
        // The CPU compositor draws from the pixels, so under it they stay (still unreadable).
        const bool drawnOnCpu = render().device().compositor() != nullptr;
        EXPECT_EQ(texture->hasCpuPixels(), readable || drawnOnCpu);
        if (readable) {
            // The readable texture must return the original bytes exactly, with no conversion or
            // loss from the upload.
            EXPECT_EQ(texture->ReadPixels().pixels, pixels);
        } else {
            EXPECT_THROW(texture->ReadPixels(), std::logic_error);
        }
    }
}

TEST_F(RenderTest, TexturesAboveTheDeviceLimitAreAClearError) {
    StartScreen(16, 16);
    int limit = render().device().maxTextureSize();
    // The static call with a size only describes the texture and accepts one pixel too many; the
    // limit belongs to the device, so the error comes when the instance is created on it. A zero
    // size is wrong on any device and is refused by the static call itself.
    auto tooWide = RenderTexture::Create(limit + 1, 4);
    EXPECT_THROW(tooWide->Create(), GraphicsError);
    EXPECT_THROW(RenderTexture::Create(0, 4), std::invalid_argument);
}

TEST_F(RenderTest, RenderTexturesAreCreatedOnUseAndReleasedAtRunTime) {
    StartScreen(16, 16);
    for (DepthBuffer depth : {DepthBuffer::None, DepthBuffer::Depth16}) {
        auto rt = RenderTexture::Create(37, 21, depth);
        EXPECT_FALSE(rt->isCreated());
        // Asking for the target is what creates the texture, so the checks before and after this
        // line differ. The loop repeats this with and without a depth buffer.
        RenderTarget target = rt->target();
        EXPECT_TRUE(rt->isCreated());
        EXPECT_EQ(target.width, 37);
        EXPECT_EQ(target.height, 21);
        rt->Release();
        EXPECT_FALSE(rt->isCreated());
        // In OpenGL framebuffer 0 is the default one, so a non-zero name shows that a separate
        // framebuffer exists again after the release.
        EXPECT_NE(rt->target().framebuffer, 0u);  // made again on the next use
    }
}

TEST(Sprite, RectUvPivotAndValidation) {
    std::vector<std::uint8_t> pixels(64 * 32 * 4, 255);
    auto texture = Texture::FromPixels({64, 32, pixels.data(), 0}, ColorSpace::Srgb);
    // The last argument is pixels per world unit. The uv rect is 16/64, 8/32, 32/64 and 16/32, and
    // the world size is 32/16 by 16/16, so 2 by 1.
    Sprite sprite(texture, Rect(16, 8, 32, 16), {0, 1}, 16);
    EXPECT_EQ(sprite.uvRect(), Rect(0.25f, 0.25f, 0.5f, 0.5f));
    EXPECT_EQ(sprite.worldSize(), Vector2(2, 1));
    EXPECT_EQ(sprite.pivot(), Vector2(0, 1));
    // 40 + 32 = 72 runs past the texture's width of 64.
    EXPECT_THROW(Sprite(texture, Rect(40, 0, 32, 16)), std::invalid_argument);
    EXPECT_THROW(Sprite(nullptr, Rect(0, 0, 1, 1)), std::invalid_argument);
    // Zero pixels per unit would leave the world size undefined, as it is a division by that
    // number.
    EXPECT_THROW(Sprite(texture, Rect(0, 0, 8, 8), {0.5f, 0.5f}, 0), std::invalid_argument);
}

}  // namespace
}  // namespace stage::testing
