/*
 * Keeps a local position, rotation and scale, and derives world values by walking up the
 * GameObject parents on each call; nothing is cached, so a change to an ancestor shows at the next
 * read. Rotation is held both as a quaternion and as Euler angles, and the setters write the two
 * together. The world setters convert into the parent's space and store through the local setters.
 */
#include "engine/core/transform.h"

#include <cmath>

#include "engine/core/game_object.h"

namespace stage {

STAGE_REGISTER(Transform) {
    // Only the angles are listed for rotation, not the quaternion, which OnAfterDeserialize
    // therefore has to rebuild.
    type.Field("localPosition", &Transform::localPosition_)
        .Field("localEulerAngles", &Transform::localEuler_)
        .Field("localScale", &Transform::localScale_)
        .Property("localPosition", &Transform::localPosition, &Transform::SetLocalPosition)
        .Property("localEulerAngles", &Transform::localEulerAngles, &Transform::SetLocalEulerAngles)
        .Property("localScale", &Transform::localScale, &Transform::SetLocalScale);
}

namespace {
// Brings an angle into [0, 360): -90 becomes 270 and 725 becomes 5. Adding 360 to a tiny negative
// such as -1e-9 rounds to exactly 360, hence the last test.
float Wrap360(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0) d += 360.0f;
    return d >= 360.0f ? 0.0f : d;
}
}  // namespace

void Transform::SetLocalRotation(Quaternion rotation) {
    localRotation_ = rotation;
    localEuler_ = rotation.eulerAngles();
}

void Transform::SetLocalEulerAngles(Vector3 degrees) {
    localEuler_ = {Wrap360(degrees.x), Wrap360(degrees.y), Wrap360(degrees.z)};
    localRotation_ = Quaternion::Euler(degrees);
}

void Transform::OnAfterDeserialize() {
    SetLocalEulerAngles(localEuler_);
}

Matrix4x4 Transform::localToParentMatrix() const {
    return Matrix4x4::TRS(localPosition(), localRotation_, localScale_);
}

Matrix4x4 Transform::localToWorldMatrix() const {
    Matrix4x4 m = localToParentMatrix();
    // Each parent is multiplied on the left, so a point passes through the child's matrix first
    // and the root's last.
    for (GameObject* p = gameObject().parent(); p; p = p->parent())
        m = p->transform().localToParentMatrix() * m;
    return m;
}

Vector3 Transform::position() const {
    GameObject* p = IsAttached() ? gameObject().parent() : nullptr;
    return p ? p->transform().localToWorldMatrix().MultiplyPoint(localPosition()) : localPosition();
}

void Transform::SetPosition(Vector3 world) {
    GameObject* p = IsAttached() ? gameObject().parent() : nullptr;
    SetLocalPosition(p ? p->transform().worldToLocalMatrix().MultiplyPoint(world) : world);
}

Quaternion Transform::rotation() const {
    Quaternion q = localRotation_;
    for (GameObject* p = IsAttached() ? gameObject().parent() : nullptr; p; p = p->parent())
        q = p->transform().localRotation_ * q;
    return q;
}

void Transform::SetRotation(Quaternion world) {
    GameObject* p = IsAttached() ? gameObject().parent() : nullptr;
    if (!p) {
        SetLocalRotation(world);
        return;
    }
    Quaternion parent = p->transform().rotation();
    // The conjugate equals the inverse only for a unit quaternion, so the parent's rotation has to
    // be normalised.
    Quaternion inverse{-parent.x, -parent.y, -parent.z, parent.w};
    SetLocalRotation(inverse * world);
}

Vector3 Transform::lossyScale() const {
    // Scales are multiplied axis by axis and rotations ignored, so the result is only approximate
    // for a rotated child under an unevenly scaled parent.
    Vector3 s = localScale_;
    for (GameObject* p = IsAttached() ? gameObject().parent() : nullptr; p; p = p->parent())
        s = Vector3::Scale(s, p->transform().localScale_);
    return s;
}

Transform* Transform::parent() const {
    GameObject* p = gameObject().parent();
    return p ? &p->transform() : nullptr;
}

std::size_t Transform::childCount() const {
    return gameObject().childCount();
}
Transform& Transform::GetChild(std::size_t index) const {
    return gameObject().GetChild(index).transform();
}
void Transform::SetParent(Transform* parent, bool keepWorld) {
    gameObject().SetParent(parent ? &parent->gameObject() : nullptr, keepWorld);
}
std::size_t Transform::GetSiblingIndex() const {
    return gameObject().GetSiblingIndex();
}
void Transform::SetSiblingIndex(std::size_t index) {
    gameObject().SetSiblingIndex(index);
}
void Transform::SetAsFirstSibling() {
    gameObject().SetAsFirstSibling();
}
void Transform::SetAsLastSibling() {
    gameObject().SetAsLastSibling();
}

Transform* Transform::Find(std::string_view path) const {
    GameObject* found = gameObject().Find(path);
    return found ? &found->transform() : nullptr;
}

}  // namespace stage
