/*
 * Runs the engine one fixed step per picture and reads the screen target back as pixels, so
 * StartScreen has to come before the first Frame.
 */
#include "fx_render_fixture.h"

namespace stage::testing {

void FxRenderTest::StartScreen(int width, int height, float viewHeight) {
    engine.Service<RenderSystem>().StartHeadless(width, height);
    camera = &GameObject::Create("camera").AddComponent<Camera>();
    // The camera stores half the view height: a view of 4 units gives 2.
    camera->orthographicSize = viewHeight / 2;
    camera->backgroundColor = Color::black();
}

Picture FxRenderTest::Frame() {
    engine.Step(kFrame);
    return ReadPixels(engine.Service<RenderSystem>().screenTarget());
}

std::shared_ptr<Texture> FxRenderTest::WhiteTexture() {
    std::vector<std::uint8_t> pixels(4 * 4 * 4, 255);
    return Texture::FromPixels({4, 4, pixels.data(), 0}, ColorSpace::Srgb);
}

void ExpectFxGolden(const Picture& image, const std::string& name, int tolerance) {
    ExpectGoldenIn("engine/fx", image, name, tolerance);
}

}  // namespace stage::testing
