// UI graphics drawn headless and compared with golden images: tint, fills, aspect modes,
// masks, group opacity, a camera's render texture on a screen canvas, and batching.
#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/render/render_texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/mask.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_mask.h"
#include "tests/engine/render/render_fixture.h"

namespace stage::testing {
namespace {

class UiGolden : public RenderTest {
  protected:
    void SetUp() override {
        StartScreen(64, 64);
        canvas = &MakeCanvas();
        // A mid-grey background, so that transparency and tints are visible.
        MakeRect(*canvas, "Background", Rect(0, 0, 64, 64))
            .AddComponent<Image>()
            .SetColor(Color(0.5f, 0.5f, 0.5f, 1));
    }
    Image& AddImage(GameObject& parent, const std::string& name, Rect area,
                    const std::shared_ptr<Texture>& texture) {
        auto& image = MakeRect(parent, name, area).AddComponent<Image>();
        image.SetSprite(SpriteOf(texture));
        return image;
    }
    GameObject* canvas = nullptr;
};

TEST_F(UiGolden, TintedImage) {
    auto& image = AddImage(*canvas, "Quadrants", Rect(8, 8, 48, 48), QuadrantTexture());
    image.SetColor(Color(1, 0.5f, 0.25f, 1));
    Picture frame = Frame();
    // White quadrant (bottom-right) takes the tint exactly.
    Rgba tinted = PixelAt(frame, 44, 44);
    EXPECT_EQ(tinted.r, 255);
    EXPECT_NEAR(tinted.g, 128, 1);
    EXPECT_NEAR(tinted.b, 64, 1);
    EXPECT_EQ(PixelAt(frame, 12, 12).r, 255);  // red quadrant stays at the top-left
    ExpectGolden(frame, "tinted_image");
}

TEST_F(UiGolden, EachFillMethodAtThreeTenths) {
    struct Case {
        const char* golden;
        FillMethod method;
        int origin;
    };
    const Case cases[] = {
        {"fill_horizontal_left", FillMethod::Horizontal, 0},
        {"fill_horizontal_right", FillMethod::Horizontal, 1},
        {"fill_vertical_bottom", FillMethod::Vertical, 0},
        {"fill_radial360_top", FillMethod::Radial360, 2},
        {"fill_radial360_bottom", FillMethod::Radial360, 0},
    };
    auto& image = AddImage(*canvas, "Fill", Rect(8, 8, 48, 48), RampTexture(48, 48));
    image.type = ImageType::Filled;
    image.SetFillAmount(0.3f);
    for (const Case& c : cases) {
        image.fillMethod = c.method;
        image.fillOrigin = c.origin;
        ExpectGolden(Frame(), c.golden);
    }
    // A radial fill from the top, clockwise, covers the right side's upper part first.
    image.fillMethod = FillMethod::Radial360;
    image.fillOrigin = 2;
    Picture frame = Frame();
    EXPECT_EQ(PixelAt(frame, 40, 14).b,
              128);  // inside the first 108°: drawn (blue 128 of the ramp)
    EXPECT_EQ(PixelAt(frame, 20, 14).r, 128);  // top-left: background
}

TEST_F(UiGolden, PreserveAspectLetterboxesAndCoverCrops) {
    // A wide 32×16 picture in a square rect.
    auto texture = RampTexture(32, 16);
    auto& fit = AddImage(*canvas, "Fit", Rect(0, 32, 32, 32), texture);
    fit.aspectMode = ImageAspectMode::PreserveAspect;
    auto& cover = AddImage(*canvas, "Cover", Rect(32, 32, 32, 32), texture);
    cover.aspectMode = ImageAspectMode::Cover;
    AddImage(*canvas, "Stretch", Rect(16, 0, 32, 32), texture);
    Picture frame = Frame();
    EXPECT_EQ(PixelAt(frame, 16, 2).r, 128);   // fit: above the letterbox, the background
    EXPECT_EQ(PixelAt(frame, 16, 16).b, 128);  // fit: the picture in the middle
    EXPECT_EQ(PixelAt(frame, 48, 2).b, 128);   // cover: fills to the top
    EXPECT_GT(PixelAt(frame, 33, 16).r, 50);   // cover: the left quarter is cropped away
    ExpectGolden(frame, "aspect_modes");
}

TEST_F(UiGolden, RectMaskClipsChildrenAndNests) {
    auto& outer = MakeRect(*canvas, "Outer mask", Rect(8, 8, 40, 40));
    outer.AddComponent<RectMask>();
    auto& inner = MakeRect(outer, "Inner mask", Rect(16, 0, 40, 24));
    inner.AddComponent<RectMask>();
    AddImage(inner, "Picture", Rect(-16, -8, 64, 64), QuadrantTexture());
    Picture frame = Frame();
    // Drawn only where both masks overlap: x 24..48, y 8..32 from the bottom.
    EXPECT_EQ(PixelAt(frame, 30, 64 - 20).a, 255);
    EXPECT_EQ(PixelAt(frame, 20, 64 - 20).r, 128);  // outside the inner mask
    EXPECT_EQ(PixelAt(frame, 50, 64 - 20).r, 128);  // outside the outer mask
    ExpectGolden(frame, "rect_mask");
}

TEST_F(UiGolden, StencilMaskShapedByAnImage) {
    auto& maskImage = AddImage(*canvas, "Disc", Rect(8, 8, 48, 48), DiscTexture(48));
    maskImage.gameObject().AddComponent<Mask>().showMaskGraphic = false;
    AddImage(maskImage.gameObject(), "Picture", Rect(0, 0, 48, 48), RampTexture(48, 48));
    // A sibling after the mask must not be clipped by it.
    MakeRect(*canvas, "After", Rect(0, 0, 8, 8)).AddComponent<Image>().SetColor(Color(1, 1, 0, 1));
    Picture frame = Frame();
    EXPECT_EQ(PixelAt(frame, 32, 32).b, 128);  // centre: the picture
    EXPECT_EQ(PixelAt(frame, 10, 10).r, 128);  // corner of the rect, outside the disc
    EXPECT_EQ(PixelAt(frame, 2, 61).g, 255);   // the sibling after the mask
    ExpectGolden(frame, "stencil_mask");
}

TEST_F(UiGolden, GroupOpacityMultipliesIntoChildren) {
    auto& outer = MakeRect(*canvas, "Outer group", Rect(0, 0, 64, 64));
    outer.AddComponent<CanvasGroup>().SetAlpha(0.5f);
    auto& inner = MakeRect(outer, "Inner group", Rect(32, 0, 32, 64));
    inner.AddComponent<CanvasGroup>().SetAlpha(0.5f);
    MakeRect(outer, "Half", Rect(0, 0, 32, 64)).AddComponent<Image>().SetColor(Color(1, 1, 1, 1));
    MakeRect(inner, "Quarter", Rect(0, 0, 32, 64))
        .AddComponent<Image>()
        .SetColor(Color(1, 1, 1, 1));
    Picture frame = Frame();
    EXPECT_NEAR(PixelAt(frame, 16, 32).r, 191, 2);  // 0.5 over grey 0.5
    EXPECT_NEAR(PixelAt(frame, 48, 32).r, 159, 2);  // 0.25 over grey
    ExpectGolden(frame, "group_opacity");
}

TEST_F(UiGolden, CameraRendersItsLayerIntoATextureShownByARawImage) {
    auto rt = RenderTexture::Create(32, 32, DepthBuffer::Depth16, "Projector target");
    keep.push_back(rt);
    auto& camera = GameObject::Create("Projector camera").AddComponent<Camera>();
    camera.backgroundColor = Color(0, 0, 0.5f, 1);
    camera.cullingMask = 1 << 8;
    camera.orthographicSize = 1;
    camera.SetTargetTexture(rt);
    // The composition: a world-space canvas on the camera's layer, 2×2 units.
    auto& world = MakeCanvas("Composition");
    world.SetLayer(8);
    world.GetComponent<Canvas>()->renderMode = CanvasRenderMode::WorldSpace;
    world.rectTransform()->SetSizeDelta({2, 2});
    auto& picture =
        MakeRect(world, "Photo", Rect(1, 1, 1, 1));  // the top-right quarter of the view
    picture.SetLayer(8);
    picture.AddComponent<Image>().SetSprite(SpriteOf(QuadrantTexture()));
    // On the screen canvas (layer 0, not the camera's), a raw image shows the texture.
    MakeRect(*canvas, "Preview", Rect(16, 16, 32, 32)).AddComponent<RawImage>().SetTexture(rt);
    Picture frame = Frame();
    EXPECT_EQ(PixelAt(frame, 20, 20).b, 128);  // the camera's clear colour, top-left of the preview
    EXPECT_EQ(PixelAt(frame, 36, 20).r, 255);  // the photo's red quadrant, top-left of that quarter
    EXPECT_EQ(PixelAt(frame, 44, 28).r, 255);  // and its white one, bottom-right of it
    EXPECT_EQ(PixelAt(frame, 44, 28).g, 255);
    ExpectGolden(frame, "camera_into_raw_image");
}

TEST_F(UiGolden, GraphicsSharingTextureAndMaterialAreOneDrawCall) {
    auto texture = QuadrantTexture();
    auto other = RampTexture(4, 4);
    for (int i = 0; i < 10; ++i)
        AddImage(*canvas, "Same " + std::to_string(i), Rect(i * 6.0f, 0, 6, 6), texture);
    Frame();
    // The untextured background, then the ten images.
    EXPECT_EQ(render().lastFrameDrawCalls(), 2u);
    AddImage(*canvas, "Other", Rect(0, 20, 6, 6), other);
    AddImage(*canvas, "Same again", Rect(10, 20, 6, 6), texture);
    Frame();
    EXPECT_EQ(render().lastFrameDrawCalls(), 4u);
}

}  // namespace
}  // namespace stage::testing
