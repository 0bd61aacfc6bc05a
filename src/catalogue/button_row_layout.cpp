/*
 * Computes each child's anchored position from the row's width and pivot with a running left edge,
 * then stores the total width taken.
 */
#include "src/catalogue/button_row_layout.h"

#include "engine/core/rect_transform.h"

STAGE_REGISTER(ButtonRowLayout) {
    type.Field("spacing", &ButtonRowLayout::spacing).Field("padding", &ButtonRowLayout::padding);
}

void ButtonRowLayout::Arrange() {
    stage::RectTransform* row = gameObject().rectTransform();
    if (!row) return;
    const float left = -row->sizeDelta().x * row->pivot().x;
    float x = left + padding;
    for (stage::GameObject* child : gameObject().children()) {
        // Hidden or dying children take no room, so a replaced button leaves no gap.
        if (!child->activeSelf() || child->destroyRequested()) continue;
        stage::RectTransform* rect = child->rectTransform();
        if (!rect) continue;
        const float width = rect->sizeDelta().x;
        // Children are anchored at the row's centre; their pivot decides where their left is.
        const float anchorX = row->sizeDelta().x * (rect->anchorMin().x - row->pivot().x);
        // Row 400 wide, pivots and anchor 0.5, padding 0, spacing 16: `left` is -200, a child 100
        // wide lands at -150 and the next edge is -84.
        rect->SetAnchoredPosition(
            {x + width * rect->pivot().x - anchorX, rect->anchoredPosition().y});
        x += width + spacing;
    }
    contentWidth_ = x - spacing - left + padding;
}
