/*
 * Computes the largest centred rect of a given aspect inside the parent's rect.
 */
#include "src/editor/preview_fitter.h"

#include "engine/core/rect_transform.h"

STAGE_REGISTER(PreviewFitter) {
    type.Field("aspectRatio", &PreviewFitter::aspectRatio).Operation("Fit", &PreviewFitter::Fit);
}

void PreviewFitter::Fit() {
    stage::RectTransform* rect = gameObject().rectTransform();
    stage::GameObject* parent = gameObject().parent();
    stage::RectTransform* area = parent ? parent->rectTransform() : nullptr;
    // Written as a negation so that a NaN ratio is refused too.
    if (!rect || !area || !(aspectRatio > 0)) return;
    const stage::Rect space = area->rect();
    if (space.width <= 0 || space.height <= 0) return;
    float width = space.width, height = space.width / aspectRatio;
    // In a 1000×1000 area, ratio 0.5 first gives height 2000, so height becomes 1000 and width
    // 500.
    if (height > space.height) {
        height = space.height;
        width = height * aspectRatio;
    }
    rect->SetAnchorMin({0.5f, 0.5f});
    rect->SetAnchorMax({0.5f, 0.5f});
    rect->SetAnchoredPosition({0, 0});
    rect->SetSizeDelta({width, height});
}
