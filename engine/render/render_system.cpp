/*
 * Runs the drawing of each frame: cameras and drawables register here, and Start() builds the
 * device and hooks RenderFrame() into the engine's Render phase. A frame goes through the cameras
 * that draw into textures, then those that draw to the screen, then the overlays, and ends with
 * Present(). Each pass brackets its work with Begin() and Finish() on the device's one batcher, so
 * passes cannot be nested. Without a window, a render texture takes the screen's place, and
 * screenTarget() hides the difference from the passes.
 */
#include "engine/render/render_system.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/cpu_compositor.h"
#include "engine/render/draw_batcher.h"
#include "engine/render/drawable.h"
#include "engine/render/gl.h"
#include "engine/render/headless_context.h"

namespace stage {

RenderSystem::RenderSystem(Engine& engine) : engine_(engine) {}

RenderSystem::~RenderSystem() {
    // The handler's lambda holds `this`, so it has to be gone before the members it uses.
    if (handler_) engine_.RemovePhaseHandler(handler_);
    // The screen's GL objects go before the device that owns them.
    screenTexture_.reset();
    device_.reset();
}

RenderSystem* RenderSystem::Find() {
    return Engine::Exists() ? Engine::Current().FindService<RenderSystem>() : nullptr;
}

void RenderSystem::Start(std::unique_ptr<GraphicsContext> context, int screenWidth,
                         int screenHeight) {
    if (device_) throw GraphicsError("the renderer is already started");
    device_ = std::make_unique<GraphicsDevice>(std::move(context));
    // Only a context without a screen uses the two size arguments; a window has its own size.
    if (!device_->context().hasScreen()) SetScreenSize(screenWidth, screenHeight);
    // Hooked in last, so that no frame can run before the device and the screen target exist.
    handler_ = engine_.AddPhaseHandler(FramePhase::Render, "render", [this] { RenderFrame(); });
}

void RenderSystem::StartHeadless(int screenWidth, int screenHeight) {
    // Checked before a second EGL context exists: tearing that down would end the first.
    if (device_) throw GraphicsError("the renderer is already started");
    // The check inside Start() would come too late, because its argument, the new context, is
    // created before the call.
    Start(HeadlessContext::Create(), screenWidth, screenHeight);
}

GraphicsDevice& RenderSystem::device() {
    if (!device_) throw GraphicsError("the renderer has not been started");
    return *device_;
}

void RenderSystem::SetScreenSize(int width, int height) {
    if (device_ && device_->context().hasScreen()) return;
    screenTexture_ = RenderTexture::Create(width, height, DepthBuffer::Depth16, "Screen");
}

// Throws when the renderer has not been started, while screenWidth() and screenHeight() answer 0
// if there is no screen yet.
RenderTarget RenderSystem::screenTarget() {
    GraphicsDevice& d = device();
    if (d.context().hasScreen()) return {0, d.context().screenWidth(), d.context().screenHeight()};
    return screenTexture_->target();
}

int RenderSystem::screenWidth() const {
    if (device_ && device_->context().hasScreen()) return device_->context().screenWidth();
    return screenTexture_ ? screenTexture_->width() : 0;
}

int RenderSystem::screenHeight() const {
    if (device_ && device_->context().hasScreen()) return device_->context().screenHeight();
    return screenTexture_ ? screenTexture_->height() : 0;
}

// Adding a camera twice has no effect. The list keeps registration order, which later decides
// between cameras of equal depth.
void RenderSystem::AddCamera(Camera& camera) {
    if (std::find(cameras_.begin(), cameras_.end(), Ref<Camera>(camera)) == cameras_.end())
        cameras_.emplace_back(camera);
}

void RenderSystem::RemoveCamera(Camera& camera) {
    std::erase(cameras_, Ref<Camera>(camera));
}

void RenderSystem::AddDrawable(Drawable& drawable) {
    if (std::find(drawables_.begin(), drawables_.end(), Ref<Drawable>(drawable)) ==
        drawables_.end())
        drawables_.emplace_back(drawable);
}

void RenderSystem::RemoveDrawable(Drawable& drawable) {
    std::erase(drawables_, Ref<Drawable>(drawable));
}

std::vector<Camera*> RenderSystem::cameras() const {
    std::vector<Camera*> live;
    // References that no longer reach a camera are passed over, not erased; only RemoveCamera()
    // shortens the list.
    for (auto& ref : cameras_)
        if (Camera* c = ref.Get(); c && c->isActiveAndEnabled()) live.push_back(c);
    return live;
}

// A null `camera` selects the overlay pass, where layers are not tested. The result is a separate
// list, so a drawable that registers or unregisters others while drawing does not disturb the
// caller's loop.
std::vector<Drawable*> RenderSystem::DrawablesFor(Camera* camera) const {
    std::vector<Drawable*> chosen;
    for (auto& ref : drawables_) {
        Drawable* d = ref.Get();
        if (!d || !d->isActiveAndEnabled()) continue;
        DrawableSpace space = d->space();
        if (!camera) {
            if (space == DrawableSpace::ScreenOverlay) chosen.push_back(d);
            continue;
        }
        if (space == DrawableSpace::ScreenOverlay) continue;
        if (space == DrawableSpace::CameraBound && d->boundCamera() != camera) continue;
        if (!camera->Sees(d->gameObject().layer())) continue;
        chosen.push_back(d);
    }
    // The sort must be stable to keep registration order among equals: A, B, C with orders 2, 0, 2
    // come out as B, A, C.
    std::stable_sort(chosen.begin(), chosen.end(), [](Drawable* a, Drawable* b) {
        return a->sortingOrder() < b->sortingOrder();
    });
    return chosen;
}

void RenderSystem::ClearTarget(const RenderTarget& target, const Color& color) {
    // glClear obeys the scissor rectangle and the stencil write mask, so values left by an earlier
    // draw would limit the clear to part of the target or some of the bits.
    glDisable(GL_SCISSOR_TEST);
    glClearStencil(0);
    glStencilMask(0xff);
    // The CPU compositor clears the render textures it draws itself: GL's copy is brought up
    // to date, and its depth and stencil cleared, only if GL reads or draws into it.
    if (CpuCompositor* compositor = device().compositor(); compositor && target.texture) {
        compositor->Clear(target, color);
        return;
    }
    // A colour mask left off by an earlier draw would make glClear keep the old colours.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(color.r, color.g, color.b, color.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void RenderSystem::RenderCamera(Camera& camera) {
    GraphicsDevice& d = device();
    RenderTarget target;
    if (RenderTexture* texture = camera.targetTexture().Get()) {
        target = texture->target();
    } else {
        target = screenTarget();
    }
    DrawBatcher& batcher = d.batcher();
    // Begin() binds the target, so it has to precede the clear, which acts on the bound
    // framebuffer.
    batcher.Begin(target);
    if (camera.clearFlags == CameraClearFlags::SolidColor) {
        ClearTarget(target, camera.backgroundColor);
    } else if (camera.clearFlags == CameraClearFlags::DepthOnly) {
        // Colour is left alone here, so this camera draws over what earlier ones left in the same
        // target. With any clear mode other than these two, nothing is cleared.
        glDisable(GL_SCISSOR_TEST);
        glClearStencil(0);
        glStencilMask(0xff);
        glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    DrawContext context{batcher, target, &camera,
                        camera.ViewProjection(target.width, target.height)};
    for (Drawable* drawable : DrawablesFor(&camera)) {
        Engine::Guard(*drawable, "Draw", [&] { drawable->Draw(context); });
        // Flushing here ends the batch with its drawable, so triangles of two drawables never
        // share a draw call, even with equal state.
        batcher.Flush();
    }
    batcher.Finish();
}

void RenderSystem::DrawOverlays(const RenderTarget& screen) {
    DrawBatcher& batcher = device().batcher();
    batcher.Begin(screen);
    DrawContext context{batcher, screen, nullptr, Matrix4x4::identity()};
    for (Drawable* drawable : DrawablesFor(nullptr)) {
        Engine::Guard(*drawable, "Draw", [&] { drawable->Draw(context); });
        batcher.Flush();
    }
    batcher.Finish();
}

void RenderSystem::RenderFrame() {
    // While paused, nothing is presented and lastFrameDrawCalls_ keeps the count of the last frame
    // drawn.
    if (!device_ || drawingPaused_) return;
    device_->context().MakeCurrent();
    DrawBatcher& batcher = device_->batcher();
    batcher.ResetStatistics();

    auto all = cameras();
    std::vector<Camera*> offscreen, onscreen;
    // Cameras with a target texture go first, whatever their depth, so a screen camera of depth -5
    // can show what a texture camera of depth 10 drew in this same frame.
    for (Camera* c : all) (c->targetTexture() ? offscreen : onscreen).push_back(c);
    auto byDepth = [](Camera* a, Camera* b) { return a->depth < b->depth; };
    std::stable_sort(offscreen.begin(), offscreen.end(), byDepth);
    std::stable_sort(onscreen.begin(), onscreen.end(), byDepth);
    for (Camera* c : offscreen) RenderCamera(*c);

    RenderTarget screen = screenTarget();
    if (onscreen.empty()) {
        // Nothing draws the screen's background: it starts black, as a window would.
        batcher.Begin(screen);
        ClearTarget(screen, Color(0, 0, 0, 1));
    }
    for (Camera* c : onscreen) RenderCamera(*c);
    DrawOverlays(screen);
    // Read after the overlays' Finish(), so the count covers every pass of the frame.
    lastFrameDrawCalls_ = batcher.drawCalls();
    device_->context().Present();
}

}  // namespace stage
