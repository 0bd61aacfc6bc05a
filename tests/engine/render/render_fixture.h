// Test support for rendering: an engine on the fixed clock with a headless GL screen,
// builders for canvases and rects, procedural test pictures, and golden-image checks.
//
// Golden images live in tests/engine/render/golden/NAME.png. A missing golden fails the test.
// PULSEREEL_UPDATE_GOLDEN=1 writes the current picture as the golden instead (look at it
// before committing). On a mismatch the picture drawn is written to
// <build>/golden-failures/render-NAME.png for comparison.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/stage.h"
#include "engine/render/pixel_readback.h"
#include "engine/render/render_system.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"

namespace stage::testing {

class RenderTest : public ::testing::Test {
  protected:
    RenderTest() : engine(std::make_unique<FixedClock>(1.0 / 30.0), EngineOptions{1}) {}

    // Starts the headless device with a screen of that size.
    void StartScreen(int width, int height);
    RenderSystem& render() { return engine.Service<RenderSystem>(); }

    // A screen-overlay canvas, one canvas unit per pixel.
    GameObject& MakeCanvas(const std::string& name = "Canvas");
    // A UI object under `parent` covering `area` (canvas units, origin at the parent rect's
    // bottom-left corner).
    GameObject& MakeRect(GameObject& parent, const std::string& name, Rect area);

    // Runs one frame and reads the screen back.
    Picture Frame();

    // 8×8: red top-left, green top-right, blue bottom-left, white bottom-right.
    static std::shared_ptr<Texture> QuadrantTexture(FilterMode filter = FilterMode::Point);
    // `width`×`height`: red rising left to right, green rising bottom to top, blue 128.
    static std::shared_ptr<Texture> RampTexture(int width, int height);
    // A white disc on transparent, `size`×`size`.
    static std::shared_ptr<Texture> DiscTexture(int size);

    std::shared_ptr<Sprite> SpriteOf(const std::shared_ptr<Texture>& texture) {
        auto sprite = Sprite::FromTexture(texture);
        keep.push_back(sprite);
        return sprite;
    }

    std::vector<std::shared_ptr<Asset>> keep;  // assets the scene refers to
    LogCapture log;
    Engine engine;
};

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
};
// The pixel at (x, y), y counted from the top.
Rgba PixelAt(const Picture& image, int x, int y);

// Compares with the golden `name`, each channel within `tolerance`.
void ExpectGolden(const Picture& image, const std::string& name, int tolerance = 3);
// The same for another module's goldens, in tests/<module path>/golden/NAME.png; a mismatch is
// written to <build>/golden-failures/<module>-NAME.png.
void ExpectGoldenIn(const std::string& module, const Picture& image, const std::string& name,
                    int tolerance = 3);

}  // namespace stage::testing
