// stage — a template: a stored object tree from which live objects are made.
//
// The tree is detached and inert (nothing in it wakes). Instantiate makes a deep copy as a
// live object, with references inside the tree pointing at the copies, and remembers the copy
// so that whoever owns the template (a bundle) can destroy what was made from it.
//
// Owned by shared_ptr (asset database or bundle); main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"

namespace stage {

class Template final : public Asset {
  public:
    Template(std::string name, std::unique_ptr<GameObject> root);
    std::string_view TypeName() const override { return "Template"; }

    const GameObject& root() const { return *root_; }

    // A live copy as a new root of the active scene, or as the last child of `parent`. The
    // copies that are active wake inside this call. When an Awake of the copy destroyed it, the
    // result names a destroyed object, safe to read until the end of the frame (see
    // Engine::Instantiate), and it is not among the live instances.
    GameObject& Instantiate(GameObject* parent = nullptr) const;
    // The copies made by Instantiate that still exist.
    std::vector<GameObject*> liveInstances() const;
    // Destroys those copies at once.
    void DestroyInstances() const;

  private:
    std::unique_ptr<GameObject> root_;
    mutable std::vector<Ref<GameObject>> instances_;
};

}  // namespace stage
