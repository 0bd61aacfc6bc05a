/*
 * Turns a sprite, or a plain colour, into the triangles of an image. PopulateMesh first has
 * DrawnArea settle the drawn rect and its texture coordinates under the aspect mode, then adds
 * that area whole or cuts it down by the fill settings. Linear fills trim the rect and the
 * coordinates by the same fraction, while a partial radial fill goes to PopulateRadial. Because
 * the aspect mode comes first, a fill is measured on the letterboxed area and not on the full
 * rect.
 */
#include "engine/ui/image.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace stage {

STAGE_REGISTER(Image) {
    type.Field("sprite", &Image::sprite_)
        .Field("type", &Image::type)
        .Field("fillMethod", &Image::fillMethod)
        .Field("fillOrigin", &Image::fillOrigin)
        .Field("fillClockwise", &Image::fillClockwise)
        .Field("fillAmount", &Image::fillAmount_)
        .Field("aspectMode", &Image::aspectMode)
        .Property("fillAmount", &Image::fillAmount, &Image::SetFillAmount)
        .Operation("SetFillAmount", &Image::SetFillAmount);
}

void Image::SetFillAmount(float amount) {
    fillAmount_ = std::clamp(amount, 0.0f, 1.0f);
}

Texture* Image::mainTexture() const {
    Sprite* s = sprite_.Get();
    return s ? s->texture().get() : nullptr;
}

void Image::DrawnArea(Rect& area, Rect& uv) const {
    area = rect();
    Sprite* s = sprite_.Get();
    uv = s ? s->uvRect() : Rect(0, 0, 1, 1);
    // An empty area stops here, before its height is used as a divisor; callers get it back and
    // must check for it, as PopulateMesh does.
    if (!s || aspectMode == ImageAspectMode::Stretch || area.width <= 0 || area.height <= 0) return;
    float spriteAspect = s->rect().width / s->rect().height;
    float areaAspect = area.width / area.height;
    if (aspectMode == ImageAspectMode::PreserveAspect) {
        // Fit inside, centred.
        if (spriteAspect > areaAspect) {
            // A 2:1 sprite in a 100×100 rect gets h = 50 and moves up by 25.
            float h = area.width / spriteAspect;
            area.y += (area.height - h) * 0.5f;
            area.height = h;
        } else {
            float w = area.height * spriteAspect;
            area.x += (area.width - w) * 0.5f;
            area.width = w;
        }
    } else {
        // Cover: fill the rect; trim the sprite's texture rectangle evenly on the long axis.
        if (spriteAspect > areaAspect) {
            // A 2:1 sprite in a square rect gives keep = 0.5: uv.x moves in by a quarter of the
            // width and the middle half is drawn.
            float keep = areaAspect / spriteAspect;
            uv.x += uv.width * (1 - keep) * 0.5f;
            uv.width *= keep;
        } else {
            float keep = spriteAspect / areaAspect;
            uv.y += uv.height * (1 - keep) * 0.5f;
            uv.height *= keep;
        }
    }
}

void Image::PopulateMesh(UiMesh& mesh, const GraphicContext&) {
    Rect area, uv;
    DrawnArea(area, uv);
    if (area.width <= 0 || area.height <= 0) return;
    if (type == ImageType::Simple) {
        mesh.AddRect(area, uv, color_);
        return;
    }
    // Clamped again because the registered field is fillAmount_ itself, which does not pass
    // through SetFillAmount.
    float f = std::clamp(fillAmount_, 0.0f, 1.0f);
    if (f <= 0) return;
    switch (fillMethod) {
        case FillMethod::Horizontal: {
            Rect a = area, t = uv;
            a.width *= f;
            t.width *= f;
            // With area x 0, width 200 and f = 0.25, origin 1 draws x 150-200 with the last
            // quarter of the texture, so the picture is revealed and not squeezed. Values other
            // than 1 fill from the left.
            if (fillOrigin == 1) {
                a.x = area.x + area.width - a.width;
                t.x = uv.x + uv.width - t.width;
            }
            mesh.AddRect(a, t, color_);
            break;
        }
        case FillMethod::Vertical: {
            Rect a = area, t = uv;
            a.height *= f;
            t.height *= f;
            if (fillOrigin == 1) {
                a.y = area.y + area.height - a.height;
                t.y = uv.y + uv.height - t.height;
            }
            mesh.AddRect(a, t, color_);
            break;
        }
        case FillMethod::Radial360:
            // A full turn covers the whole rect, so one quad replaces the fan.
            if (f >= 1) {
                mesh.AddRect(area, uv, color_);
            } else {
                PopulateRadial(mesh, area, uv);
            }
            break;
    }
}

// A fan from the centre. Between two consecutive angles among {start, the corners crossed,
// end} the boundary is one straight edge, so each fan triangle is exact.
void Image::PopulateRadial(UiMesh& mesh, const Rect& area, const Rect& uv) const {
    constexpr float kPi = std::numbers::pi_v<float>;
    const float origins[4] = {-0.5f * kPi, 0.0f, 0.5f * kPi, kPi};  // bottom, right, top, left
    float start = origins[std::clamp(fillOrigin, 0, 3)];
    float sweep = 2 * kPi * std::clamp(fillAmount_, 0.0f, 1.0f);
    // Angles grow counter-clockwise with y up, so a clockwise fill travels in the negative
    // direction.
    float sign = fillClockwise ? -1.0f : 1.0f;
    Vector2 c = area.center();
    float hw = area.width * 0.5f, hh = area.height * 0.5f;

    // Holds distances travelled from the start, not angles, so both directions share the code
    // below. On a square filled a quarter clockwise from the top, sweep is π/2 and only the top
    // right corner, at π/4, falls inside: steps 0, π/4, π/2 make two triangles.
    std::vector<float> steps{0.0f, sweep};
    for (Vector2 corner :
         {Vector2{hw, hh}, Vector2{-hw, hh}, Vector2{-hw, -hh}, Vector2{hw, -hh}}) {
        float angle = std::atan2(corner.y, corner.x);
        // Distance travelled from the start to this corner, in the fill's direction.
        float d = std::fmod(sign * (angle - start), 2 * kPi);
        // fmod keeps the sign of its first operand, so a negative distance is brought into the
        // range 0 to 2π.
        if (d < 0) d += 2 * kPi;
        if (d > 0 && d < sweep) steps.push_back(d);
    }
    // Corners were added in a fixed order; the fan needs them in order of travel, or its triangles
    // would overlap.
    std::sort(steps.begin(), steps.end());

    auto boundary = [&](float travelled) {
        float a = start + sign * travelled;
        float dx = std::cos(a), dy = std::sin(a);
        // Distance along the ray to the vertical and horizontal edges; the nearer one is where it
        // leaves the rect. A ray parallel to an edge pair gets a huge distance, so the other pair
        // wins without a division by zero.
        float tx = std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : 1e30f;
        float ty = std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : 1e30f;
        float t = std::min(tx, ty);
        return Vector2{c.x + dx * t, c.y + dy * t};
    };
    // Divides by the area's size, which PopulateMesh has checked to be positive.
    auto uvAt = [&](Vector2 p) {
        return Vector2{uv.x + (p.x - area.x) / area.width * uv.width,
                       uv.y + (p.y - area.y) / area.height * uv.height};
    };
    std::uint32_t centre = mesh.AddVertex(c, uvAt(c), color_);
    std::uint32_t previous = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        Vector2 p = boundary(steps[i]);
        std::uint32_t index = mesh.AddVertex(p, uvAt(p), color_);
        // The first point only sets `previous`, so n steps give n - 1 triangles, wound in the
        // fill's direction.
        if (i > 0) mesh.AddTriangle(centre, previous, index);
        previous = index;
    }
}

}  // namespace stage
