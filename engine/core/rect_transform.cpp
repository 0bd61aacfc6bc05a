/*
 * Computes a UI object's rectangle and position from its anchors, pivot, anchored position and
 * size delta. The results are not stored: rect() asks ParentRect(), which asks the parent's
 * rect(), and so on up to the first ancestor without a RectTransform. A change to a parent
 * therefore shows at the next read. The offset and size setters solve the same equations backwards
 * and write only the stored layout fields.
 */
#include "engine/core/rect_transform.h"

#include "engine/core/game_object.h"

namespace stage {

STAGE_REGISTER(RectTransform) {
    type.Field("anchorMin", &RectTransform::anchorMin_)
        .Field("anchorMax", &RectTransform::anchorMax_)
        .Field("pivot", &RectTransform::pivot_)
        .Field("anchoredPosition", &RectTransform::anchoredPosition_)
        .Field("sizeDelta", &RectTransform::sizeDelta_)
        .Property("anchoredPosition", &RectTransform::anchoredPosition,
                  &RectTransform::SetAnchoredPosition)
        .Property("sizeDelta", &RectTransform::sizeDelta, &RectTransform::SetSizeDelta);
}

Rect RectTransform::ParentRect() const {
    GameObject* parent = IsAttached() ? gameObject().parent() : nullptr;
    if (!parent) return {};
    if (RectTransform* rt = parent->rectTransform()) return rt->rect();
    return {};
}

Vector2 RectTransform::AnchorReference() const {
    Rect parent = ParentRect();
    // The reference point sits between the anchors at the pivot's fraction: anchors 0.2 and 0.6
    // with pivot 0.5 give 0.4 of the parent's size.
    Vector2 anchor = anchorMin_ + Vector2::Scale(anchorMax_ - anchorMin_, pivot_);
    return parent.min() + Vector2::Scale(parent.size(), anchor);
}

Rect RectTransform::rect() const {
    Vector2 size = Vector2::Scale(ParentRect().size(), anchorMax_ - anchorMin_) + sizeDelta_;
    return {-Vector2::Scale(pivot_, size), size};
}

Rect RectTransform::rectInParent() const {
    Rect own = rect();
    Vector3 p = localPosition();
    return {own.x + p.x, own.y + p.y, own.width, own.height};
}

Vector2 RectTransform::offsetMin() const {
    return anchoredPosition_ - Vector2::Scale(sizeDelta_, pivot_);
}
Vector2 RectTransform::offsetMax() const {
    return anchoredPosition_ + Vector2::Scale(sizeDelta_, Vector2::one() - pivot_);
}

// Moves the lower-left edges and leaves offsetMax alone. With size delta 100, pivot 0.5 and
// anchored position 0, changing offsetMin from -50 to -30 gives size delta 80 and position 10, so
// offsetMax stays 50.
void RectTransform::SetOffsetMin(Vector2 value) {
    Vector2 offset = value - offsetMin();
    sizeDelta_ -= offset;
    anchoredPosition_ += Vector2::Scale(offset, Vector2::one() - pivot_);
}

void RectTransform::SetOffsetMax(Vector2 value) {
    Vector2 offset = value - offsetMax();
    sizeDelta_ += offset;
    anchoredPosition_ += Vector2::Scale(offset, pivot_);
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
    Vector2 parentSize = ParentRect().size();
    if (axis == 0) {
        // Solves the size formula of rect() for the size delta: a parent 200 wide, anchors
        // spanning 0.5 and a wanted size of 150 give 50.
        sizeDelta_.x = size - parentSize.x * (anchorMax_.x - anchorMin_.x);
    } else {
        sizeDelta_.y = size - parentSize.y * (anchorMax_.y - anchorMin_.y);
    }
}

void RectTransform::OnAfterDeserialize() {
    Transform::OnAfterDeserialize();
    // Only z is taken from the stored position, since x and y follow from the layout.
    z_ = storedLocalPosition().z;
}

Vector3 RectTransform::localPosition() const {
    Vector2 p = AnchorReference() + anchoredPosition_;
    return {p.x, p.y, z_};
}

void RectTransform::SetLocalPosition(Vector3 position) {
    anchoredPosition_ = Vector2(position) - AnchorReference();
    z_ = position.z;
}

}  // namespace stage
