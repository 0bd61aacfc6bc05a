// The photo loader of the editor: a path list becomes sprites in the user's order while it
// counts them out, broken photos are skipped, the newest list wins, an empty list says so.
#include <string>
#include <vector>

#include "engine/media/resident_photo_texture.h"

#include "tests/src/slideshow/photo_and_music_fixture.h"

namespace photomusictest {
namespace {

class ImageControllerTest : public PhotoAndMusicTest {
  protected:
    // Loads `paths` and runs frames until the load called back; the counts it told.
    std::vector<std::string> LoadAndWatchCounter(const std::string& paths, int& callbacks) {
        counter.clear();
        photos->SetImagesPath(paths, [&callbacks] { ++callbacks; });
        EXPECT_TRUE(FramesUntil([&] { return callbacks > 0; }));
        return counter;
    }
    static stage::Vector2 SizeOf(const stage::Sprite& sprite) {
        return {sprite.rect().width, sprite.rect().height};
    }
};

TEST_F(ImageControllerTest, PhotosLandInTheUsersOrderWhileTheCounterGoesOneByOne) {
    // The first photo is a real 1920×1200 photograph: it decodes last, and still comes first.
    const std::string big = std::string(PULSEREEL_SOURCE_DIR) + "/content/sample/photos/aqua.jpg";
    int callbacks = 0;
    std::vector<std::string> counter = LoadAndWatchCounter(
        big + "?" + Photo("progressive.jpg") + "?" + Photo("orientation-6.jpg"), callbacks);

    EXPECT_EQ(counter, (std::vector<std::string>{"0/3", "1/3", "2/3", "3/3"}));
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(photos->imageStatus, ImageStatus::Loaded);
    ASSERT_EQ(record->selectedImagesSprites.size(), 3u);
    EXPECT_EQ(SizeOf(*record->selectedImagesSprites[0]), (stage::Vector2{1080, 675}))
        << "capped at 1080 on the longer side";
    EXPECT_EQ(SizeOf(*record->selectedImagesSprites[1]), (stage::Vector2{48, 32}));
    EXPECT_EQ(SizeOf(*record->selectedImagesSprites[2]), (stage::Vector2{32, 16}))
        << "turned upright by its EXIF orientation";
    EXPECT_EQ(record->imagesPath.size(), 3u);
    EXPECT_EQ(heard, (std::vector<std::string>{"load started", "almost ready", "photos ready"}))
        << "the editor opens once the sprites are in";
}

TEST_F(ImageControllerTest, BrokenPhotosAreSkippedAndTheCounterStillReachesItsEnd) {
    int callbacks = 0;
    // Seven pieces: six names and the empty one between the two adjoining marks.
    std::vector<std::string> counter = LoadAndWatchCounter(
        Photo("grey.jpg") + "??" + Photo("truncated.jpg") + "?" + Photo("empty.jpg") + "?" +
            Photo("missing.jpg") + "?" + Photo("text.jpg") + "?" + Photo("palette.png"),
        callbacks);

    EXPECT_EQ(counter.back(), "7/7");
    EXPECT_EQ(record->imagesPath.size(), 7u) << "the empty piece counts";
    // Sprites are packed without gaps, so a sprite's index is not its path's index: palette.png is
    // path 6 but sprite 1.
    ASSERT_EQ(record->selectedImagesSprites.size(), 2u);
    EXPECT_EQ(SizeOf(*record->selectedImagesSprites[0]), (stage::Vector2{40, 24}));
    EXPECT_EQ(SizeOf(*record->selectedImagesSprites[1]), (stage::Vector2{30, 20}));
    EXPECT_TRUE(log.Contains("Found an error on SetImageSprite() 7 Error 1 : "));
    EXPECT_TRUE(log.Contains("Couldn't load texture from " + Photo("missing.jpg")));
    EXPECT_EQ(callbacks, 1);
}

TEST_F(ImageControllerTest, ANewListSupersedesTheOneStillLoading) {
    int older = 0, newer = 0;
    photos->SetImagesPath(
        std::string(PULSEREEL_SOURCE_DIR) + "/content/sample/photos/storm.jpg?" + Photo("grey.jpg"),
        [&older] { ++older; });
    Frames(2);
    photos->SetImagesPath(Photo("palette.png"), [&newer] { ++newer; });
    ASSERT_TRUE(FramesUntil([&] { return newer > 0; }));
    Frames(60);  // long enough for the older load to have finished had it gone on

    EXPECT_EQ(older, 0);
    EXPECT_EQ(newer, 1);
    ASSERT_EQ(record->selectedImagesSprites.size(), 1u);
    EXPECT_EQ(SizeOf(*record->selectedImagesSprites[0]), (stage::Vector2{30, 20}));
    EXPECT_EQ(counter.back(), "1/1");
    EXPECT_EQ(Heard("photos ready"), 1u) << "the older load tells nothing more";
    EXPECT_FALSE(photos->isLoading());
}

TEST_F(ImageControllerTest, AnEmptyListIsLoggedAndSaysThatNothingWillLoad) {
    int callbacks = 0;
    photos->SetImagesPath("", [&callbacks] { ++callbacks; });
    Frames(30);
    EXPECT_TRUE(log.Contains("Json Images path is empty"));
    EXPECT_EQ(heard, (std::vector<std::string>{"list empty"}));
    EXPECT_EQ(photos->imageStatus, ImageStatus::Loading);
    EXPECT_EQ(callbacks, 0);
}

// More photos than the longest video can show: the first ones are taken and the log and the
// toast say how many were left out.
TEST_F(ImageControllerTest, AListLongerThanTheLongestVideoKeepsItsFirstPhotos) {
    std::string paths = Photo("palette.png");
    for (std::size_t i = 1; i < ImageController::kMaximumPhotos + 2; ++i)
        paths += "?" + Photo(i == ImageController::kMaximumPhotos ? "palette.png" : "grey.jpg");
    int callbacks = 0;
    LoadAndWatchCounter(paths, callbacks);
    EXPECT_EQ(record->imagesPath.size(), ImageController::kMaximumPhotos);
    ASSERT_EQ(record->selectedImagesSprites.size(), ImageController::kMaximumPhotos);
    EXPECT_EQ(SizeOf(*record->selectedImagesSprites[0]), (stage::Vector2{30, 20}));
    EXPECT_EQ(SizeOf(*record->selectedImagesSprites.back()), (stage::Vector2{40, 24}));
    EXPECT_TRUE(log.Contains(
        "62 photos: a video shows at most 60 (120 s at 2 s a photo); the first 60 are taken, 2 "
        "left out"));

    // Only the first slides keep their pixels; a draw further on moves the window there, as
    // long as the sprites live (the loader that made them has finished).
    auto held = [&] {
        std::vector<std::size_t> indices;
        for (std::size_t i = 0; i < record->selectedImagesSprites.size(); ++i) {
            auto& texture = dynamic_cast<stage::ResidentPhotoTexture&>(
                *record->selectedImagesSprites[i]->texture());
            if (texture.isResident() || texture.isLoading()) indices.push_back(i);
        }
        return indices;
    };
    EXPECT_EQ(held(), (std::vector<std::size_t>{0, 1, 2}));
    Frames(1);
    dynamic_cast<stage::ResidentPhotoTexture&>(*record->selectedImagesSprites[30]->texture())
        .NoteShown();
    EXPECT_EQ(held(), (std::vector<std::size_t>{0, 1, 29, 30, 31, 32}));
}

TEST(ImageControllerLimit, RefusesOnlyWhatTheLongestVideoCannotShow) {
    EXPECT_EQ(ImageController::kMaximumPhotos, 60u);
    EXPECT_EQ(ImageController::TooManyPhotos(1), "");
    EXPECT_EQ(ImageController::TooManyPhotos(60), "");
    EXPECT_EQ(ImageController::TooManyPhotos(61),
              "61 photos: a video shows at most 60 (120 s at 2 s a photo)");
}

TEST(ImageControllerPaths, SplitAtEveryMarkKeepingEmptyPieces) {
    using Paths = std::vector<std::string>;
    EXPECT_EQ(ImageController::SplitPaths("a.jpg?b.jpg?c.jpg"), (Paths{"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_EQ(ImageController::SplitPaths("a.jpg??b.jpg"), (Paths{"a.jpg", "", "b.jpg"}));
    // N marks give N + 1 pieces, even when the last mark ends the string.
    EXPECT_EQ(ImageController::SplitPaths("a.jpg?"), (Paths{"a.jpg", ""}));
    // Only the question mark splits; spaces and the number sign stay part of the path.
    EXPECT_EQ(ImageController::SplitPaths("/sd card/my #1 photo.jpg"),
              (Paths{"/sd card/my #1 photo.jpg"}));
}

}  // namespace
}  // namespace photomusictest
