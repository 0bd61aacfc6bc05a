// stage — an axis-aligned rectangle given by its lower-left corner and its size.
#pragma once

#include "engine/core/vector.h"

namespace stage {

// Keeps a corner and a size, and derives the far corner and centre from them on request. Sizes are
// not checked or normalised, so a negative width puts max() left of min().
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
    constexpr Rect(Vector2 position, Vector2 size)
        : x(position.x), y(position.y), width(size.x), height(size.y) {}

    constexpr Vector2 min() const { return {x, y}; }
    constexpr Vector2 max() const { return {x + width, y + height}; }
    constexpr Vector2 size() const { return {width, height}; }
    constexpr Vector2 center() const { return {x + width / 2, y + height / 2}; }
    // Points on all four edges count as inside, so two rectangles that touch share their common
    // edge; a negative size contains nothing.
    constexpr bool Contains(Vector2 p) const {
        return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height;
    }
    constexpr bool operator==(const Rect&) const = default;
};

}  // namespace stage
