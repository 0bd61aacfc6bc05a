// The examples of docs/content-format.md: every complete example in it loads, so the page and
// the loaders cannot drift apart. An example is a ```json block right after a line
// "<!-- example: PATH -->"; it is written to PATH of a scratch content folder and loaded from
// there with the engine's own components and loaders (their modules are linked whole).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/content/asset_loaders.h"
#include "engine/content/content_scene_loader.h"
#include "engine/content/settings_asset.h"
#include "engine/content/template.h"
#include "engine/render/camera.h"
#include "engine/render/png_file.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "tests/engine/content/content_fixture.h"

namespace stage::testing {
namespace {

// The settings type the page's settings example uses, registered as the page shows.
struct EffectEntry : SettingsAsset {
    int entryId = 0;
    std::string label;
    Ref<Template> prefab;
    Color accent = Color::white();
    std::vector<std::string> tags;
    bool isNew = false;
};
const bool registered = [] {
    RegisterSettingsType<EffectEntry>("EffectEntry")
        .Field("id", &EffectEntry::entryId)
        .Field("label", &EffectEntry::label)
        .Field("prefab", &EffectEntry::prefab)
        .Field("accent", &EffectEntry::accent)
        .Field("tags", &EffectEntry::tags)
        .Field("isNew", &EffectEntry::isNew);
    return true;
}();

struct Example {
    std::string path;
    std::string json;
    int line = 0;
};

// Every example of the page, in order. A ```json block without a marker, or a marker not
// followed by one, is a failure: the page would hold a file no test loads.
std::vector<Example> ReadExamples(const std::string& page) {
    std::vector<Example> examples;
    std::istringstream lines(page);
    std::string line;
    const std::regex marker(R"(^<!-- example: (\S+) -->$)");
    std::smatch match;
    std::string pending;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (std::regex_match(line, match, marker)) {
            pending = match[1];
            continue;
        }
        if (line == "```json") {
            EXPECT_FALSE(pending.empty())
                << "line " << number << ": a json block with no example marker";
            Example example{pending, "", number};
            while (std::getline(lines, line) && line != "```") {
                ++number;
                example.json += line + "\n";
            }
            ++number;
            examples.push_back(std::move(example));
        } else if (!pending.empty()) {
            ADD_FAILURE() << "line " << number << ": the marker for " << pending
                          << " is not followed by a json block";
        }
        pending.clear();
    }
    return examples;
}

// A picture of the given size, for the examples that name textures.
std::string Picture(int width, int height) {
    PixelLevel image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<std::size_t>(width * height * 4), 0xC0);
    std::vector<std::uint8_t> png = EncodePngRgba(image);
    return std::string(png.begin(), png.end());
}

class ContentFormatTest : public ContentTest {
  protected:
    void SetUp() override {
        std::ifstream in(std::string(PULSEREEL_SOURCE_DIR) + "/docs/content-format.md");
        ASSERT_TRUE(in) << "docs/content-format.md is missing";
        std::ostringstream page;
        page << in.rdbuf();
        examples = ReadExamples(page.str());
        folder.Write("textures/glow.png", Picture(16, 16));
        folder.Write("textures/icons.png", Picture(64, 32));
        for (const Example& example : examples) folder.Write(example.path, example.json);
    }

    std::vector<Example> examples;
};

TEST_F(ContentFormatTest, EveryExampleLoadsAndEveryKindHasOne) {
    const std::set<std::string> kinds = {"scene",    "template", "settings", "material",
                                         "animator", "sprites",  "font",     "renderTexture"};
    std::map<std::string, int> perKind;
    ContentSceneLoader scenes(database);
    for (const Example& example : examples) {
        SCOPED_TRACE(example.path + " (docs/content-format.md line " +
                     std::to_string(example.line) + ")");
        Json document;
        ASSERT_NO_THROW(document = ParseJson(example.json, example.path));
        const std::string kind = document.value("kind", "");
        EXPECT_TRUE(kinds.count(kind)) << "kind '" << kind << "'";
        ++perKind[kind];
        try {
            if (kind == "scene") {
                const std::string prefix = "scenes/";
                ASSERT_EQ(example.path.rfind(prefix, 0), 0u) << "scenes live in scenes/";
                std::string name = ContentStem(example.path);
                ASSERT_TRUE(scenes.HasScene(name));
                EXPECT_FALSE(scenes.Build(name).empty());
            } else {
                std::shared_ptr<Asset> asset = database.Load(example.path);
                EXPECT_EQ(asset->contentPath(), example.path);
            }
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
    for (const std::string& kind : kinds)
        EXPECT_GE(perKind[kind], 1) << "no example of kind '" << kind << "'";
}

TEST_F(ContentFormatTest, TheExamplesFitTogether) {
    // The scene's canvas is drawn by the camera of its other root.
    ContentSceneLoader scenes(database);
    std::vector<std::unique_ptr<GameObject>> roots = scenes.Build("Title");
    ASSERT_EQ(roots.size(), 2u);
    auto* canvas = roots[1]->GetComponent<Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->renderMode, CanvasRenderMode::ScreenCamera);
    EXPECT_EQ(canvas->worldCamera.Get(), roots[0]->GetComponent<Camera>());

    // The settings example names the template example, and the template's fields arrive.
    auto entry = database.Load<EffectEntry>("settings/title_card_entry.json");
    EXPECT_EQ(entry->name(), "Title card");
    EXPECT_EQ(entry->entryId, 12);
    EXPECT_THAT(entry->tags, ::testing::ElementsAre("text", "intro"));
    ASSERT_TRUE(IsAlive(entry->prefab));
    const GameObject& card = entry->prefab->root();
    EXPECT_EQ(entry->prefab->name(), "TitleCard");
    ASSERT_NE(card.Find("Caption"), nullptr);
    ASSERT_NE(card.Find("Faded"), nullptr);
    EXPECT_FALSE(card.Find("Faded")->activeSelf());
    // The button's references land on the objects and components the page says.
    const GameObject* play = card.Find("PlayButton");
    ASSERT_NE(play, nullptr);
    auto* button = play->GetComponent<Button>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->targetGraphic.Get(), play->GetComponent<Image>());
    ASSERT_TRUE(IsAlive(play->GetComponent<Image>()->sprite()));
    EXPECT_EQ(play->GetComponent<Image>()->sprite()->name(), "frame");
    ASSERT_EQ(button->onClick.calls.size(), 2u);
    EXPECT_EQ(button->onClick.calls[0].target.Get(), card.Find("Caption"));
    EXPECT_EQ(button->onClick.calls[0].operation, "SetText");
    EXPECT_EQ(std::get<std::string>(button->onClick.calls[0].argument), "Playing");
    EXPECT_EQ(button->onClick.calls[1].target.Get(), &card);
    EXPECT_FLOAT_EQ(std::get<float>(button->onClick.calls[1].argument), 0.8f);
    ASSERT_NE(card.rectTransform(), nullptr);
    EXPECT_EQ(card.rectTransform()->sizeDelta(), Vector2(900, 300));
    auto* animator = card.GetComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    ASSERT_TRUE(IsAlive(animator->controller));
    EXPECT_NE(animator->controller->FindState("Show"), nullptr);
}

}  // namespace
}  // namespace stage::testing
