// stage — the renderer as an engine service: the device, the screen and the frame's drawing.
//
//   auto& render = engine.Service<RenderSystem>();
//   render.StartHeadless(720, 1280);            // or Start(windowContext)
//
// Once started it draws in the frame's render phase: cameras with a target texture (by
// depth), then cameras on the screen (by depth), then screen-overlay drawables (by sorting
// order), and presents. Headless, "the screen" is an offscreen render texture of the size
// given, which tests and the render command read back. A device that cannot be created
// throws GraphicsError from Start. Cameras and drawables register themselves while enabled.
// Main thread; destroyed with the engine, which releases the GL context.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/engine.h"
#include "engine/core/ref.h"
#include "engine/render/graphics_context.h"
#include "engine/render/graphics_device.h"
#include "engine/render/graphics_error.h"
#include "engine/render/render_target.h"
#include "engine/render/render_texture.h"

namespace stage {

class Camera;
class Drawable;

class RenderSystem {
  public:
    explicit RenderSystem(Engine& engine);
    ~RenderSystem();
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    // The running engine's render system if it has been created, else nullptr.
    static RenderSystem* Find();

    // Creates the device on `context`. A context without a screen of its own gets an
    // offscreen screen of `screenWidth`×`screenHeight`.
    void Start(std::unique_ptr<GraphicsContext> context, int screenWidth = 1080,
               int screenHeight = 1920);
    void StartHeadless(int screenWidth, int screenHeight);
    bool isStarted() const { return device_ != nullptr; }
    // Throws GraphicsError when not started.
    GraphicsDevice& device();

    // The screen: the window's back buffer, or the offscreen screen.
    RenderTarget screenTarget();
    int screenWidth() const;
    int screenHeight() const;
    // Headless only: the offscreen screen (null with a window).
    const std::shared_ptr<RenderTexture>& screenTexture() const { return screenTexture_; }
    // Headless only: a new size for the offscreen screen.
    void SetScreenSize(int width, int height);

    // Draws one frame now (what the render phase runs); nothing while drawing is paused.
    void RenderFrame();
    // While paused, frames run their logic but draw nothing and give recorders no picture: a
    // run that needs only later frames skips the cost of the earlier ones.
    void SetDrawingPaused(bool paused) { drawingPaused_ = paused; }
    bool drawingPaused() const { return drawingPaused_; }
    // Draws one camera into its target now.
    void RenderCamera(Camera& camera);

    // Draw calls of the last RenderFrame (tests check batching with it).
    std::uint64_t lastFrameDrawCalls() const { return lastFrameDrawCalls_; }

    // Registration, from Camera and Drawable.
    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);
    void AddDrawable(Drawable& drawable);
    void RemoveDrawable(Drawable& drawable);
    std::vector<Camera*> cameras() const;

  private:
    std::vector<Drawable*> DrawablesFor(Camera* camera) const;
    void DrawOverlays(const RenderTarget& screen);
    bool drawingPaused_ = false;
    // Clears colour, depth and stencil of `target` (bound by the batcher's Begin).
    void ClearTarget(const RenderTarget& target, const Color& color);

    Engine& engine_;
    std::unique_ptr<GraphicsDevice> device_;
    std::shared_ptr<RenderTexture> screenTexture_;
    Engine::PhaseHandlerId handler_ = 0;
    std::vector<Ref<Camera>> cameras_;
    std::vector<Ref<Drawable>> drawables_;
    std::uint64_t lastFrameDrawCalls_ = 0;
};

}  // namespace stage
