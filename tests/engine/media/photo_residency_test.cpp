// Which photos of a list keep their pixels as the show moves on, and that pixels which leave
// come back exactly as they were.
#include "engine/media/photo_residency.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/media/photo_texture.h"
#include "tests/engine/media/media_test_support.h"

namespace stage::testing {
namespace {

class PhotoResidencyTest : public MediaEngineTest {
  protected:
    // Eight photos in a list, loaded as the editor loads them (only the first few resident).
    void LoadList(PhotoResidencyOptions options = {}) {
        const std::vector<std::string> fixtures = {"grey.jpg", "palette.png", "orientation-6.jpg",
                                                   "progressive.jpg"};
        std::vector<std::string> paths;
        for (int i = 0; i < 8; ++i) paths.push_back(Fixture(fixtures[i % fixtures.size()]));
        auto batch = PhotoTexture::LoadBatch(paths, {}, {}, options.initiallyResident());
        ASSERT_TRUE(FramesUntil([&] { return batch.isDone(); }));
        residency = PhotoResidency::Create(options);
        for (const LoadedPhotoTexture& photo : batch.result()) {
            ASSERT_TRUE(photo.ok()) << photo.error;
            textures.push_back(std::dynamic_pointer_cast<ResidentPhotoTexture>(photo.texture));
            ASSERT_TRUE(textures.back()) << "a photo from a file can leave memory";
            residency->Add(textures.back());
        }
    }
    // The photos holding pixels or having them decoded on a worker.
    std::vector<std::size_t> Resident() const {
        std::vector<std::size_t> held;
        for (std::size_t i = 0; i < textures.size(); ++i)
            if (textures[i]->isResident() || textures[i]->isLoading()) held.push_back(i);
        return held;
    }

    std::shared_ptr<PhotoResidency> residency;
    std::vector<std::shared_ptr<ResidentPhotoTexture>> textures;
};

using Indices = std::vector<std::size_t>;

// A photo drawn in this frame keeps its pixels to the frame's end (its draw may still be
// carried out), and goes at the first draw of the next frame.
TEST_F(PhotoResidencyTest, APhotoDrawnThisFrameLeavesOnlyInTheNext) {
    LoadList();
    Frames(1);
    textures[1]->NoteShown();
    textures[6]->NoteShown();  // the show jumps ahead within the frame
    EXPECT_EQ(Resident(), (Indices{0, 1, 5, 6, 7}));
    Frames(1);
    textures[6]->NoteShown();  // the old slide, destroyed at the end of the frame
    textures[0]->NoteShown();  // a restart
    EXPECT_EQ(Resident(), (Indices{0, 1, 2, 6}));
    Frames(1);
    textures[0]->NoteShown();
    EXPECT_EQ(Resident(), (Indices{0, 1, 2}));
}

// The window follows the photo on show: the one it covers, two ahead and the first two (every
// restart begins there). The slide behind drawn again does not move it; a restart does.
TEST_F(PhotoResidencyTest, OnlyThePhotosNearTheOneOnShowKeepTheirPixels) {
    LoadList();
    EXPECT_EQ(Resident(), (Indices{0, 1, 2})) << "before the show: its first slides";

    struct Step {
        std::size_t shown;
        Indices resident;
    };
    const std::vector<Step> steps = {
        {1, {0, 1, 2, 3}},       {2, {0, 1, 2, 3, 4}},
        {1, {0, 1, 2, 3, 4}},  // the covered slide
        {5, {0, 1, 4, 5, 6, 7}}, {4, {0, 1, 4, 5, 6, 7}},
        {7, {0, 1, 6, 7}},       {0, {0, 1, 2}},  // the show restarts
    };
    for (const Step& step : steps) {
        Frames(1);
        textures[step.shown]->NoteShown();
        EXPECT_EQ(Resident(), step.resident) << "after photo " << step.shown << " was shown";
    }
}

// Pixels that were released come back as the first load made them, whether decoded ahead on
// a worker or at the draw; a photo the window does not hold still gets its pixels when asked.
TEST_F(PhotoResidencyTest, ReleasedPixelsComeBackUnchanged) {
    LoadList({0, 0, 0});
    const LoadedPhotoTexture fresh = PhotoTexture::Load(Fixture("palette.png"));
    const TextureData& original =
        *static_cast<const ResidentPhotoTexture&>(*fresh.texture).residentPixels();

    ResidentPhotoTexture& photo = *textures[5];  // palette.png
    EXPECT_EQ(photo.residentPixels(), nullptr);
    photo.Prefetch();
    photo.MakeResident();
    ASSERT_NE(photo.residentPixels(), nullptr);
    ASSERT_EQ(photo.residentPixels()->levels.size(), original.levels.size());
    for (std::size_t level = 0; level < original.levels.size(); ++level)
        EXPECT_EQ(photo.residentPixels()->levels[level].pixels, original.levels[level].pixels)
            << "mip level " << level;

    photo.Release();
    photo.MakeResident();  // no prefetch: decoded here
    EXPECT_EQ(photo.residentPixels()->levels[0].pixels, original.levels[0].pixels);
}

// A file gone since it loaded comes back transparent, at its size, and says so.
TEST_F(PhotoResidencyTest, AFileGoneSinceItLoadedShowsTransparent) {
    const std::filesystem::path copy = std::filesystem::temp_directory_path() /
                                       ("residency-" + std::to_string(::getpid()) + ".jpg");
    std::filesystem::copy_file(Fixture("grey.jpg"), copy,
                               std::filesystem::copy_options::overwrite_existing);
    LoadedPhotoTexture loaded = PhotoTexture::Load(copy.string());
    auto& photo = dynamic_cast<ResidentPhotoTexture&>(*loaded.texture);
    photo.Release();
    std::filesystem::remove(copy);
    photo.MakeResident();
    ASSERT_NE(photo.residentPixels(), nullptr);
    const Picture& level = photo.residentPixels()->levels[0];
    EXPECT_EQ(level.width, photo.width());
    EXPECT_EQ(level.height, photo.height());
    EXPECT_TRUE(
        std::all_of(level.pixels.begin(), level.pixels.end(), [](auto v) { return v == 0; }));
    EXPECT_TRUE(log.Contains("it shows transparent"));
}

}  // namespace
}  // namespace stage::testing
