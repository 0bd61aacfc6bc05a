// The gradient, the tone effect and the grayscale material: their rules and their pictures.
#include <gtest/gtest.h>

#include "engine/render/material.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/tone_effect.h"
#include "engine/ui/ui_gradient.h"
#include "tests/engine/render/render_fixture.h"

namespace stage::testing {
namespace {

// Checks effects in two ways: the gradient's angle and offset rules as plain numbers on an object
// without a scene, and the drawn result on a 64×64 canvas. The drawing tests put a graphic on the
// fixture's canvas, set an effect or material value and call Frame(), mostly comparing single
// pixels as well as a golden image. Most reuse one object across several values, so a change must
// reach the next frame.
TEST(UIGradient, RotationReadsByDirectionAndWritesOnlyWhenItChanges) {
    UIGradient gradient;
    struct Case {
        GradientDirection direction;
        float stored;
        float read;
    };
    // All directions store what is written, but only Angle and Diagonal read it back. The last
    // case leaves Diagonal with 200 stored, which the checks after the loop start from.
    for (Case c :
         {Case{GradientDirection::Horizontal, 30, -90}, Case{GradientDirection::Vertical, 30, 0},
          Case{GradientDirection::Angle, 30, 30}, Case{GradientDirection::Diagonal, 200, 200}}) {
        gradient.SetDirection(c.direction);
        gradient.SetRotation(c.stored);
        EXPECT_EQ(gradient.rotation(), c.read) << static_cast<int>(c.direction);
        EXPECT_EQ(gradient.storedAngle(), c.stored);
    }
    // A write approximately equal to the stored angle neither stores nor redraws.
    auto redraws = gradient.redrawCount();
    // Floats near 200 are about 0.000015 apart, so this literal becomes the next float above 200.
    // An exact comparison would take it for a change.
    gradient.SetRotation(200.00001f);
    EXPECT_EQ(gradient.storedAngle(), 200);
    EXPECT_EQ(gradient.redrawCount(), redraws);
    gradient.SetRotation(201);
    EXPECT_EQ(gradient.storedAngle(), 201);
    EXPECT_EQ(gradient.redrawCount(), redraws + 1);
    // Horizontal reads −90 whatever is stored, and a write still stores the angle.
    gradient.SetDirection(GradientDirection::Horizontal);
    // The new angle is compared with the stored 201, not with the −90 that is read, so it is kept
    // as −88.5.
    gradient.SetRotation(-90 + 1.5f);
    EXPECT_EQ(gradient.rotation(), -90);
    EXPECT_EQ(gradient.storedAngle(), -88.5f);
}

// Black to white makes the red channel equal to the share of color2. Positions run from −1 to 1
// across the rect, so its middle is 0 and an offset of 0.5 is a quarter of the full width.
TEST(UIGradient, OffsetsMoveTheGradient) {
    UIGradient gradient;
    gradient.color1 = Color(0, 0, 0, 1);
    gradient.color2 = Color(1, 1, 1, 1);
    gradient.SetDirection(GradientDirection::Horizontal);
    EXPECT_NEAR(gradient.Evaluate({0, 0}).r, 0.5f, 1e-5f);
    EXPECT_NEAR(gradient.Evaluate({-1, 0}).r, 0.0f, 1e-5f);
    gradient.SetOffset(0.5f);
    EXPECT_NEAR(gradient.offset(), 0.5f, 0);
    EXPECT_NEAR(gradient.Evaluate({0.5f, 0}).r, 0.5f, 1e-5f);  // the middle moved a quarter right
    gradient.SetDirection(GradientDirection::Angle);
    gradient.SetRotation(0);  // points up
    // The first offset is cleared so that only offset2 acts. The x of 0.9 shows that, with the
    // gradient pointing up, the sideways position does not matter.
    gradient.SetOffset(0);
    gradient.SetOffset2({0, 0.5f});
    EXPECT_EQ(gradient.offset2(), Vector2(0, 0.5f));
    EXPECT_NEAR(gradient.Evaluate({0.9f, 0.5f}).r, 0.5f, 1e-5f);  // the centre moved up
}

// The screen is as large as the 64-unit rects drawn on it, so a unit is a pixel and samples can be
// placed by layout position.
class EffectGolden : public RenderTest {
  protected:
    void SetUp() override {
        StartScreen(64, 64);
        canvas = &MakeCanvas();
    }
    GameObject* canvas = nullptr;
};

TEST_F(EffectGolden, GradientInEachDirectionAndAtARotation) {
    struct Case {
        const char* golden;
        GradientDirection direction;
        float rotation;
    };
    const Case cases[] = {
        {"gradient_horizontal", GradientDirection::Horizontal, 0},
        {"gradient_vertical", GradientDirection::Vertical, 0},
        {"gradient_angle_45", GradientDirection::Angle, 45},
        {"gradient_diagonal_30", GradientDirection::Diagonal, 30},
    };
    auto& object = MakeRect(*canvas, "Gradient", Rect(0, 0, 64, 64));
    object.AddComponent<Image>();
    auto& gradient = object.AddComponent<UIGradient>();
    // Four distinct colours, so that swapping any two that a direction uses changes its picture.
    gradient.color1 = Color(1, 0, 0, 1);
    gradient.color2 = Color(0, 0, 1, 1);
    gradient.color3 = Color(0, 1, 0, 1);
    gradient.color4 = Color(1, 1, 0, 1);
    for (const Case& c : cases) {
        gradient.SetDirection(c.direction);
        // Set in each case, since the gradient is reused and would otherwise keep the previous
        // angle. Horizontal and Vertical do not read it back.
        gradient.SetRotation(c.rotation);
        Picture frame = Frame();
        ExpectGolden(frame, c.golden);
        // Sampled just inside the edge, where the blend has already begun: the centre of pixel 2
        // lies at 2.5 / 64, about 0.04, which leaves red near 245. Hence the limit of 240 rather
        // than 255.
        if (c.direction == GradientDirection::Horizontal) {
            EXPECT_GT(PixelAt(frame, 2, 32).r, 240);   // color1 at the left
            EXPECT_GT(PixelAt(frame, 61, 32).b, 240);  // color2 at the right
        }
        // PixelAt counts rows from the top, so y 61 is near the bottom edge.
        if (c.direction == GradientDirection::Vertical) {
            EXPECT_GT(PixelAt(frame, 32, 61).r, 240);  // color1 at the bottom
            EXPECT_GT(PixelAt(frame, 32, 2).b, 240);   // color2 at the top
        }
    }
}

TEST_F(EffectGolden, ToneEffectAtNoneHalfAndFull) {
    auto& object = MakeRect(*canvas, "Photo", Rect(0, 0, 64, 64));
    object.AddComponent<Image>().SetSprite(SpriteOf(QuadrantTexture()));
    auto& tone = object.AddComponent<ToneEffect>();
    struct Case {
        const char* golden;
        float factor;
        int redOfRed;  // the red quadrant's red channel
    };
    // Luminance of pure red is 0.299 (76 of 255).
    for (Case c : {Case{"tone_0", 0, 255}, Case{"tone_0_5", 0.5f, 166}, Case{"tone_1", 1, 76}}) {
        tone.SetEffectFactor(c.factor);
        Picture frame = Frame();
        // (8, 8) lies well inside the top-left red quadrant. At factor 0.5 red is halfway between
        // 255 and 76, which is 165.5, so 166 is expected and the tolerance covers rounding.
        EXPECT_NEAR(PixelAt(frame, 8, 8).r, c.redOfRed, 2) << c.factor;
        ExpectGolden(frame, c.golden);
    }
}

TEST_F(EffectGolden, GrayscaleMaterialFollowsItsEffectAmount) {
    auto& object = MakeRect(*canvas, "Photo", Rect(0, 0, 64, 64));
    auto& raw = object.AddComponent<RawImage>();
    auto texture = QuadrantTexture();
    keep.push_back(texture);
    raw.SetTexture(texture);
    // A private copy, so the shared built-in keeps its value for other tests.
    auto material = BuiltinMaterials::Find("Materials/GrayscaleEffect")->Clone();
    keep.push_back(material);
    raw.SetMaterial(material);
    EXPECT_EQ(raw.material()->name(), "GrayscaleEffect");
    // The value is written to the clone after it was handed to the image and is not set on the
    // image again, so the image must draw with this very object.
    material->SetFloat("_EffectAmount", 1);
    Picture full = Frame();
    EXPECT_NEAR(PixelAt(full, 8, 8).r, 76, 2);
    // Green has to rise from 0 to the same 76; red alone would also pass if the picture were
    // merely darkened.
    EXPECT_NEAR(PixelAt(full, 8, 8).g, 76, 2);
    ExpectGolden(full, "grayscale_material_1");
    material->SetFloat("_EffectAmount", 0);
    Picture none = Frame();
    // Exact values here, because an amount of 0 must leave the texture's colours as they are.
    EXPECT_EQ(PixelAt(none, 8, 8).r, 255);
    EXPECT_EQ(PixelAt(none, 8, 8).g, 0);
}

// Compares the material object itself, across two kinds of graphic, as sharing it is what lets
// graphics join one draw call. Ownership is checked last, so reading material() must not have
// created a private one.
TEST_F(EffectGolden, GraphicsWithoutAMaterialShareTheDefaultOne) {
    auto& a = MakeRect(*canvas, "A", Rect(0, 0, 8, 8)).AddComponent<RawImage>();
    auto& b = MakeRect(*canvas, "B", Rect(8, 0, 8, 8)).AddComponent<Image>();
    EXPECT_EQ(a.material(), b.material());
    EXPECT_EQ(a.material()->shader()->name(), "UI/Default");
    EXPECT_FALSE(a.hasOwnMaterial());
}

}  // namespace
}  // namespace stage::testing
