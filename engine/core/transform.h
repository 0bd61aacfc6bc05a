// stage — position, rotation and scale of a scene object relative to its parent.
//
// Euler angles are degrees, applied z, then x, then y. Reading localEulerAngles gives angles
// in [0, 360). The hierarchy itself lives on GameObject; the transform forwards to it so that
// code can move through it as `transform().GetChild(0)`.
#pragma once

#include "engine/core/component.h"
#include "engine/core/matrix4x4.h"
#include "engine/core/quaternion.h"
#include "engine/core/vector.h"

namespace stage {

class Transform : public Component {
    STAGE_COMPONENT(Transform, Component)

  public:
    Transform() = default;

    virtual Vector3 localPosition() const { return localPosition_; }
    virtual void SetLocalPosition(Vector3 position) { localPosition_ = position; }
    Quaternion localRotation() const { return localRotation_; }
    void SetLocalRotation(Quaternion rotation);
    Vector3 localEulerAngles() const { return localEuler_; }
    void SetLocalEulerAngles(Vector3 degrees);
    Vector3 localScale() const { return localScale_; }
    void SetLocalScale(Vector3 scale) { localScale_ = scale; }

    Matrix4x4 localToParentMatrix() const;
    Matrix4x4 localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().Inverse(); }
    Vector3 position() const;
    void SetPosition(Vector3 world);
    Quaternion rotation() const;
    void SetRotation(Quaternion world);
    Vector3 lossyScale() const;
    Vector3 TransformPoint(Vector3 local) const {
        return localToWorldMatrix().MultiplyPoint(local);
    }
    Vector3 InverseTransformPoint(Vector3 world) const {
        return worldToLocalMatrix().MultiplyPoint(world);
    }

    // Hierarchy, forwarded to the object.
    Transform* parent() const;
    std::size_t childCount() const;
    Transform& GetChild(std::size_t index) const;
    void SetParent(Transform* parent, bool keepWorld = true);
    std::size_t GetSiblingIndex() const;
    void SetSiblingIndex(std::size_t index);
    void SetAsFirstSibling();
    void SetAsLastSibling();
    Transform* Find(std::string_view path) const;

    void OnAfterDeserialize() override;

  protected:
    // As content wrote it; a RectTransform takes only z from it.
    Vector3 storedLocalPosition() const { return localPosition_; }

  private:
    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localEuler_;
    Vector3 localScale_{1, 1, 1};
};

}  // namespace stage
