// stage — the triangles one graphic contributes, in its own rect space.
//
// Graphics fill a UiMesh in PopulateMesh; mesh modifiers on the same object (gradient, tone
// effect) then change it; the canvas moves it into canvas space and hands it to the
// batcher. Reused frame to frame, so drawing allocates nothing once it has warmed up.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/rect.h"
#include "engine/render/draw_batcher.h"

namespace stage {

struct UiMesh {
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;

    void Clear() {
        vertices.clear();
        indices.clear();
    }
    bool empty() const { return indices.empty(); }

    std::uint32_t AddVertex(Vector2 position, Vector2 uv, Color color) {
        Vertex v;
        v.x = position.x;
        v.y = position.y;
        v.u = uv.x;
        v.v = uv.y;
        v.r = color.r;
        v.g = color.g;
        v.b = color.b;
        v.a = color.a;
        vertices.push_back(v);
        return static_cast<std::uint32_t>(vertices.size() - 1);
    }
    void AddTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        indices.push_back(a);
        indices.push_back(b);
        indices.push_back(c);
    }
    // `rect` drawn with the texture's `uv` rectangle, in one colour.
    void AddRect(const Rect& rect, const Rect& uv, Color color) {
        auto a = AddVertex(rect.min(), uv.min(), color);
        auto b = AddVertex({rect.x, rect.y + rect.height}, {uv.x, uv.y + uv.height}, color);
        auto c = AddVertex(rect.max(), uv.max(), color);
        auto d = AddVertex({rect.x + rect.width, rect.y}, {uv.x + uv.width, uv.y}, color);
        AddTriangle(a, b, c);
        AddTriangle(c, d, a);
    }
};

}  // namespace stage
