// The projector: which shape a text enables (exactly "P", "S" or "L"), what enabling a shape
// changes, the loading cover it announces in the editor scene, and the fades, which run in
// real time.
#include <gtest/gtest.h>

#include <vector>

#include "tests/src/slideshow/projector_rig.h"

namespace {

using slideshowtest::ProjectorRig;

TEST(ProjectorTest, TheExactShapeTextEnablesItsShapeAndAnyOtherTextChangesNothing) {
    ProjectorRig rig("MainMenu");
    rig.projector->SquareEnable();  // a known shape to compare against
    // `shape` indexes the rig's textures, images and covers alike, and it must also equal the
    // numeric value of the record's CanvasMode.
    struct Case {
        const char* text;
        int shape;  // -1: refused
    };
    // The second "S" enables a shape that is already shown. The refused texts follow it, so each
    // of them has to leave shape 1 in place.
    const Case cases[] = {{"P", 0},  {"L", 2}, {"S", 1},   {"S", 1},   {"p", -1},
                          {"s", -1}, {"", -1}, {"PS", -1}, {" L", -1}, {"Landscape", -1}};
    // Carried from row to row: a refused text leaves it alone, so "p" is checked against the 1
    // that the preceding "S" set.
    int expected = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        // Without this, the message from one refused text would still be in the log and satisfy
        // the check for the next.
        rig.log.Clear();
        rig.projector->SetNewCanvasMode(c.text);
        EXPECT_TRUE(rig.log.Contains(std::string("Enabling Canvas : ") + c.text));
        EXPECT_EQ(rig.log.Contains("Found null in VideType"), c.shape < 0);
        if (c.shape >= 0) expected = c.shape;
        EXPECT_EQ(rig.ActiveShape(), expected) << "exactly one raw image is shown";
        EXPECT_EQ(static_cast<int>(rig.record->currentCanvasMode), expected);
        EXPECT_EQ(rig.camera->targetTexture().Get(), rig.textures[expected].get());
        EXPECT_EQ(rig.images[expected]->texture().Get(), rig.textures[expected].get());
        EXPECT_EQ(rig.projector->currentActivatedRawImage.Get(), rig.images[expected]);
        if (c.shape >= 0) {
            // Stops the test here if nothing was announced, since back() on an empty vector is
            // undefined.
            ASSERT_FALSE(rig.announcedCovers.empty());
            EXPECT_EQ(rig.announcedCovers.back(), rig.covers[expected]);
        }
    }

    // The render scene's set-up enables what the record holds; a value outside the enum is
    // reported and changes nothing.
    rig.record->currentCanvasMode = CanvasMode::L;
    rig.projector->ActiveCurrentSettedCanvas();
    EXPECT_EQ(rig.ActiveShape(), 2);
    rig.record->currentCanvasMode = static_cast<CanvasMode>(7);
    rig.projector->ActiveCurrentSettedCanvas();
    EXPECT_TRUE(rig.log.Contains(stage::LogLevel::Error,
                                 "Not found proper case for ActiverCurrentSettedCanvas()"));
    EXPECT_EQ(rig.ActiveShape(), 2);
    EXPECT_EQ(rig.camera->targetTexture().Get(), rig.textures[2].get());

    rig.projector->DisableAllProjector();
    EXPECT_EQ(rig.ActiveShape(), -2) << "none shown";
    EXPECT_EQ(rig.camera->targetTexture().Get(), rig.textures[2].get()) << "the target stays";
    EXPECT_EQ(rig.projector->currentActivatedRawImage.Get(), rig.images[2]);
}

TEST(ProjectorTest, OutsideTheEditorEnablingAShapeAnnouncesNoCover) {
    ProjectorRig rig("CardSlideScene");
    rig.projector->PortraitEnable();
    // Shows that the shape really was enabled, so the empty cover list below is not just the
    // result of a call that did nothing.
    EXPECT_EQ(rig.ActiveShape(), 0);
    EXPECT_TRUE(rig.announcedCovers.empty());
}

TEST(ProjectorTest, FadesRunInRealTimeAndDoNothingBeforeAShapeIsShown) {
    ProjectorRig rig("CardSlideScene");
    EXPECT_NO_THROW(rig.projector->PlayFadeInOut());
    EXPECT_NO_THROW(rig.projector->FadeOutEffect());
    EXPECT_EQ(rig.images[2]->color().a, 1) << "no raw image was touched";

    rig.projector->LandScapeEnable();
    // Scaled time stands still from here to the end of the test, so both fades can advance only on
    // unscaled time.
    stage::Time::SetTimeScale(0);  // a paused preview
    rig.projector->PlayFadeInOut();
    // No frame has run since the call, so PlayFadeInOut itself must set the alpha to 0.
    EXPECT_EQ(rig.images[2]->color().a, 0);
    // Thirty frames make one second, so this is 0.5 s into the fade. The bounds below are loose
    // and don't fix the curve's exact value.
    rig.Frames(15);
    const float halfway = rig.images[2]->color().a;
    EXPECT_GT(halfway, 0.2f);
    EXPECT_LT(halfway, 1);
    rig.Frames(15);
    EXPECT_EQ(rig.images[2]->color().a, 1) << "done after 1 s of real time";
    EXPECT_EQ(rig.images[2]->color().r, 1);

    rig.projector->FadeOutEffect();
    // 0.8 s is 24 frames: after 23 (about 0.77 s) some alpha must remain, and the next frame must
    // bring it to exactly 0.
    rig.Frames(23);
    EXPECT_GT(rig.images[2]->color().a, 0);
    rig.Frames(1);
    EXPECT_EQ(rig.images[2]->color().a, 0) << "done after 0.8 s";
}

}  // namespace
