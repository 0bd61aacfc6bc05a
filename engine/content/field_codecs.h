// stage — how content sets a field of a given C++ type: the codec table.
//
// A component's registered field (registry.h) is known by name and std::type_index. Content
// loading looks the type up here and lets its codec read the JSON value straight into the
// field. The table starts with numbers, bools, texts, vectors, colours, rectangles,
// references to objects and components of the same tree, references to assets and event
// bindings; every type registered through Register also gets a codec for std::vector of it.
// Other modules add their own types:
//
//   FieldCodecs::Global().RegisterEnum<CanvasMode>("CanvasMode", {{"P", CanvasMode::P}, ...});
//   FieldCodecs::Global().RegisterRecord<WebBundle>("WebBundle").Field("Id", &WebBundle::Id);
//   FieldCodecs::Global().RegisterAssetRef<Texture>("Texture");  // Ref<Texture> by content path
//
// Every class registered with STAGE_REGISTER declares its handle types, so fields of type
// Ref<C> and std::vector<Ref<C>> of such a class need no registration here: their codecs are
// made from the registry's declaration on first use. RegisterComponentRef is for the classes
// that are not registered that way (GameObject, Component).
//
// Registration happens at start-up (static initialisers or module set-up); lookups may come
// from any thread and take a short lock.
#pragma once

#include <algorithm>
#include <concepts>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/content/read_context.h"
#include "engine/core/asset.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"

namespace stage {

// The members of a record type (RegisterRecord), by name, type and place in the record.
struct RecordField {
    std::string name;
    std::type_index type;
    std::function<void*(void*)> address;
};
struct RecordFields {
    std::string name;
    std::vector<RecordField> fields;
};

struct FieldCodec {
    std::string name;  // how problems speak of the type: "number", "Vector3", "list of Color"
    std::function<void(const Json& value, void* field, ReadContext& context)> read;
    // Adds the identities of the objects and assets that the field refers to (empty for plain
    // values); the asset database uses it to find the assets live objects still need.
    std::function<void(const void* field, std::vector<ObjectId>& out)> collect;
    // Whether two fields of the type hold the same value (handles: the same target); empty
    // for a type that cannot be compared.
    std::function<bool(const void* a, const void* b)> same;
    // For a record type, its members; for a list, the codec of its items (null otherwise).
    std::shared_ptr<const RecordFields> record;
    std::type_index item = std::type_index(typeid(void));
};

template <class R>
class RecordBuilder;

class FieldCodecs {
  public:
    static FieldCodecs& Global();

    // The codec for `type`, or nullptr when content cannot set such a field.
    const FieldCodec* Find(std::type_index type);
    // Reads `value` into the field at `field` of type `type`; an unknown type is a problem.
    void Read(std::type_index type, const Json& value, void* field, ReadContext& context);
    // The references held by a field (nothing for a type without codec).
    void Collect(std::type_index type, const void* field, std::vector<ObjectId>& out);

    template <class T>
    using ReadFunction = std::function<void(const Json&, T&, ReadContext&)>;
    template <class T>
    using CollectFunction = std::function<void(const T&, std::vector<ObjectId>&)>;
    template <class T>
    using SameFunction = std::function<bool(const T&, const T&)>;

    // Registers T and std::vector<T>. A later registration of the same type replaces it.
    // Values compare with T's operator== unless `same` says otherwise.
    template <class T>
    void Register(std::string name, ReadFunction<T> read, CollectFunction<T> collect = {},
                  SameFunction<T> same = {}) {
        if constexpr (std::equality_comparable<T>) {
            if (!same) same = [](const T& a, const T& b) { return a == b; };
        }
        FieldCodec single;
        single.name = name;
        single.read = [read](const Json& value, void* field, ReadContext& context) {
            read(value, *static_cast<T*>(field), context);
        };
        if (collect) {
            single.collect = [collect](const void* field, std::vector<ObjectId>& out) {
                collect(*static_cast<const T*>(field), out);
            };
        }
        if (same) {
            single.same = [same](const void* a, const void* b) {
                return same(*static_cast<const T*>(a), *static_cast<const T*>(b));
            };
        }
        FieldCodec list;
        list.name = "list of " + name;
        list.item = std::type_index(typeid(T));
        if (same) {
            list.same = [same](const void* a, const void* b) {
                auto& x = *static_cast<const std::vector<T>*>(a);
                auto& y = *static_cast<const std::vector<T>*>(b);
                return std::equal(x.begin(), x.end(), y.begin(), y.end(),
                                  [&](const T& i, const T& j) { return same(i, j); });
            };
        }
        list.read = [read, name](const Json& value, void* field, ReadContext& context) {
            auto& items = *static_cast<std::vector<T>*>(field);
            if (!value.is_array()) {
                context.Expected("a list of " + name, value);
                return;
            }
            // Sized first and read in place: references noted while reading point into the
            // elements, so the vector must not move afterwards.
            items.clear();
            items.resize(value.size());
            for (std::size_t i = 0; i < value.size(); ++i) {
                auto at = context.At(i);
                if constexpr (std::is_same_v<T, bool>) {
                    bool item = false;  // std::vector<bool> hands out proxies, not references
                    read(value[i], item, context);
                    items[i] = item;
                } else {
                    read(value[i], items[i], context);
                }
            }
        };
        if (collect) {
            list.collect = [collect](const void* field, std::vector<ObjectId>& out) {
                for (auto&& item : *static_cast<const std::vector<T>*>(field)) collect(item, out);
            };
        }
        Add(std::type_index(typeid(T)), std::move(single));
        Add(std::type_index(typeid(std::vector<T>)), std::move(list));
    }

    // An enum set by the name of a value or by its number.
    template <class E>
    void RegisterEnum(std::string name, std::vector<std::pair<std::string, E>> values) {
        Register<E>(name, [name, values](const Json& value, E& field, ReadContext& context) {
            for (auto& [text, e] : values) {
                if ((value.is_string() && value.get<std::string>() == text) ||
                    (value.is_number_integer() &&
                     value.get<long long>() == static_cast<long long>(e))) {
                    field = e;
                    return;
                }
            }
            std::string names;
            for (auto& [text, e] : values)
                names += (names.empty() ? "" : ", ") + text + " (" +
                         std::to_string(static_cast<long long>(e)) + ")";
            context.Expected("a " + name + ": one of " + names, value);
        });
    }

    // Ref<T> and std::vector<Ref<T>>, where T is GameObject or a registered component class.
    // Classes registered with STAGE_REGISTER have them already.
    template <class T>
    void RegisterComponentRef() {
        const TypeInfo* component = nullptr;
        if constexpr (!std::is_same_v<T, GameObject>) component = &T::StaticType();
        AddReferenceCodecs(component, detail::ReferenceTypesOf<T>());
    }

    // Ref<T> and std::vector<Ref<T>> for an asset class T, set by content path; `typeName` is
    // how problems name the class ("'a.txt' is a TextAsset, not a Template").
    template <class T>
    void RegisterAssetRef(std::string typeName) {
        Register<Ref<T>>(
            "reference to a " + typeName,
            [typeName](const Json& value, Ref<T>& field, ReadContext& context) {
                field.Reset();
                if (value.is_null()) return;
                if (!value.is_string() || value.get<std::string>().empty()) {
                    context.Expected("the content path of a " + typeName, value);
                    return;
                }
                std::shared_ptr<Asset> asset = context.LoadAsset(value.get<std::string>());
                if (!asset) return;
                if (auto* typed = dynamic_cast<T*>(asset.get())) {
                    field = Ref<T>(typed);
                } else {
                    context.Problem("'" + value.get<std::string>() + "' is a " +
                                    std::string(asset->TypeName()) + ", not a " + typeName);
                }
            },
            CollectRef<T>);
    }

    // A plain struct set from a JSON object by member names; see RecordBuilder.
    template <class R>
    RecordBuilder<R> RegisterRecord(std::string name);

    // Internal to the codecs: reads, collects and compares a record's fields.
    using RecordField = stage::RecordField;
    using RecordFields = stage::RecordFields;
    void ReadRecord(const RecordFields& record, const Json& value, void* object,
                    ReadContext& context);
    void CollectRecord(const RecordFields& record, const void* object, std::vector<ObjectId>& out);
    bool SameRecord(const RecordFields& record, const void* a, const void* b);

  private:
    FieldCodecs();
    // Adds or replaces the codec of `type`; with `keep`, a codec already there stays (a
    // declared handle type that another thread made first).
    void Add(std::type_index type, FieldCodec codec, bool keep = false);
    void RegisterBuiltIns();
    // The codecs of the handle types a registration declared, made on their first use.
    const FieldCodec* DeclaredReference(std::type_index type);
    // Codecs for Ref<C> and std::vector<Ref<C>> of `component` (null: GameObject).
    void AddReferenceCodecs(const TypeInfo* component, const ReferenceTypes& handles,
                            bool keep = false);

    // Fills a reference to an object or component of the tree being read (by path or local
    // id); `component` null means the object itself.
    static void ReadObjectReference(const Json& value, RefBase& field, const TypeInfo* component,
                                    ReadContext& context);
    template <class T>
    static void CollectRef(const Ref<T>& ref, std::vector<ObjectId>& out) {
        if (!ref.id().IsNull()) out.push_back(ref.id());
    }

    std::mutex mutex_;
    std::unordered_map<std::type_index, std::unique_ptr<FieldCodec>> codecs_;
};

// Describes a record type member by member:
//   codecs.RegisterRecord<WebBundle>("WebBundle").Field("Id", &WebBundle::Id).Field("Name",
//   &WebBundle::Name);
// Members keep their defaults when the JSON leaves them out; an unknown key is a problem.
template <class R>
class RecordBuilder {
  public:
    explicit RecordBuilder(std::shared_ptr<FieldCodecs::RecordFields> record)
        : record_(std::move(record)) {}

    template <class V>
    RecordBuilder& Field(std::string name, V R::*member) {
        record_->fields.push_back(
            {std::move(name), std::type_index(typeid(V)),
             [member](void* object) -> void* { return &(static_cast<R*>(object)->*member); }});
        return *this;
    }

  private:
    std::shared_ptr<FieldCodecs::RecordFields> record_;
};

template <class R>
RecordBuilder<R> FieldCodecs::RegisterRecord(std::string name) {
    auto record = std::make_shared<RecordFields>();
    record->name = name;
    Register<R>(
        name,
        [this, record](const Json& value, R& object, ReadContext& context) {
            ReadRecord(*record, value, &object, context);
        },
        [this, record](const R& object, std::vector<ObjectId>& out) {
            CollectRecord(*record, &object, out);
        },
        [this, record](const R& a, const R& b) { return SameRecord(*record, &a, &b); });
    std::lock_guard lock(mutex_);
    codecs_.at(std::type_index(typeid(R)))->record = record;
    return RecordBuilder<R>(record);
}

}  // namespace stage

// No longer needed: STAGE_REGISTER(Class) declares Ref<Class> and its lists itself. Kept so
// that code written against the older form still builds; it registers the same codecs.
#define STAGE_CONTENT_REF(Class)                                        \
    [[maybe_unused]] static const bool stage_content_ref_##Class = [] { \
        ::stage::FieldCodecs::Global().RegisterComponentRef<Class>();   \
        return true;                                                    \
    }()
