#include "engine/media/photo_texture.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/graphics_device.h"
#include "engine/render/render_system.h"
#include "tests/engine/media/media_test_support.h"

namespace stage::testing {
namespace {

class PhotoTextureTest : public MediaEngineTest {};

// What a slideshow needs of a photo texture: capped size, mipmaps, sRGB, and no pixels left
// in main memory once it is on the GPU.
TEST_F(PhotoTextureTest, IsMipmappedSrgbAndDropsItsPixelsAfterUpload) {
    engine.Service<RenderSystem>().StartHeadless(16, 16);
    LoadedPhotoTexture photo = PhotoTexture::Load(Fixture("orientation-8.jpg"), {20});
    ASSERT_TRUE(photo.ok()) << photo.error;
    Texture& texture = *photo.texture;
    EXPECT_EQ(texture.width(), 20);
    EXPECT_EQ(texture.height(), 10);
    EXPECT_EQ(texture.mipCount(), 5);  // 20x10, 10x5, 5x2, 2x1, 1x1
    EXPECT_EQ(texture.colorSpace(), ColorSpace::Srgb);
    EXPECT_FALSE(texture.isReadable());
    EXPECT_EQ(texture.filter(), FilterMode::Trilinear);
    texture.Upload();
    EXPECT_TRUE(texture.isUploaded());
    // The CPU compositor draws from the pixels, so under it they stay (still unreadable).
    const bool drawnOnCpu = GraphicsDevice::Current()->compositor() != nullptr;
    EXPECT_EQ(texture.hasCpuPixels(), drawnOnCpu);
}

TEST_F(PhotoTextureTest, BatchHandsTexturesBackInOrderAndFailuresWithoutOne) {
    const std::vector<std::string> paths = {Fixture("grey.jpg"), Fixture("text.jpg"),
                                            Fixture("palette.png")};
    std::vector<std::size_t> order;
    auto batch = PhotoTexture::LoadBatch(
        paths, {}, [&](std::size_t i, LoadedPhotoTexture&) { order.push_back(i); });
    auto single = PhotoTexture::LoadAsync(Fixture("empty.jpg"));
    ASSERT_TRUE(FramesUntil([&] { return batch.isDone() && single.isDone(); }));
    EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2}));
    const auto& photos = batch.result();
    EXPECT_TRUE(photos[0].ok());
    EXPECT_FALSE(photos[1].ok());
    EXPECT_NE(photos[1].error.find("not a JPEG or PNG"), std::string::npos);
    EXPECT_EQ(photos[2].texture->width(), 30);
    EXPECT_TRUE(single.failed());
    EXPECT_NE(single.error().find("the file is empty"), std::string::npos);
}

// A prefetch hands its result to the first load of the same photo with the same options, once;
// other options, a file changed since and a second load all load afresh, and a failure comes
// over as the loader gives it.
TEST_F(PhotoTextureTest, APrefetchedPhotoGoesToTheFirstLoadThatAsksForItOnce) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("prefetch-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string changing = (folder / "changing.jpg").string();
    std::filesystem::copy_file(Fixture("orientation-8.jpg"), changing,
                               std::filesystem::copy_options::overwrite_existing);
    const std::string grey = Fixture("grey.jpg"), missing = (folder / "missing.jpg").string();

    PhotoTexture::Prefetch({grey, changing, missing}, {20});
    EXPECT_EQ(PhotoTexture::prefetchedCount(), 3u);
    // Another size is another load; the prefetch stays.
    EXPECT_EQ(PhotoTexture::Load(grey, {10}).texture->width(), 10);
    EXPECT_EQ(PhotoTexture::prefetchedCount(), 3u);
    // The file changed after its prefetch: the new picture (a different size) is loaded.
    std::filesystem::copy_file(Fixture("palette.png"), changing,
                               std::filesystem::copy_options::overwrite_existing);
    auto batch = PhotoTexture::LoadBatch({grey, changing, missing}, {20});
    ASSERT_TRUE(FramesUntil([&] { return batch.isDone(); }));
    const auto& photos = batch.result();
    const LoadedPhotoTexture fresh = PhotoTexture::Load(grey, {20});
    ASSERT_TRUE(photos[0].ok() && fresh.ok()) << photos[0].error;
    EXPECT_EQ(photos[0].path, grey);
    EXPECT_EQ(photos[0].texture->width(), fresh.texture->width());
    EXPECT_EQ(photos[0].texture->height(), fresh.texture->height());
    EXPECT_NE(photos[0].texture, fresh.texture);  // the second load was its own
    EXPECT_EQ(photos[1].info.format, PhotoFormat::Png);
    EXPECT_FALSE(photos[2].ok());
    EXPECT_EQ(photos[2].error, PhotoTexture::Load(missing, {20}).error);
    EXPECT_EQ(PhotoTexture::prefetchedCount(), 0u);

    // What one engine prefetched is its own: an engine started inside it loads afresh.
    PhotoTexture::Prefetch({grey}, {20});
    {
        Engine inner(std::make_unique<FixedClock>(1.0 / 30), EngineOptions{1});
        EXPECT_EQ(PhotoTexture::prefetchedCount(), 0u);
        EXPECT_TRUE(PhotoTexture::Load(grey, {20}).ok());
    }
    EXPECT_EQ(PhotoTexture::prefetchedCount(), 1u);

    // What nobody takes is let go.
    PhotoTexture::DropPrefetched();
    EXPECT_EQ(PhotoTexture::prefetchedCount(), 0u);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace stage::testing
