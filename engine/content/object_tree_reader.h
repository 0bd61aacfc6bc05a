// stage — reads object trees from content: a template's root, a scene's roots.
//
// Each object is a JSON object with "name", optional local "id", "active", "layer",
// "components" (each with "type", optional "id", "enabled" and "fields") and "children".
// A "Transform" or "RectTransform" entry among the components configures the object's own
// transform (a RectTransform entry makes it a UI object). Fields are set through the codec
// table (field_codecs.h) by their registered names; an unknown type or field is a problem.
//
// Objects may nest at most kMaxObjectDepth levels deep: a deeper tree (which only a damaged or
// hostile file has) is a problem, not a reason to run out of stack.
//
// References to objects of the same file are resolved in Finish, once every tree exists, by
// path ("Root/Child/Leaf", starting with a root's name) or by local id ("#7"). Then every
// component gets OnAfterDeserialize. The trees come out detached: nothing wakes until they
// are adopted into a scene or instantiated.
//
// Main thread (components are constructed here). Problems go to the ReadContext.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/content/read_context.h"
#include "engine/core/game_object.h"

namespace stage {

class ObjectTreeReader {
  public:
    static constexpr int kMaxObjectDepth = 256;

    explicit ObjectTreeReader(ReadContext& context);

    // Reads one object and its subtree from `value` (at the context's current path). Returns
    // nullptr only when `value` is not an object at all.
    std::unique_ptr<GameObject> ReadTree(const Json& value);
    // Resolves the references noted while reading against `roots` (every root of the file),
    // then calls OnAfterDeserialize on each component read.
    void Finish(const std::vector<GameObject*>& roots);

  private:
    std::unique_ptr<GameObject> ReadObject(const Json& value);
    void ReadComponent(const Json& value, GameObject& object, bool& transformSeen);
    void ReadFields(const Json& fields, Component& component);
    void NoteLocalId(const Json& value, Object& object);
    Object* ResolveTarget(const ReadContext::PendingReference& pending,
                          const std::vector<GameObject*>& roots, std::string& problem);

    ReadContext& context_;
    int depth_ = 0;
    std::unordered_map<long long, Object*> localIds_;
    std::vector<Component*> readComponents_;
};

}  // namespace stage
