/*
 * Turns parsed JSON documents into plain material, animator and sprite sheet descriptions. Small
 * helpers read members, maps and lists through the global FieldCodecs, and each keeps the
 * context's current path in step with the value being read, so a problem is reported where it
 * lies. Problems are recorded in the ReadContext and reading goes on, so a returned description
 * may be incomplete; whoever owns the context decides whether to use it. Textures are loaded
 * through the context too.
 */
#include "engine/content/content_data.h"

#include "engine/content/asset_loaders.h"
#include "engine/content/field_codecs.h"

namespace stage {
namespace {

// The codec is looked up by the exact type T and writes through an untyped pointer, so T must have
// a codec registered before the first read.
template <class T>
void ReadValue(const Json& value, T& out, ReadContext& context) {
    FieldCodecs::Global().Read(std::type_index(typeid(T)), value, &out, context);
}

// Reads an optional member `key` of `document` into `out`.
template <class T>
void ReadMember(const Json& document, const char* key, T& out, ReadContext& context) {
    // A missing member leaves `out` untouched, which is how the defaults in the data structs
    // survive. The test is also required because operator[] on a const Json must not be given an
    // absent key.
    if (!document.contains(key)) return;
    // The returned object has to stay named and alive: it holds the path segment for the rest of
    // the scope.
    auto at = context.At(key);
    ReadValue(document[key], out, context);
}

// Reads an optional object whose member names are free, such as a material's colors. Each value
// starts from T{}, so nothing carries over from the one before.
template <class T>
void ReadMap(const Json& document, const char* key, std::map<std::string, T>& out,
             ReadContext& context) {
    if (!document.contains(key)) return;
    auto at = context.At(key);
    if (!document[key].is_object()) {
        context.Expected("an object of named values", document[key]);
        return;
    }
    for (auto& [name, value] : document[key].items()) {
        auto item = context.At(name);
        T parsed{};
        ReadValue(value, parsed, context);
        out[name] = parsed;
    }
}

// A list member: each element read by `read`.
template <class T, class Read>
void ReadList(const Json& document, const char* key, std::vector<T>& out, ReadContext& context,
              Read read) {
    if (!document.contains(key)) return;
    auto at = context.At(key);
    if (!document[key].is_array()) {
        context.Expected("a list", document[key]);
        return;
    }
    for (std::size_t i = 0; i < document[key].size(); ++i) {
        auto item = context.At(i);
        const Json& element = document[key][i];
        if (!element.is_object()) {
            context.Expected("an object", element);
            // A bad element is skipped but the index still advances, so later problems name the
            // position in the file, not in `out`.
            continue;
        }
        out.push_back(read(element));
    }
}

// An absent name gives an empty string and is not a problem.
std::string NameOf(const Json& document, ReadContext& context) {
    std::string name;
    ReadMember(document, "name", name, context);
    return name;
}

}  // namespace

MaterialData ReadMaterialData(const Json& document, ReadContext& context) {
    MaterialData data;
    CheckKeys(document, {"kind", "name", "shader", "colors", "floats", "vectors", "textures"},
              context);
    data.name = NameOf(document, context);
    ReadMember(document, "shader", data.shader, context);
    // Covers both a missing shader and an empty one, since ReadMember leaves the string empty when
    // the key is absent.
    if (data.shader.empty()) context.Problem("a material needs a \"shader\" name");
    ReadMap(document, "colors", data.colors, context);
    ReadMap(document, "floats", data.floats, context);
    ReadMap(document, "vectors", data.vectors, context);
    if (document.contains("textures")) {
        auto at = context.At("textures");
        if (!document["textures"].is_object()) {
            context.Expected("an object of texture paths", document["textures"]);
        } else {
            for (auto& [name, value] : document["textures"].items()) {
                auto item = context.At(name);
                if (value.is_null()) {
                    // An explicit null keeps the name in the map with no texture, which differs
                    // from leaving the name out.
                    data.textures[name] = nullptr;
                } else if (value.is_string()) {
                    data.textures[name] = context.LoadAsset(value.get<std::string>());
                } else {
                    context.Expected("the content path of a texture", value);
                }
            }
        }
    }
    return data;
}

// Nested ReadList calls walk states and then curves, so a problem's path names both indexes.
// Checks that need the whole list, such as the default state, run after it.
AnimatorControllerData ReadAnimatorControllerData(const Json& document, ReadContext& context) {
    AnimatorControllerData data;
    CheckKeys(document, {"kind", "name", "defaultState", "states"}, context);
    data.name = NameOf(document, context);
    ReadMember(document, "defaultState", data.defaultState, context);
    ReadList(document, "states", data.states, context, [&](const Json& element) {
        AnimatorStateData state;
        CheckKeys(element, {"name", "speed", "loop", "length", "curves"}, context);
        ReadMember(element, "name", state.name, context);
        if (state.name.empty()) context.Problem("a state needs a \"name\"");
        ReadMember(element, "speed", state.speed, context);
        ReadMember(element, "loop", state.loop, context);
        ReadMember(element, "length", state.length, context);
        ReadList(element, "curves", state.curves, context, [&](const Json& curveJson) {
            AnimationCurveData curve;
            CheckKeys(curveJson, {"path", "component", "property", "tangents", "keys"}, context);
            ReadMember(curveJson, "path", curve.path, context);
            ReadMember(curveJson, "component", curve.component, context);
            ReadMember(curveJson, "property", curve.property, context);
            ReadMember(curveJson, "tangents", curve.tangents, context);
            // An empty `path` is accepted because it means the animator's own object.
            if (curve.component.empty() || curve.property.empty())
                context.Problem("a curve needs a \"component\" and a \"property\"");
            // Keys are read as [time, value] pairs through the Vector2 codec: x is the time, y the
            // value.
            std::vector<Vector2> keys;
            ReadMember(curveJson, "keys", keys, context);
            for (std::size_t i = 0; i < keys.size(); ++i) {
                // Equal times are allowed, which makes a step possible. For times 0, 1, 0.5 key 2
                // is reported once and the first two keys are kept.
                if (i > 0 && keys[i].x < keys[i - 1].x) {
                    auto at = context.At("keys");
                    context.Problem("key times must not decrease (key " + std::to_string(i) + ")");
                    break;
                }
                curve.keys.emplace_back(keys[i].x, keys[i].y);
            }
            if (curve.keys.empty()) context.Problem("a curve needs at least one key [time, value]");
            return curve;
        });
        // Takes the latest end over all curves: with last keys at 0.5 and 2 the length becomes 2.
        // It relies on ascending times, so back() is the latest key. A state without curves keeps
        // its length.
        if (state.length <= 0)
            for (auto& curve : state.curves)
                if (!curve.keys.empty())
                    state.length = std::max(state.length, curve.keys.back().first);
        return state;
    });
    // A named default must match a state. Without one the first state is used, and with no states
    // at all it stays empty.
    if (!data.defaultState.empty()) {
        bool known = false;
        for (auto& state : data.states) known = known || state.name == data.defaultState;
        if (!known) {
            auto at = context.At("defaultState");
            context.Problem("no state is named '" + data.defaultState + "'");
        }
    } else if (!data.states.empty()) {
        data.defaultState = data.states.front().name;
    }
    return data;
}

SpriteSheetData ReadSpriteSheetData(const Json& document, ReadContext& context) {
    SpriteSheetData data;
    CheckKeys(document, {"kind", "name", "texture", "pixelsPerUnit", "sprites"}, context);
    data.name = NameOf(document, context);
    // A missing texture and one that is not a text get the same message.
    if (document.contains("texture") && document["texture"].is_string()) {
        auto at = context.At("texture");
        data.texture = context.LoadAsset(document["texture"].get<std::string>());
    } else {
        context.Problem("a sprite sheet needs a \"texture\" (its content path)");
    }
    ReadMember(document, "pixelsPerUnit", data.pixelsPerUnit, context);
    // The default of 100 passes when the key is left out, so this catches only values given in the
    // file.
    if (data.pixelsPerUnit <= 0) context.Problem("\"pixelsPerUnit\" must be above 0");
    ReadList(document, "sprites", data.sprites, context, [&](const Json& element) {
        SpriteData sprite;
        CheckKeys(element, {"name", "rect", "pivot", "border"}, context);
        ReadMember(element, "name", sprite.name, context);
        ReadMember(element, "rect", sprite.rect, context);
        ReadMember(element, "pivot", sprite.pivot, context);
        ReadMember(element, "border", sprite.border, context);
        if (sprite.name.empty()) context.Problem("a sprite needs a \"name\"");
        if (sprite.rect.width <= 0 || sprite.rect.height <= 0)
            context.Problem("a sprite's rect needs a size above 0");
        return sprite;
    });
    return data;
}

// The tangent codec is registered alongside the loaders because reading a curve's "tangents" looks
// it up by type. Each loader dereferences request.document, so these kinds need a parsed JSON
// document.
void RegisterContentDataKinds(AssetLoaders& loaders) {
    FieldCodecs::Global().RegisterEnum<CurveTangents>(
        "tangent kind", {{"linear", CurveTangents::Linear}, {"smooth", CurveTangents::Smooth}});
    loaders.RegisterKind("material", [](const AssetLoadRequest& request) -> std::shared_ptr<Asset> {
        return std::make_shared<MaterialDescription>(
            "Material", ReadMaterialData(*request.document, request.context));
    });
    loaders.RegisterKind("animator", [](const AssetLoadRequest& request) -> std::shared_ptr<Asset> {
        return std::make_shared<AnimatorControllerDescription>(
            "AnimatorController", ReadAnimatorControllerData(*request.document, request.context));
    });
    loaders.RegisterKind("sprites", [](const AssetLoadRequest& request) -> std::shared_ptr<Asset> {
        return std::make_shared<SpriteSheetDescription>(
            "SpriteSheet", ReadSpriteSheetData(*request.document, request.context));
    });
}

}  // namespace stage
