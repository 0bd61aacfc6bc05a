#include "engine/content/template.h"

#include <stdexcept>

#include "engine/core/engine.h"

namespace stage {

Template::Template(std::string name, std::unique_ptr<GameObject> root)
    : Asset(std::move(name)), root_(std::move(root)) {
    if (!root_) throw std::invalid_argument("a template needs a root object");
}

GameObject& Template::Instantiate(GameObject* parent) const {
    // Forget copies that are gone, so that a template used for hours does not grow a list.
    std::erase_if(instances_, [](const Ref<GameObject>& ref) { return ref.IsEmpty(); });
    GameObject& made = Engine::Instantiate(*root_, parent);
    instances_.emplace_back(made);
    return made;
}

std::vector<GameObject*> Template::liveInstances() const {
    std::vector<GameObject*> live;
    for (const Ref<GameObject>& ref : instances_)
        if (GameObject* object = ref.Get()) live.push_back(object);
    return live;
}

void Template::DestroyInstances() const {
    // OnDestroy of one copy may destroy another: each is resolved when its turn comes.
    std::vector<Ref<GameObject>> instances;
    instances.swap(instances_);
    for (const Ref<GameObject>& ref : instances)
        if (GameObject* object = ref.Get()) Engine::DestroyImmediate(*object);
}

}  // namespace stage
