// stage — UIGradient: colours the graphic on its object with a gradient.
//
// Directions: Horizontal (color1 at the left, color2 at the right), Vertical (color1 at the
// bottom, color2 at the top), Angle (color1 to color2 along the rotation) and Diagonal
// (four corner colours — color1 top-left, color2 top-right, color3 bottom-left, color4
// bottom-right — turned by the rotation). The gradient multiplies the graphic's colours.
//
// The four operations, exactly:
// - direction() / SetDirection(): Horizontal 0, Vertical 1, Angle 2, Diagonal 3.
// - rotation(): −90 for Horizontal, 0 for Vertical, the stored angle otherwise;
//   SetRotation(angle) stores the angle unless it is approximately the stored one, and then
//   redraws.
// - offset() / SetOffset(): moves the gradient along its axis; 1 is half the rect.
// - offset2() / SetOffset2(): moves the gradient's centre on both axes (Angle, Diagonal);
//   1 is half the rect.
// Main thread.
#pragma once

#include <cstdint>

#include "engine/core/color.h"
#include "engine/core/vector.h"
#include "engine/ui/mesh_modifier.h"

namespace stage {

enum class GradientDirection { Horizontal = 0, Vertical = 1, Angle = 2, Diagonal = 3 };

class UIGradient final : public MeshModifier {
    STAGE_COMPONENT(UIGradient, MeshModifier)

  public:
    Color color1 = Color::white();
    Color color2 = Color::black();
    Color color3 = Color::white();
    Color color4 = Color::black();

    GradientDirection direction() const { return direction_; }
    void SetDirection(GradientDirection direction);
    float rotation() const;
    void SetRotation(float degrees);
    float offset() const { return offset_; }
    void SetOffset(float offset);
    Vector2 offset2() const { return offset2_; }
    void SetOffset2(Vector2 offset);

    // The stored angle, whatever the direction.
    float storedAngle() const { return rotation_; }
    // Counts redraws, so callers (and tests) can tell a write that changed nothing.
    std::uint64_t redrawCount() const { return redraws_; }

    // The gradient's colour at a point given in the rect's normalised space (−1..1 each axis).
    Color Evaluate(Vector2 normalised) const;
    void ModifyMesh(UiMesh& mesh, const Rect& rect) override;

  private:
    void Redraw() { ++redraws_; }

    GradientDirection direction_ = GradientDirection::Horizontal;
    float rotation_ = 0;
    float offset_ = 0;
    Vector2 offset2_;
    std::uint64_t redraws_ = 0;
};

}  // namespace stage
