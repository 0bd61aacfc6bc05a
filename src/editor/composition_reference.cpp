/*
 * Derives the canvas's reference size every frame from its camera's target texture, and keeps the
 * last size while there is no camera or no usable target.
 */
#include "src/editor/composition_reference.h"

#include <algorithm>

#include "engine/render/camera.h"
#include "engine/ui/canvas.h"

STAGE_REGISTER(CompositionReference) {}

void CompositionReference::Update() {
    stage::Canvas* canvas = GetComponent<stage::Canvas>();
    if (!canvas) return;
    stage::Camera* camera = canvas->worldCamera.Get();
    stage::RenderTexture* target = camera ? camera->targetTexture().Get() : nullptr;
    if (!target || target->width() <= 0 || target->height() <= 0) return;
    const float shorter = static_cast<float>(std::min(target->width(), target->height()));
    // Dividing by the shorter side makes that side exactly 1080: a 720×1280 target gives
    // 1080×1920.
    canvas->referenceResolution = {1080.0f * static_cast<float>(target->width()) / shorter,
                                   1080.0f * static_cast<float>(target->height()) / shorter};
}
