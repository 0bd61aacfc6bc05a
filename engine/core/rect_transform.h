// stage — the layout rectangle of a UI object.
//
// The rectangle is placed inside the parent's rectangle by two anchors (fractions of the
// parent's size), a pivot (fraction of its own size), the anchored position (the pivot's
// offset from the anchor reference point) and the size delta (its size beyond the anchors'
// span). The edge offsets are the same placement seen from the edges:
//   offsetMin = anchoredPosition - sizeDelta × pivot
//   offsetMax = anchoredPosition + sizeDelta × (1 - pivot)
// A RectTransform whose parent has no rectangle lays out against an empty parent, so its
// size is its size delta (a canvas sets that for its root).
#pragma once

#include "engine/core/rect.h"
#include "engine/core/transform.h"

namespace stage {

class RectTransform final : public Transform {
    STAGE_COMPONENT(RectTransform, Transform)

  public:
    RectTransform() = default;

    Vector2 anchorMin() const { return anchorMin_; }
    void SetAnchorMin(Vector2 v) { anchorMin_ = v; }
    Vector2 anchorMax() const { return anchorMax_; }
    void SetAnchorMax(Vector2 v) { anchorMax_ = v; }
    Vector2 pivot() const { return pivot_; }
    void SetPivot(Vector2 v) { pivot_ = v; }
    Vector2 anchoredPosition() const { return anchoredPosition_; }
    void SetAnchoredPosition(Vector2 v) { anchoredPosition_ = v; }
    Vector2 sizeDelta() const { return sizeDelta_; }
    void SetSizeDelta(Vector2 v) { sizeDelta_ = v; }
    Vector2 offsetMin() const;
    void SetOffsetMin(Vector2 v);
    Vector2 offsetMax() const;
    void SetOffsetMax(Vector2 v);

    // The rectangle in this object's own space: its pivot is the origin.
    Rect rect() const;
    // The rectangle in the parent's space (ignoring this object's rotation and scale).
    Rect rectInParent() const;
    // Sets the size along one axis (0 = x, 1 = y) whatever the anchors are.
    void SetSizeWithCurrentAnchors(int axis, float size);

    // The position follows from the layout: x and y come from the anchored position.
    Vector3 localPosition() const override;
    void SetLocalPosition(Vector3 position) override;
    void OnAfterDeserialize() override;

  private:
    Rect ParentRect() const;
    Vector2 AnchorReference() const;

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 anchoredPosition_;
    Vector2 sizeDelta_{100, 100};
    float z_ = 0;
};

}  // namespace stage
