/*
 * Picks each frame whether the canvas scales by width or by height.
 */
#include "src/editor/canvas_shape_match.h"

#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"

STAGE_REGISTER(CanvasShapeMatch) {}

void CanvasShapeMatch::Update() {
    stage::Canvas* canvas = GetComponent<stage::Canvas>();
    stage::RenderSystem* render = stage::RenderSystem::Find();
    if (!canvas || !render || render->screenHeight() <= 0) return;
    const float aspect =
        static_cast<float>(render->screenWidth()) / static_cast<float>(render->screenHeight());
    const float reference = canvas->referenceResolution.x / canvas->referenceResolution.y;
    // Against 1080×1920 (0.5625), a 1080×2400 screen gives 0.45 and matches width, while a
    // 1536×2048 one gives 0.75 and matches height.
    canvas->matchWidthOrHeight = aspect < reference ? 0.0f : 1.0f;
}
