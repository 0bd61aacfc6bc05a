/*
 * Tints a mesh by position within its rect. ModifyMesh first splits the triangles finely, then
 * maps each vertex to −1..1 on both axes and multiplies its colour by what Evaluate returns there.
 * Evaluate takes its angle from rotation(), which fixes it for Horizontal and Vertical, so one
 * axis formula serves every direction but Diagonal. The setters skip writes that change nothing.
 */
#include "engine/ui/ui_gradient.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace stage {

STAGE_REGISTER(UIGradient) {
    type.Field("color1", &UIGradient::color1)
        .Field("color2", &UIGradient::color2)
        .Field("color3", &UIGradient::color3)
        .Field("color4", &UIGradient::color4)
        .Field("direction", &UIGradient::direction_)
        .Field("rotation", &UIGradient::rotation_)
        .Field("offset", &UIGradient::offset_)
        .Field("offset2", &UIGradient::offset2_)
        .Operation("SetRotation", &UIGradient::SetRotation)
        .Operation("SetOffset", &UIGradient::SetOffset);
}

void UIGradient::SetDirection(GradientDirection direction) {
    if (direction == direction_) return;
    direction_ = direction;
    Redraw();
}

float UIGradient::rotation() const {
    switch (direction_) {
        case GradientDirection::Horizontal:
            return -90;
        case GradientDirection::Vertical:
            return 0;
        default:
            return rotation_;
    }
}

void UIGradient::SetRotation(float degrees) {
    // Approximately: within a millionth of the larger magnitude, as float equality allows.
    float tolerance = 1e-6f * std::max({1.0f, std::fabs(degrees), std::fabs(rotation_)});
    // Compares with the stored angle, even while the direction ignores it. With 90 stored the
    // tolerance is 0.00009, so 90.00005 is dropped, while 360 over a stored 0 counts as a change.
    if (std::fabs(degrees - rotation_) <= tolerance) return;
    rotation_ = degrees;
    Redraw();
}

void UIGradient::SetOffset(float offset) {
    if (offset == offset_) return;
    offset_ = offset;
    Redraw();
}

void UIGradient::SetOffset2(Vector2 offset) {
    if (offset == offset2_) return;
    offset2_ = offset;
    Redraw();
}

Color UIGradient::Evaluate(Vector2 n) const {
    float radians = rotation() * std::numbers::pi_v<float> / 180.0f;
    float s = std::sin(radians), c = std::cos(radians);
    if (direction_ == GradientDirection::Diagonal) {
        // Into the gradient's own frame: shift the centre, then undo the rotation.
        Vector2 p = n - offset2_;
        // At a rotation of 90 the top-left point (−1, 1) becomes (1, 1) here and takes color2:
        // positive angles turn the colours counter-clockwise.
        Vector2 q{p.x * c + p.y * s, -p.x * s + p.y * c};
        float u = std::clamp(0.5f * q.x + 0.5f, 0.0f, 1.0f);
        float v = std::clamp(0.5f * q.y + 0.5f, 0.0f, 1.0f);
        Color top = Color::Lerp(color1, color2, u);
        Color bottom = Color::Lerp(color3, color4, u);
        return Color::Lerp(bottom, top, v);
    }
    // The axis for angle θ is "up" turned by θ: 0 points up, −90 points right.
    Vector2 axis{-s, c};
    Vector2 p = direction_ == GradientDirection::Angle ? n - offset2_ : n;
    float t = p.x * axis.x + p.y * axis.y;
    // For Horizontal the left edge has t = −1 and gives u = 0, the right edge gives 1. An offset
    // of 1 moves the halfway colour to the right edge.
    float u = std::clamp(0.5f * (t - offset_) + 0.5f, 0.0f, 1.0f);
    return Color::Lerp(color1, color2, u);
}

namespace {

// Averages position, texture coordinates, colour and effect alike, so splitting alone does not
// change the look. A field added to Vertex must be averaged here too.
Vertex Midpoint(const Vertex& a, const Vertex& b) {
    Vertex m;
    m.x = (a.x + b.x) * 0.5f;
    m.y = (a.y + b.y) * 0.5f;
    m.z = (a.z + b.z) * 0.5f;
    m.u = (a.u + b.u) * 0.5f;
    m.v = (a.v + b.v) * 0.5f;
    m.r = (a.r + b.r) * 0.5f;
    m.g = (a.g + b.g) * 0.5f;
    m.b = (a.b + b.b) * 0.5f;
    m.a = (a.a + b.a) * 0.5f;
    m.effect = (a.effect + b.effect) * 0.5f;
    return m;
}

float LongestEdge(const Vertex& a, const Vertex& b, const Vertex& c) {
    auto d = [](const Vertex& p, const Vertex& q) { return std::hypot(p.x - q.x, p.y - q.y); };
    return std::max({d(a, b), d(b, c), d(c, a)});
}

// Splits a triangle into four until its edges are short, so that the clamped (non-linear)
// gradient is sampled finely enough across large graphics.
void Subdivide(const Vertex& a, const Vertex& b, const Vertex& c, float maxEdge, int depth,
               UiMesh& out) {
    // The depth limit caps the output: from depth 4, one triangle yields at most 256, each with
    // its own three vertices.
    if (depth == 0 || LongestEdge(a, b, c) <= maxEdge) {
        auto base = static_cast<std::uint32_t>(out.vertices.size());
        out.vertices.push_back(a);
        out.vertices.push_back(b);
        out.vertices.push_back(c);
        out.AddTriangle(base, base + 1, base + 2);
        return;
    }
    Vertex ab = Midpoint(a, b), bc = Midpoint(b, c), ca = Midpoint(c, a);
    Subdivide(a, ab, ca, maxEdge, depth - 1, out);
    Subdivide(ab, b, bc, maxEdge, depth - 1, out);
    Subdivide(ca, bc, c, maxEdge, depth - 1, out);
    Subdivide(ab, bc, ca, maxEdge, depth - 1, out);
}

}  // namespace

void UIGradient::ModifyMesh(UiMesh& mesh, const Rect& rect) {
    // A rect without area would make the normalisation below divide by zero, so the mesh stays as
    // it is.
    if (mesh.empty() || rect.width <= 0 || rect.height <= 0) return;
    // A separate mesh is needed because Subdivide holds references into the source vertices, which
    // appending there could invalidate.
    UiMesh fine;
    // A 160 by 160 rect allows edges of 20. Its diagonal of about 226 needs four halvings to reach
    // 14, which just uses up the depth given below.
    float maxEdge = std::max(rect.width, rect.height) / 8.0f;
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
        Subdivide(mesh.vertices[mesh.indices[i]], mesh.vertices[mesh.indices[i + 1]],
                  mesh.vertices[mesh.indices[i + 2]], maxEdge, 4, fine);
    Vector2 centre = rect.center();
    for (Vertex& v : fine.vertices) {
        Vector2 n{(v.x - centre.x) / (rect.width * 0.5f), (v.y - centre.y) / (rect.height * 0.5f)};
        Color g = Evaluate(n);
        v.r *= g.r;
        v.g *= g.g;
        v.b *= g.b;
        v.a *= g.a;
    }
    mesh = std::move(fine);
}

}  // namespace stage
