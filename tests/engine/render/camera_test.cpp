// The device, cameras and their targets, and the frame's order of drawing.
#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/render/graphics_device.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "tests/engine/render/render_fixture.h"

namespace stage::testing {
namespace {

TEST(GraphicsDevice, ADeviceWithoutAContextIsAClearError) {
    EXPECT_THROW(GraphicsDevice(nullptr), GraphicsError);
}

TEST_F(RenderTest, StartingTwiceIsRefusedAndTheScreenHasTheSizeAsked) {
    StartScreen(40, 30);
    EXPECT_THROW(render().StartHeadless(10, 10), GraphicsError);
    EXPECT_EQ(render().screenWidth(), 40);
    EXPECT_EQ(render().screenHeight(), 30);
    Picture frame = Frame();
    EXPECT_EQ(frame.width, 40);
    EXPECT_EQ(PixelAt(frame, 5, 5).a, 255);  // nothing draws: an opaque black screen
}

TEST_F(RenderTest, ACameraClearsItsTargetAndSeesOnlyItsLayers) {
    StartScreen(16, 16);
    auto& cameraObject = GameObject::Create("Camera");
    auto& camera = cameraObject.AddComponent<Camera>();
    camera.backgroundColor = Color(0, 0, 1, 1);
    camera.cullingMask = 1 << 3;

    // Two camera canvases, one on a layer the camera sees.
    auto makeCanvas = [&](int layer, Color color) {
        auto& canvasObject = MakeCanvas("Canvas " + std::to_string(layer));
        canvasObject.SetLayer(layer);
        auto* canvas = canvasObject.GetComponent<Canvas>();
        canvas->renderMode = CanvasRenderMode::ScreenCamera;
        canvas->worldCamera = Ref<Camera>(camera);
        auto& quad = MakeRect(canvasObject, "Quad", Rect(0, 0, 8, 16));
        quad.AddComponent<Image>().SetColor(color);
    };
    makeCanvas(3, Color(1, 0, 0, 1));
    makeCanvas(4, Color(0, 1, 0, 1));

    Picture frame = Frame();
    Rgba left = PixelAt(frame, 2, 8), right = PixelAt(frame, 12, 8);
    EXPECT_EQ(left.r, 255);   // the layer-3 quad
    EXPECT_EQ(left.g, 0);     // and not the layer-4 one over it
    EXPECT_EQ(right.b, 255);  // the clear colour
}

TEST_F(RenderTest, CamerasDrawInDepthOrderAndTextureTargetsBeforeTheScreen) {
    StartScreen(16, 16);
    auto rt = RenderTexture::Create(16, 16);
    keep.push_back(rt);
    // The screen camera is made first and has the lower depth, yet the texture's camera
    // must still have drawn before the screen shows the texture.
    auto& screenCamera = GameObject::Create("Screen camera").AddComponent<Camera>();
    screenCamera.depth = -5;
    screenCamera.cullingMask = 1 << 1;
    auto& textureCamera = GameObject::Create("Texture camera").AddComponent<Camera>();
    textureCamera.depth = 10;
    textureCamera.backgroundColor = Color(0, 1, 0, 1);
    textureCamera.cullingMask = 1 << 2;
    textureCamera.SetTargetTexture(rt);

    auto& canvasObject = MakeCanvas("Screen canvas");
    canvasObject.SetLayer(1);
    auto* canvas = canvasObject.GetComponent<Canvas>();
    canvas->renderMode = CanvasRenderMode::ScreenCamera;
    canvas->worldCamera = Ref<Camera>(screenCamera);
    MakeRect(canvasObject, "Preview", Rect(0, 0, 16, 16)).AddComponent<RawImage>().SetTexture(rt);

    Picture frame = Frame();
    EXPECT_EQ(PixelAt(frame, 8, 8).g, 255);
    EXPECT_EQ(PixelAt(frame, 8, 8).r, 0);
}

}  // namespace
}  // namespace stage::testing
