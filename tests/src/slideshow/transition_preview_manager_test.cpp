// The preview reel: plays its pairs once with the slideshow's mechanics, stops on its last
// slide or at a pair without a template, and refuses a reel that shows a picture twice.
#include <gtest/gtest.h>

#include "src/slideshow/slide_images.h"
#include "src/slideshow/transition_preview_manager.h"
#include "tests/src/slideshow/slideshow_fixture.h"

namespace {

// Gtest builds the fixture anew for each test, so each has its own engine. With slideChangeTime at
// 1 a slide lasts 30 frames, and the frame run in the constructor lets the preview component start
// before a test sets its pairs.
class ReelTest : public ::testing::Test, public slideshowtest::SlideshowFixture {
  protected:
    ReelTest() : SlideshowFixture("MainMenu") {
        GivePhotos(4);
        place = &stage::GameObject::Create("Reel", stage::TransformKind::Rect);
        reel = &stage::GameObject::Create("Preview").AddComponent<TransitionPreviewManager>();
        reel->placeToInstiante = place->transform();
        reel->slideChangeTime = 1;
        Frames(1);
    }
    stage::Ref<stage::Sprite> Photo(int i) { return record->selectedImagesSprites.at(i); }
    std::vector<std::string> Live() const {
        std::vector<std::string> names;
        for (stage::GameObject* child : place->children())
            if (!child->destroyRequested()) names.push_back(child->name());
        return names;
    }

    stage::GameObject* place;
    TransitionPreviewManager* reel;
};

TEST_F(ReelTest, PlaysEveryPairOnceAndStopsOnTheLastSlide) {
    reel->transitionDetails = {{LoadTemplate("first"), Photo(0)},
                               {LoadTemplate("zoom"), Photo(1)},
                               {LoadTemplate("swipe"), Photo(2)}};
    reel->StartAnimation();
    Frames(1);
    EXPECT_EQ(Live(), std::vector<std::string>{"First"});
    EXPECT_EQ(reel->lstOfTransition.size(), 3u);
    // Together with the frame above this makes 30, when the first change comes. The next 30 bring
    // the second at 60, and First goes because only the new slide and the one before it are kept.
    Frames(29);
    EXPECT_EQ(Live(), (std::vector<std::string>{"First", "Zoom 1"}));
    auto& zoom = *reel->lastInstiantedObj;
    for (const auto& image : zoom.GetComponent<SlideImages>()->ImageList)
        EXPECT_EQ(image->sprite(), Photo(1));
    Frames(30);
    EXPECT_EQ(Live(), (std::vector<std::string>{"Zoom 1", "Swipe 2"}));
    // Three more slide times pass, enough for a reel that began again to show itself.
    Frames(90);
    EXPECT_EQ(Live(), (std::vector<std::string>{"Zoom 1", "Swipe 2"})) << "it stops there";
    EXPECT_FALSE(reel->IsInvoking("PlayNextAnimation"));
}

TEST_F(ReelTest, APairWithoutATemplateStopsTheReelAndARepeatedPictureRefusesTheStart) {
    reel->transitionDetails = {{LoadTemplate("first"), Photo(0)},
                               {LoadTemplate("zoom"), Photo(1)},
                               {{}, Photo(2)},
                               {LoadTemplate("swipe"), Photo(3)}};
    reel->StartAnimation();
    // Zoom comes at frame 30. At 60 the gap is reached: First is destroyed, no slide is made and
    // the scheduled calls stop, so Swipe, which would be due at 90, does not appear.
    Frames(90);
    EXPECT_EQ(Live(), (std::vector<std::string>{"Zoom 1"}))
        << "the slide before the gap is destroyed, and nothing follows";
    EXPECT_FALSE(reel->IsInvoking("PlayNextAnimation"));

    reel->transitionDetails = {{LoadTemplate("first"), Photo(0)}, {LoadTemplate("zoom"), Photo(0)}};
    EXPECT_THROW(reel->StartAnimation(), std::invalid_argument);
    // One more frame gives anything the refused start might have set going a chance to show up in
    // the check below.
    Frames(1);
    EXPECT_EQ(Live(), (std::vector<std::string>{"Zoom 1"})) << "the refused start changed nothing";
}

}  // namespace
