// Materials, animator controllers and sprite sheets read into their descriptions, with the
// defaults a hand-written file may leave out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/content/content_data.h"
#include "engine/content/text_asset.h"
#include "tests/engine/content/content_fixture.h"

namespace stage::testing {
namespace {

class DataKindsTest : public ContentTest {};

TEST_F(DataKindsTest, MaterialNamesItsShaderAndProperties) {
    // The bytes are not a picture, so this test relies on a load that does not need to decode
    // them.
    folder.Write("textures/spark.png", "picture bytes");
    folder.Write("materials/spark.json", R"({"kind": "material", "name": "Spark",
        "shader": "Mobile/Particles/Additive", "colors": {"_TintColor": [1, 0.5, 0, 0.25]},
        "floats": {"_EffectAmount": 0.75}, "vectors": {"_Offset": {"x": 2}},
        "textures": {"_MainTex": "textures/spark.png", "_Mask": null}})");
    auto material = database.Load<MaterialDescription>("materials/spark.json");
    const MaterialData& data = material->data();
    EXPECT_EQ(material->name(), "Spark");
    EXPECT_EQ(data.shader, "Mobile/Particles/Additive");
    EXPECT_EQ(data.colors.at("_TintColor"), Color(1, 0.5f, 0, 0.25f));
    EXPECT_FLOAT_EQ(data.floats.at("_EffectAmount"), 0.75f);
    // The file gives only x, so y, z and w come out as 0.
    EXPECT_EQ(data.vectors.at("_Offset"), Vector4(2, 0, 0, 0));
    // Equal pointers show that the material holds the database's own copy of the texture, not a
    // second one.
    EXPECT_EQ(data.textures.at("_MainTex").get(), database.Load("textures/spark.png").get());
    // A null texture keeps its entry: at() would throw if the reader had dropped the name.
    EXPECT_EQ(data.textures.at("_Mask"), nullptr);
}

TEST_F(DataKindsTest, AnimatorStatesDefaultToTheFirstAndToTheirLastKey) {
    folder.Write("animators/panel.json", R"({"kind": "animator", "states": [
        {"name": "Show", "loop": false, "curves": [
          {"path": "Body", "component": "CanvasGroup", "property": "alpha", "tangents": "smooth",
           "keys": [[0, 0], [0.25, 1]]},
          {"component": "RectTransform", "property": "anchoredPosition.y", "keys": [[0, -40], [0.5, 0]]}]},
        {"name": "Pulse", "speed": 2, "length": 1, "curves": [
          {"component": "Transform", "property": "localScale.x", "keys": [[0, 1]]}]}]})");
    auto controller = database.Load<AnimatorControllerDescription>("animators/panel.json");
    const AnimatorControllerData& data = controller->data();
    // The file has no "defaultState", so the name of the first state is taken.
    EXPECT_EQ(data.defaultState, "Show");
    ASSERT_EQ(data.states.size(), 2u);
    const AnimatorStateData& show = data.states[0];
    EXPECT_FALSE(show.loop);
    EXPECT_FLOAT_EQ(show.speed, 1);
    // Without a "length", the latest key over the state's curves decides: Body ends at 0.25 and
    // the other curve at 0.5, so the state lasts 0.5.
    EXPECT_FLOAT_EQ(show.length, 0.5f);
    ASSERT_EQ(show.curves.size(), 2u);
    EXPECT_EQ(show.curves[0].path, "Body");
    EXPECT_EQ(show.curves[0].tangents, CurveTangents::Smooth);
    // A curve without a "path" gets an empty one, and without "tangents" it is linear.
    EXPECT_EQ(show.curves[1].path, "");
    EXPECT_EQ(show.curves[1].tangents, CurveTangents::Linear);
    // A key is a pair of time and value, in that order.
    EXPECT_THAT(show.curves[1].keys,
                ::testing::ElementsAre(std::pair(0.0f, -40.0f), std::pair(0.5f, 0.0f)));
    EXPECT_FLOAT_EQ(data.states[1].speed, 2);
    // The only key of Pulse is at time 0, so this 1 can come only from the file's own "length".
    EXPECT_FLOAT_EQ(data.states[1].length, 1);
}

TEST_F(DataKindsTest, SpriteSheetCutsRectsFromItsTexture) {
    folder.Write("textures/icons.png", "picture bytes");
    folder.Write("sprites/icons.json", R"({"kind": "sprites", "texture": "textures/icons.png",
        "sprites": [{"name": "play", "rect": [0, 0, 32, 32]},
                    {"name": "frame", "rect": {"x": 32, "y": 0, "width": 32, "height": 32},
                     "pivot": [0, 1], "border": [4, 4, 4, 4]}]})");
    auto sheet = database.Load<SpriteSheetDescription>("sprites/icons.json");
    const SpriteSheetData& data = sheet->data();
    // The sheet has no "name", so it is called after its file, without folder or extension.
    EXPECT_EQ(sheet->name(), "icons");
    EXPECT_FLOAT_EQ(data.pixelsPerUnit, 100);
    EXPECT_EQ(data.texture.get(), database.Load("textures/icons.png").get());
    ASSERT_EQ(data.sprites.size(), 2u);
    // The first sprite names no pivot and gets the middle of its rect, in fractions of its size.
    EXPECT_EQ(data.sprites[0].pivot, Vector2(0.5f, 0.5f));
    // This rect is written as an object and the first as a list; both forms are accepted.
    EXPECT_EQ(data.sprites[1].rect, Rect(32, 0, 32, 32));
    EXPECT_EQ(data.sprites[1].pivot, Vector2(0, 1));
    EXPECT_EQ(data.sprites[1].border, Vector4(4, 4, 4, 4));
}

}  // namespace
}  // namespace stage::testing
