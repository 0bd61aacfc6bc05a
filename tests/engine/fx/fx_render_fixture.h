// Test support for drawing effects: the headless GL screen, an orthographic camera looking
// at the origin, a white square texture, and golden images (probes and comparison come
// from the render tests' support).
//
// Golden images live in tests/engine/fx/golden/NAME.png; a missing one fails the test.
// PULSEREEL_UPDATE_GOLDEN=1 writes the current picture instead (look at it before
// committing). On a mismatch the picture drawn goes to <build>/golden-failures/fx-NAME.png.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/pixel_readback.h"
#include "engine/render/render_system.h"
#include "engine/render/texture.h"
#include "fx_fixture.h"
#include "tests/engine/render/render_fixture.h"

namespace stage::testing {

class FxRenderTest : public FxTest {
  protected:
    // A `width`×`height` screen and a camera `viewHeight` world units tall, black behind.
    void StartScreen(int width, int height, float viewHeight);
    Picture Frame();
    static std::shared_ptr<Texture> WhiteTexture();

    Camera* camera = nullptr;
    std::vector<std::shared_ptr<Asset>> keep;  // assets the scene refers to
};

// Against tests/engine/fx/golden/NAME.png (see ExpectGoldenIn).
void ExpectFxGolden(const Picture& image, const std::string& name, int tolerance = 3);

}  // namespace stage::testing
