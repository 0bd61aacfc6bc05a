// stage — the data kinds that other modules turn into live assets: materials, animator
// controllers and sprite sheets.
//
// The content module owns the file format of these kinds (docs/content-format.md) and reads
// them into plain descriptions; the renderer and the animation module build their own assets
// from a description by registering a loader for the kind that calls the Read function here.
// Until they do, the kind loads as a description asset, so content can be checked (and
// packed) without them.
//
// Plain values; reading runs on any thread.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/read_context.h"
#include "engine/core/asset.h"
#include "engine/core/color.h"
#include "engine/core/rect.h"
#include "engine/core/vector.h"

namespace stage {

class AssetLoaders;

// {"kind": "material", "shader": "UI/Default", "colors": {...}, "floats": {...},
//  "vectors": {...}, "textures": {"_MainTex": "textures/a.png"}}
struct MaterialData {
    std::string name;
    std::string shader;
    std::map<std::string, Color> colors;
    std::map<std::string, float> floats;
    std::map<std::string, Vector4> vectors;
    std::map<std::string, std::shared_ptr<Asset>> textures;  // loaded through the context
};
MaterialData ReadMaterialData(const Json& document, ReadContext& context);

// How a curve passes through its keys: straight lines between them, or smooth tangents
// (each key's slope is taken from its neighbours, flat at the ends) so motion eases through.
enum class CurveTangents { Linear, Smooth };

// One animated value: a float property of a component on an object below the animator's
// object ("" is the animator's own object).
struct AnimationCurveData {
    std::string path;
    std::string component;
    std::string property;  // "anchoredPosition.x", "color.a", "localScale.y"
    CurveTangents tangents = CurveTangents::Linear;
    std::vector<std::pair<float, float>> keys;  // (time, value), times ascending
};
struct AnimatorStateData {
    std::string name;
    float speed = 1;
    bool loop = true;
    float length = 0;  // seconds; the last key's time when left out
    std::vector<AnimationCurveData> curves;
};
// {"kind": "animator", "defaultState": "Idle", "states": [...]}
struct AnimatorControllerData {
    std::string name;
    std::string defaultState;
    std::vector<AnimatorStateData> states;
};
AnimatorControllerData ReadAnimatorControllerData(const Json& document, ReadContext& context);

// {"kind": "sprites", "texture": "textures/atlas.png", "pixelsPerUnit": 100, "sprites": [...]}
struct SpriteData {
    std::string name;
    Rect rect;                  // pixels, from the texture's lower-left corner
    Vector2 pivot{0.5f, 0.5f};  // fraction of the rect
    Vector4 border;             // left, bottom, right, top, in pixels (nine-slicing)
};
struct SpriteSheetData {
    std::string name;
    std::shared_ptr<Asset> texture;
    float pixelsPerUnit = 100;
    std::vector<SpriteData> sprites;
};
SpriteSheetData ReadSpriteSheetData(const Json& document, ReadContext& context);

// The stand-in assets made while no other module has registered these kinds.
template <class Data>
class DataAsset final : public Asset {
  public:
    DataAsset(std::string typeName, Data data)
        : Asset(data.name), typeName_(std::move(typeName)), data_(std::move(data)) {}
    std::string_view TypeName() const override { return typeName_; }
    const Data& data() const { return data_; }

  private:
    std::string typeName_;
    Data data_;
};
using MaterialDescription = DataAsset<MaterialData>;
using AnimatorControllerDescription = DataAsset<AnimatorControllerData>;
using SpriteSheetDescription = DataAsset<SpriteSheetData>;

// Registers the stand-in loaders (called by AssetLoaders itself).
void RegisterContentDataKinds(AssetLoaders& loaders);

}  // namespace stage
