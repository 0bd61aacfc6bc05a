/*
 * Turns the JSON of object trees into detached GameObjects in two passes. ReadTree walks the JSON
 * top down through ReadObject, ReadComponent and ReadFields, builds the objects, and remembers the
 * local ids and the components it read. Finish then points the noted references at their targets
 * and calls OnAfterDeserialize, so it must come after the last ReadTree of the file. The reader
 * keeps plain pointers into the trees it has returned, so the caller has to keep them alive until
 * Finish is done.
 */
#include "engine/content/object_tree_reader.h"

#include <algorithm>
#include <charconv>

#include "engine/content/field_codecs.h"
#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "engine/core/transform.h"

namespace stage {
namespace {

bool IsTransformType(const std::string& type) {
    return type == "Transform" || type == "RectTransform";
}

std::string KnownFields(const TypeInfo& type) {
    std::string names;
    for (const FieldInfo* field : type.AllFields())
        names += (names.empty() ? "" : ", ") + field->name;
    return names.empty() ? "it has none" : "known: " + names;
}

}  // namespace

// Without this switch NoteObjectReference reports an object reference as a problem and does not
// store it for Finish.
ObjectTreeReader::ObjectTreeReader(ReadContext& context) : context_(context) {
    context_.SetAcceptsObjectReferences(true);
}

std::unique_ptr<GameObject> ObjectTreeReader::ReadTree(const Json& value) {
    return ReadObject(value);
}

// Objects and components share one id table, which also spans all trees this reader reads. A
// second use of an id is reported and the first holder keeps it, because emplace does not
// overwrite.
void ObjectTreeReader::NoteLocalId(const Json& value, Object& object) {
    auto at = context_.At("id");
    if (!value.is_number_integer()) {
        context_.Expected("a whole number (a local id)", value);
        return;
    }
    long long id = value.get<long long>();
    if (!localIds_.emplace(id, &object).second)
        context_.Problem("local id " + std::to_string(id) + " is used twice");
}

std::unique_ptr<GameObject> ObjectTreeReader::ReadObject(const Json& value) {
    if (!value.is_object()) {
        context_.Expected("an object (with \"name\", \"components\", \"children\")", value);
        return nullptr;
    }
    std::string name = "GameObject";
    // Read ahead of the other keys because CreateDetached needs it. A name that is not a text is
    // reported, and the object is still built under the default name so that the rest of it gets
    // checked.
    if (value.contains("name")) {
        auto at = context_.At("name");
        if (value["name"].is_string()) {
            name = value["name"].get<std::string>();
        } else {
            context_.Expected("a text", value["name"]);
        }
    }
    // The kind of transform is fixed when the object is made, so look for it first.
    TransformKind kind = TransformKind::Plain;
    if (value.contains("components") && value["components"].is_array()) {
        // A RectTransform entry decides the kind wherever it stands in the list. A missing type
        // compares as null and does not throw; ReadComponent reports it later.
        for (const Json& component : value["components"])
            if (component.is_object() && component.value("type", Json()) == "RectTransform")
                kind = TransformKind::Rect;
    }
    auto object = GameObject::CreateDetached(name, kind);

    for (auto& [key, item] : value.items()) {
        if (key == "name") continue;
        if (key == "id") {
            // No At(key) here: NoteLocalId adds the "id" step itself, and a second one would give
            // the place as id.id.
            NoteLocalId(item, *object);
        } else if (key == "active") {
            auto at = context_.At(key);
            if (item.is_boolean()) {
                object->SetActive(item.get<bool>());
            } else {
                context_.Expected("true or false", item);
            }
        } else if (key == "layer") {
            auto at = context_.At(key);
            // The range is checked on the 64-bit value before narrowing: 4294967296 cast to an int
            // would come out as 0 and pass for a layer.
            if (item.is_number_integer() && item.get<long long>() >= 0 &&
                item.get<long long>() < 32) {
                object->SetLayer(item.get<int>());
            } else {
                context_.Expected("a layer number from 0 to 31", item);
            }
        } else if (key == "components") {
            auto at = context_.At(key);
            if (!item.is_array()) {
                context_.Expected("a list of components", item);
                continue;
            }
            bool transformSeen = false;
            for (std::size_t i = 0; i < item.size(); ++i) {
                auto index = context_.At(i);
                ReadComponent(item[i], *object, transformSeen);
            }
        } else if (key == "children") {
            auto at = context_.At(key);
            if (!item.is_array()) {
                context_.Expected("a list of objects", item);
                continue;
            }
            // The root is read at depth_ 0, so children of an object at depth_ 255 would be level
            // 257 and are refused (255 + 1 >= 256). An empty list adds no level and passes.
            if (!item.empty() && depth_ + 1 >= kMaxObjectDepth) {
                context_.Problem("objects nest deeper than " + std::to_string(kMaxObjectDepth) +
                                 " levels");
                continue;
            }
            ++depth_;
            for (std::size_t i = 0; i < item.size(); ++i) {
                auto index = context_.At(i);
                if (auto child = ReadObject(item[i])) object->AdoptChild(std::move(child));
            }
            --depth_;
        } else {
            auto at = context_.At(key);
            context_.Problem("an object has no property '" + key +
                             "' (known: name, id, active, layer, components, children)");
        }
    }
    return object;
}

// Configures the transform the object already has, or makes a component through the registry and
// hands it to the object. An entry whose type cannot be used is reported and dropped whole, so its
// id and fields are not looked at.
void ObjectTreeReader::ReadComponent(const Json& value, GameObject& object, bool& transformSeen) {
    if (!value.is_object()) {
        context_.Expected("a component (an object with \"type\")", value);
        return;
    }
    if (!value.contains("type") || !value["type"].is_string()) {
        context_.Problem("a component needs a \"type\" naming its class");
        return;
    }
    const std::string typeName = value["type"].get<std::string>();
    Component* component = nullptr;
    if (IsTransformType(typeName)) {
        if (transformSeen) {
            context_.Problem("an object has one transform; '" + typeName + "' is listed again");
            return;
        }
        transformSeen = true;
        component = &object.transform();
    } else {
        const TypeInfo* type = Registry::Global().Find(typeName);
        if (!type) {
            auto at = context_.At("type");
            context_.Problem("unknown component type '" + typeName + "'");
            return;
        }
        std::unique_ptr<Component> made = type->Create();
        if (!made) {
            auto at = context_.At("type");
            context_.Problem("'" + typeName + "' cannot be created from content (it is abstract)");
            return;
        }
        component = &object.AddComponent(std::move(made));
    }
    // Noted before its fields are read, so a component with a bad field stays on Finish's list. A
    // transform gets on it only when the JSON lists one.
    readComponents_.push_back(component);

    for (auto& [key, item] : value.items()) {
        if (key == "type") continue;
        if (key == "id") {
            NoteLocalId(item, *component);
        } else if (key == "enabled") {
            auto at = context_.At(key);
            if (item.is_boolean()) {
                component->SetEnabled(item.get<bool>());
            } else {
                context_.Expected("true or false", item);
            }
        } else if (key == "fields") {
            auto at = context_.At(key);
            ReadFields(item, *component);
        } else {
            auto at = context_.At(key);
            context_.Problem("a component has no property '" + key +
                             "' (known: type, id, enabled, fields)");
        }
    }
}

// Writes only the fields the JSON names; the others keep what they hold. An unknown name is
// reported and the remaining fields are still read.
void ObjectTreeReader::ReadFields(const Json& fields, Component& component) {
    if (!fields.is_object()) {
        context_.Expected("an object of field values", fields);
        return;
    }
    const TypeInfo& type = component.Type();
    for (auto& [name, value] : fields.items()) {
        auto at = context_.At(name);
        const FieldInfo* field = type.FindField(name);
        if (!field) {
            context_.Problem("'" + type.name() + "' has no field '" + name + "' (" +
                             KnownFields(type) + ")");
            continue;
        }
        FieldCodecs::Global().Read(field->type, value, field->address(component), context_);
    }
}

// Finds what one reference points to, or returns null with the reason in `problem`. It first looks
// up an object or component by id or path, then fits that to the type wanted.
Object* ObjectTreeReader::ResolveTarget(const ReadContext::PendingReference& pending,
                                        const std::vector<GameObject*>& roots,
                                        std::string& problem) {
    const Json& spec = pending.spec;
    Object* found = nullptr;
    const TypeInfo* wanted = pending.component;
    auto byId = [&](long long id) -> Object* {
        auto it = localIds_.find(id);
        if (it == localIds_.end())
            problem = "no object or component has the local id " + std::to_string(id);
        return it == localIds_.end() ? nullptr : it->second;
    };
    // Splits at the first slash: "Root/Child/Leaf" asks a root named Root for "Child/Leaf", while
    // "Root" alone gives the root itself. Roots may share a name, so a miss in one goes on to the
    // next.
    auto byPath = [&](const std::string& path) -> Object* {
        std::string rootName = path.substr(0, path.find('/'));
        std::string rest =
            path.find('/') == std::string::npos ? "" : path.substr(path.find('/') + 1);
        for (GameObject* root : roots) {
            if (root->name() != rootName) continue;
            GameObject* object = rest.empty() ? root : root->Find(rest);
            if (object) return object;
        }
        problem = "no object at the path '" + path + "'";
        return nullptr;
    };
    if (spec.is_string()) {
        const std::string text = spec.get<std::string>();
        if (text.size() > 1 && text[0] == '#' &&
            std::all_of(text.begin() + 1, text.end(),
                        [](char c) { return c >= '0' && c <= '9'; })) {
            // Local ids are small, but a file may spell more digits than a long long holds;
            // such an id names nothing.
            long long id = 0;
            auto [end, error] = std::from_chars(text.data() + 1, text.data() + text.size(), id);
            if (error == std::errc()) {
                found = byId(id);
            } else {
                problem = "no object or component has the local id " + text.substr(1);
            }
        } else {
            found = byPath(text);
        }
    } else {
        // A spec that is not a text is taken to hold a whole number "id" or a text "path"; the id
        // wins if both are there. Its own "component" replaces the type the reference came with.
        found = spec.contains("id") ? byId(spec["id"].get<long long>())
                                    : byPath(spec["path"].get<std::string>());
        if (spec.contains("component"))
            wanted = Registry::Global().Find(spec["component"].get<std::string>());
    }
    if (!found) return nullptr;

    auto* object = dynamic_cast<GameObject*>(found);
    auto* component = dynamic_cast<Component*>(found);
    // With no type wanted the reference means an object, so an id that names a component leads to
    // the object that has it.
    if (!wanted) return object ? static_cast<Object*>(object) : &component->gameObject();
    if (component) {
        if (component->Type().IsA(*wanted)) return component;
        problem = "the component with that id is a " + component->Type().name() + ", not a " +
                  wanted->name();
        return nullptr;
    }
    for (Component* c : object->GetComponents<Component>())
        if (c->Type().IsA(*wanted)) return c;
    problem = "'" + object->name() + "' has no " + wanted->name();
    return nullptr;
}

void ObjectTreeReader::Finish(const std::vector<GameObject*>& roots) {
    for (const ReadContext::PendingReference& pending : context_.TakePendingReferences()) {
        std::string problem;
        if (Object* target = ResolveTarget(pending, roots, problem)) {
            // The reference gets the target's own id(), not the local id from the file, which only
            // localIds_ knows.
            pending.ref->Retarget(target->id());
        } else {
            // The place was stored with the reference, since the path it was read under has been
            // left by now.
            context_.ProblemAt(pending.where, problem);
        }
    }
    // A separate loop after the references are set, so that a component's hook finds them already
    // resolved. A hook that throws becomes a problem and the remaining components still get their
    // call.
    for (Component* component : readComponents_) {
        try {
            component->OnAfterDeserialize();
        } catch (const std::exception& e) {
            context_.Problem("'" + std::string(component->TypeName()) + "' on '" +
                             component->gameObject().name() + "' refused its fields: " + e.what());
        }
    }
    readComponents_.clear();
}

}  // namespace stage
