// Test and benchmark support: a square that moves across the view and changes colour, drawn
// in world space by every camera that sees layer 0, so that recorded frames differ.
#pragma once

#include <cmath>

#include "engine/core/component.h"
#include "engine/core/time.h"
#include "engine/render/draw_batcher.h"
#include "engine/render/drawable.h"

namespace stage::testing {

class MovingSquare final : public Drawable {
    STAGE_COMPONENT(MovingSquare, Drawable)

  public:
    float size = 3;
    float phase = 0;  // seconds added to the clock, so that several squares differ

    DrawableSpace space() const override { return DrawableSpace::World; }
    void Draw(DrawContext& context) override {
        const float t = static_cast<float>(Time::unscaledTime()) + phase;
        const float x = 3.0f * std::sin(t * 2.0f), y = 2.0f * std::cos(t * 1.3f), h = size / 2;
        const float r = 0.5f + 0.5f * std::sin(t), g = 0.5f + 0.5f * std::sin(t + 2),
                    b = 0.5f + 0.5f * std::sin(t + 4);
        Vertex quad[4];
        const float corners[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
        for (int i = 0; i < 4; ++i) {
            quad[i].x = x + corners[i][0];
            quad[i].y = y + corners[i][1];
            quad[i].u = i == 1 || i == 2 ? 1.0f : 0.0f;
            quad[i].v = i >= 2 ? 1.0f : 0.0f;
            quad[i].r = r, quad[i].g = g, quad[i].b = b;
        }
        DrawState state;
        state.matrix = context.viewProjection;
        context.batcher.AddQuad(state, quad);
    }
};

}  // namespace stage::testing
