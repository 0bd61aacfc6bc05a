/*
 * Turns JSON values into typed C++ fields through a table keyed by std::type_index, and gathers or
 * compares what such fields hold. Find looks a type up under the mutex and, on a miss, builds the
 * codecs of a handle type that the component registry declares. Records and event bindings call
 * Read again for their parts, so nested values go through the same table. Values that do not fit
 * are reported to the ReadContext. References to objects are only noted there during reading, so a
 * handle must keep its address afterwards.
 */
#include "engine/content/field_codecs.h"

#include "engine/content/event_binding.h"
#include "engine/content/json_number.h"
#include "engine/content/settings_asset.h"
#include "engine/content/template.h"
#include "engine/content/text_asset.h"
#include "engine/core/color.h"
#include "engine/core/component.h"
#include "engine/core/rect.h"
#include "engine/core/rect_transform.h"
#include "engine/core/transform.h"
#include "engine/core/vector.h"

namespace stage {
namespace {

std::string ReferenceName(const TypeInfo* component) {
    return component ? "reference to a " + component->name() : "reference to an object";
}

// Null handles add nothing. Ids are not made unique: two handles to one object add its id twice.
void CollectReference(const RefBase& ref, std::vector<ObjectId>& out) {
    if (!ref.id().IsNull()) out.push_back(ref.id());
}

// A number of type T, or the expectation as a problem.
template <class T>
bool ReadNumber(const Json& value, T& out, ReadContext& context) {
    // A non-empty result is the text of what was expected. The bool returned lets ReadArgument
    // assign only a number that was accepted.
    if (auto refused = ReadJsonNumber(value, out)) {
        context.Expected(*refused, value);
        return false;
    }
    return true;
}

bool ReadFloat(const Json& value, float& out, ReadContext& context) {
    return ReadNumber(value, out, context);
}

// Reads `count` floats either from a list of exactly `count` numbers or from an object whose
// keys are among `names` (missing ones keep their value).
void ReadFloats(const Json& value, float* out, const char* const* names, std::size_t count,
                const std::string& typeName, ReadContext& context) {
    // A list must match in length: two numbers for a Vector3 are reported and none is stored. With
    // the right length, a bad item is reported and its neighbours are still read.
    if (value.is_array()) {
        if (value.size() != count) {
            context.Expected("a " + typeName + " (a list of " + std::to_string(count) + " numbers)",
                             value);
            return;
        }
        for (std::size_t i = 0; i < count; ++i) {
            auto at = context.At(i);
            ReadFloat(value[i], out[i], context);
        }
        return;
    }
    if (value.is_object()) {
        for (auto& [key, item] : value.items()) {
            // Only the first `count` names are searched, so "z" is refused for a Vector2 even
            // though the shared name table holds it. Reaching `count` means that no name matched.
            std::size_t i = 0;
            while (i < count && key != names[i]) ++i;
            auto at = context.At(key);
            if (i == count) {
                context.Problem("a " + typeName + " has no member '" + key + "'");
                continue;
            }
            ReadFloat(item, out[i], context);
        }
        return;
    }
    context.Expected("a " + typeName + " (a list of " + std::to_string(count) + " numbers)", value);
}

// Shared by Vector2, Vector3 and Vector4, which pass counts of 2, 3 and 4; the order must match
// the order in which their codecs fill the float array.
constexpr const char* kXyzw[] = {"x", "y", "z", "w"};
constexpr const char* kRgba[] = {"r", "g", "b", "a"};
constexpr const char* kRect[] = {"x", "y", "width", "height"};

// Returns -1 for a character that is not a hex digit; the caller must test for it before using the
// value.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void ReadColor(const Json& value, Color& out, ReadContext& context) {
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        if ((text.size() == 7 || text.size() == 9) && text[0] == '#') {
            // Alpha starts at 1, so the short form "#RRGGBB" gives an opaque colour.
            float channels[4] = {0, 0, 0, 1};
            bool ok = true;
            // Each turn takes two digits. For "#FF8000" the size is 7, so i runs from 0 to 2 and
            // the channels become 255/255 = 1, 128/255 (about 0.502) and 0; with nine characters a
            // fourth turn reads alpha.
            for (std::size_t i = 0; i * 2 + 1 < text.size(); ++i) {
                int high = HexDigit(text[1 + i * 2]);
                int low = HexDigit(text[2 + i * 2]);
                // A bad digit leaves a meaningless number in the local array, but `out` is written
                // only when every digit was good.
                if (high < 0 || low < 0) ok = false;
                channels[i] = static_cast<float>(high * 16 + low) / 255.0f;
            }
            if (ok) {
                out = {channels[0], channels[1], channels[2], channels[3]};
                return;
            }
        }
        context.Expected("a colour (\"#RRGGBB\", \"#RRGGBBAA\" or a list of 3 or 4 numbers)",
                         value);
        return;
    }
    // Three numbers mean an opaque colour: alpha becomes 1 whatever the field held before.
    if (value.is_array() && value.size() == 3) {
        float rgb[3] = {out.r, out.g, out.b};
        ReadFloats(value, rgb, kRgba, 3, "colour", context);
        out = {rgb[0], rgb[1], rgb[2], 1};
        return;
    }
    // Starts from the current colour, so an object such as {"a": 0.5} changes alpha alone. Lists
    // of a length other than 3 also end up here, where ReadFloats reports all but those of 4.
    float rgba[4] = {out.r, out.g, out.b, out.a};
    ReadFloats(value, rgba, kRgba, 4, "colour", context);
    out = {rgba[0], rgba[1], rgba[2], rgba[3]};
}

// The JSON type picks which alternative the argument holds: 3 is stored as an int, 3.0 as a float.
// An operation therefore receives a different type depending on how the number is written. Null
// means that the event's own value is passed on.
void ReadArgument(const Json& value, Argument& out, ReadContext& context) {
    if (value.is_null()) {
        out = std::monostate{};
    } else if (value.is_string()) {
        out = value.get<std::string>();
    } else if (value.is_boolean()) {
        out = value.get<bool>();
    } else if (value.is_number_integer() || value.is_number_unsigned()) {
        int i = 0;
        // Assigned only on success, so a refused number leaves the earlier argument in place.
        if (ReadNumber(value, i, context)) out = i;
    } else if (value.is_number_float()) {
        float f = 0;
        if (ReadFloat(value, f, context)) out = f;
    } else {
        context.Expected("a constant argument (a text, a number or a bool)", value);
    }
}

}  // namespace

FieldCodecs& FieldCodecs::Global() {
    static FieldCodecs* codecs = new FieldCodecs();  // outlives every static that registers
    return *codecs;
}

// Runs while the static in Global is being initialised, so the built-ins register through `this`;
// calling Global from here would enter that initialisation again.
FieldCodecs::FieldCodecs() {
    RegisterBuiltIns();
}

// Replacing a codec destroys the old one, and pointers that Find gave out for it with it. That is
// why registration belongs at start-up, and why codecs made during lookups pass `keep`.
void FieldCodecs::Add(std::type_index type, FieldCodec codec, bool keep) {
    std::lock_guard lock(mutex_);
    auto& slot = codecs_[type];
    if (!slot || !keep) slot = std::make_unique<FieldCodec>(std::move(codec));
}

const FieldCodec* FieldCodecs::Find(std::type_index type) {
    {
        // The lock ends with this block because DeclaredReference takes the same mutex, which is
        // not recursive. The pointer stays usable after unlocking: codecs live on the heap, so
        // growth of the map does not move them.
        std::lock_guard lock(mutex_);
        auto found = codecs_.find(type);
        if (found != codecs_.end()) return found->second.get();
    }
    return DeclaredReference(type);
}

const FieldCodec* FieldCodecs::DeclaredReference(std::type_index type) {
    // A null type means that no registration declared this handle. GameObject handles have no
    // TypeInfo to declare them with, so RegisterBuiltIns adds them directly.
    Registry::Reference declared = Registry::Global().FindReference(type);
    if (!declared.type) return nullptr;
    // Kept if already there: another thread may hold the codec it made a moment ago.
    AddReferenceCodecs(declared.type, declared.type->references(), /*keep=*/true);
    // Looked up again instead of returning what was just built, since Add may have kept another
    // thread's codec and dropped this one.
    std::lock_guard lock(mutex_);
    return codecs_.at(type).get();
}

// Makes the codecs for a single handle and for a list of handles without knowing the C++ class.
// The lambdas see a handle as RefBase and reach list items through the functions in `handles`,
// which they copy because they outlive this call.
void FieldCodecs::AddReferenceCodecs(const TypeInfo* component, const ReferenceTypes& handles,
                                     bool keep) {
    FieldCodec single;
    single.name = ReferenceName(component);
    single.read = [component](const Json& value, void* field, ReadContext& context) {
        // The cast from void* holds only if the field's address is also that of its RefBase part.
        ReadObjectReference(value, *static_cast<RefBase*>(field), component, context);
    };
    single.collect = [](const void* field, std::vector<ObjectId>& out) {
        CollectReference(*static_cast<const RefBase*>(field), out);
    };
    single.same = [](const void* a, const void* b) {
        // Compares identities, not the objects behind them, so two null handles count as the same.
        return static_cast<const RefBase*>(a)->id() == static_cast<const RefBase*>(b)->id();
    };
    FieldCodec list;
    list.name = "list of " + single.name;
    list.item = handles.single;
    list.read = [component, handles](const Json& value, void* field, ReadContext& context) {
        if (!value.is_array()) {
            context.Expected("a list of " + ReferenceName(component), value);
            return;
        }
        // Sized first and read in place, as the reader notes where each handle lives.
        handles.resize(field, value.size());
        for (std::size_t i = 0; i < value.size(); ++i) {
            auto at = context.At(i);
            ReadObjectReference(value[i], handles.element(field, i), component, context);
        }
    };
    list.collect = [handles](const void* field, std::vector<ObjectId>& out) {
        // The element function takes a mutable pointer; nothing is written through it here.
        void* items = const_cast<void*>(field);
        for (std::size_t i = 0; i < handles.size(field); ++i)
            CollectReference(handles.element(items, i), out);
    };
    list.same = [handles](const void* a, const void* b) {
        std::size_t count = handles.size(a);
        // Compared first, so that the index below stays within both lists.
        if (count != handles.size(b)) return false;
        for (std::size_t i = 0; i < count; ++i)
            if (handles.element(const_cast<void*>(a), i).id() !=
                handles.element(const_cast<void*>(b), i).id())
                return false;
        return true;
    };
    Add(handles.single, std::move(single), keep);
    Add(handles.list, std::move(list), keep);
}

void FieldCodecs::Read(std::type_index type, const Json& value, void* field, ReadContext& context) {
    // Find has released its lock by the time the codec runs. The readers of records and event
    // bindings rely on this, as they call Read again from inside.
    const FieldCodec* codec = Find(type);
    if (!codec) {
        context.Problem(
            "content cannot set a field of this type (no codec is registered for it: see "
            "FieldCodecs::Register, RegisterRecord and RegisterAssetRef)");
        return;
    }
    codec->read(value, field, context);
}

void FieldCodecs::Collect(std::type_index type, const void* field, std::vector<ObjectId>& out) {
    const FieldCodec* codec = Find(type);
    // Plain values such as numbers have a codec but no collect function, and add nothing.
    if (codec && codec->collect) codec->collect(field, out);
}

void FieldCodecs::ReadRecord(const RecordFields& record, const Json& value, void* object,
                             ReadContext& context) {
    if (!value.is_object()) {
        context.Expected("a " + record.name + " (an object)", value);
        return;
    }
    for (auto& [key, item] : value.items()) {
        auto at = context.At(key);
        // The search does not stop at a match, so if two members share a name the later one
        // receives the value.
        const RecordField* field = nullptr;
        for (const RecordField& f : record.fields)
            if (f.name == key) field = &f;
        if (!field) {
            context.Problem(record.name + " has no member '" + key + "'");
            continue;
        }
        // Goes back through the table by the member's type, so a record may hold lists, references
        // or further records. Members that the JSON leaves out are not touched.
        Read(field->type, item, field->address(object), context);
    }
}

void FieldCodecs::CollectRecord(const RecordFields& record, const void* object,
                                std::vector<ObjectId>& out) {
    for (const RecordField& field : record.fields)
        Collect(field.type, field.address(const_cast<void*>(object)), out);
}

// One member that cannot be compared makes the answer false, even for a record compared with
// itself. A record without members is always the same.
bool FieldCodecs::SameRecord(const RecordFields& record, const void* a, const void* b) {
    for (const RecordField& field : record.fields) {
        const FieldCodec* codec = Find(field.type);
        if (!codec || !codec->same ||
            !codec->same(field.address(const_cast<void*>(a)), field.address(const_cast<void*>(b))))
            return false;
    }
    return true;
}

void FieldCodecs::ReadObjectReference(const Json& value, RefBase& field, const TypeInfo* component,
                                      ReadContext& context) {
    // Cleared before anything is checked, so null or a refused value leaves an empty reference and
    // not the previous target.
    field.Retarget({});
    if (value.is_null()) return;
    auto describe = [&] {
        return std::string("a reference to ") +
               (component ? "a " + component->name() : "an object") +
               " (a path such as \"Root/Child\", \"#<id>\", or {\"path\"|\"id\": ..., "
               "\"component\": ...})";
    };
    if (value.is_string()) {
        // An empty text is the only one refused here; other texts are noted as they are, whether
        // they hold a path or an "#<id>".
        if (value.get<std::string>().empty()) {
            context.Expected(describe(), value);
            return;
        }
        context.NoteObjectReference(field, component, value);
        return;
    }
    if (value.is_object()) {
        // Needs a text "path" or a whole-number "id". {"path": "Root/Child"} passes; {"id": "3"}
        // does not, since its id is a text.
        bool ok = (value.contains("path") && value["path"].is_string()) ||
                  (value.contains("id") && value["id"].is_number_integer());
        for (auto& [key, item] : value.items()) {
            if (key != "path" && key != "id" && key != "component") ok = false;
        }
        // Giving both is refused, even if they would mean the same object.
        if (value.contains("path") && value.contains("id")) ok = false;
        // Checked before `ok` is used, so a wrong component name gets its own problem instead of
        // the general one at the end.
        if (value.contains("component")) {
            const Json& named = value["component"];
            const TypeInfo* type =
                named.is_string() ? Registry::Global().Find(named.get<std::string>()) : nullptr;
            if (!type) {
                auto at = context.At("component");
                context.Expected("the name of a registered component type", named);
                return;
            }
            // A derived type is accepted where its base is wanted. When the field refers to an
            // object, `component` is null and any registered type may be named.
            if (component && !type->IsA(*component)) {
                context.Problem("'" + type->name() + "' is not a " + component->name());
                return;
            }
        }
        if (ok) {
            context.NoteObjectReference(field, component, value);
            return;
        }
    }
    context.Expected(describe(), value);
}

// Each Register call also adds the codec for a std::vector of the type. Readers given a value of
// the wrong kind report it and leave the field as it was.
void FieldCodecs::RegisterBuiltIns() {
    Register<bool>("bool", [](const Json& value, bool& field, ReadContext& context) {
        if (value.is_boolean()) {
            field = value.get<bool>();
        } else {
            context.Expected("true or false", value);
        }
    });
    Register<int>("whole number",
                  [](const Json& v, int& f, ReadContext& c) { ReadNumber(v, f, c); });
    Register<std::int64_t>("whole number", [](const Json& v, std::int64_t& f, ReadContext& c) {
        ReadNumber(v, f, c);
    });
    Register<std::uint32_t>("whole number", [](const Json& v, std::uint32_t& f, ReadContext& c) {
        ReadNumber(v, f, c);
    });
    Register<float>("number", [](const Json& v, float& f, ReadContext& c) { ReadNumber(v, f, c); });
    Register<double>("number",
                     [](const Json& v, double& f, ReadContext& c) { ReadNumber(v, f, c); });
    Register<std::string>("text", [](const Json& value, std::string& field, ReadContext& context) {
        if (value.is_string()) {
            field = value.get<std::string>();
        } else {
            context.Expected("a text", value);
        }
    });
    Register<Vector2>("Vector2", [](const Json& v, Vector2& f, ReadContext& c) {
        // Copied out and back so that ReadFloats can work on an array; members missing from an
        // object keep the field's own values. {"y": 2} on (1, 5) gives (1, 2).
        float xy[2] = {f.x, f.y};
        ReadFloats(v, xy, kXyzw, 2, "Vector2", c);
        f = {xy[0], xy[1]};
    });
    Register<Vector3>("Vector3", [](const Json& v, Vector3& f, ReadContext& c) {
        float xyz[3] = {f.x, f.y, f.z};
        ReadFloats(v, xyz, kXyzw, 3, "Vector3", c);
        f = {xyz[0], xyz[1], xyz[2]};
    });
    Register<Vector4>("Vector4", [](const Json& v, Vector4& f, ReadContext& c) {
        float xyzw[4] = {f.x, f.y, f.z, f.w};
        ReadFloats(v, xyzw, kXyzw, 4, "Vector4", c);
        f = {xyzw[0], xyzw[1], xyzw[2], xyzw[3]};
    });
    Register<Rect>("Rect", [](const Json& v, Rect& f, ReadContext& c) {
        float r[4] = {f.x, f.y, f.width, f.height};
        ReadFloats(v, r, kRect, 4, "Rect", c);
        f = {r[0], r[1], r[2], r[3]};
    });
    Register<Color>("colour", ReadColor);
    Register<Argument>("constant argument", ReadArgument);

    // The two handle types that no STAGE_REGISTER declares.
    RegisterComponentRef<GameObject>();
    RegisterComponentRef<Component>();
    // The class is checked with a dynamic_cast after loading, so Ref<Asset> takes whichever asset
    // the path yields, while the three below refuse other classes.
    RegisterAssetRef<Asset>("Asset");
    RegisterAssetRef<Template>("Template");
    RegisterAssetRef<TextAsset>("TextAsset");
    RegisterAssetRef<SettingsAsset>("SettingsAsset");

    // This also creates the codec for std::vector<PersistentCall>, which the event binding reader
    // below looks up each time it runs.
    RegisterRecord<PersistentCall>("event call")
        .Field("target", &PersistentCall::target)
        .Field("component", &PersistentCall::component)
        .Field("operation", &PersistentCall::operation)
        .Field("argument", &PersistentCall::argument);
    Register<EventBinding>(
        "event binding",
        [this](const Json& value, EventBinding& field, ReadContext& context) {
            // Reads into `calls` alone; listeners added in code stay as they are.
            Read(std::type_index(typeid(std::vector<PersistentCall>)), value, &field.calls,
                 context);
            for (std::size_t i = 0; i < field.calls.size() && i < value.size(); ++i) {
                auto at = context.At(i);
                // Record members are optional, so a call without "operation" is read without
                // complaint and keeps an empty text. The requirement has to be enforced here.
                if (field.calls[i].operation.empty())
                    context.Problem("an event call needs an \"operation\"");
                // Tests for the key, not for the handle's value: "target": null satisfies it, and
                // Invoke then logs a warning when the event fires.
                if (!value[i].is_object() || !value[i].contains("target"))
                    context.Problem("an event call needs a \"target\"");
            }
        },
        [](const EventBinding& field, std::vector<ObjectId>& out) {
            // The target is the only member of a call that holds an identity, so the other members
            // are not visited.
            for (auto& call : field.calls)
                if (!call.target.id().IsNull()) out.push_back(call.target.id());
        });
}

}  // namespace stage
