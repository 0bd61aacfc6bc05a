// UI graphics written as content: enums by name, sprites from sheets and pictures, fonts by
// family, the problems of broken files, and sprites that stay loaded while they are shown.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/content/asset_database.h"
#include "engine/content/content_source.h"
#include "engine/content/template.h"
#include "engine/picture/png_codec.h"
#include "engine/render/sprite.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_gradient.h"
#include "tests/engine/render/render_fixture.h"

namespace stage::testing {
namespace {

// Writes a small content folder to disk, loads it through an AssetDatabase and checks the
// resulting components, sprites, fonts and error messages. The constructor lays down one texture,
// two sprite sheets and a font that the tests refer to by path. Tests then add templates of their
// own with Write or WriteCard and load them. Some also instantiate a template to check the pixels
// drawn or how long assets stay loaded.
class UiContentTest : public RenderTest {
  protected:
    // The process id and test name in the path keep tests that run side by side out of each
    // other's files. The comma expression creates the folder first and then passes its path to the
    // source.
    UiContentTest()
        : folder(std::filesystem::temp_directory_path() /
                 ("pulsereel-ui-content-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name())),
          database(std::make_shared<DirectorySource>(
              (std::filesystem::create_directories(folder), folder))) {
        // 4×2 pixels: the left half red, the right half green.
        Picture picture{4, 2, std::vector<std::uint8_t>(4 * 2 * 4)};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) {
                // Rows follow one another with 4 bytes per pixel: pixel (2, 1) starts at byte (1 *
                // 4 + 2) * 4 = 24.
                std::uint8_t* p = picture.pixels.data() + (y * 4 + x) * 4;
                p[0] = x < 2 ? 255 : 0, p[1] = x < 2 ? 0 : 255, p[2] = 0, p[3] = 255;
            }
        std::filesystem::create_directories(folder / "textures");
        WritePngFile(picture, (folder / "textures/halves.png").string());
        // Two sprites in one sheet, so a reference has to name one. The sheet written next holds a
        // single sprite and can be used without a name.
        Write("sprites/halves.json", R"({"kind": "sprites", "texture": "textures/halves.png",
            "sprites": [{"name": "red", "rect": [0, 0, 2, 2]}, {"name": "green", "rect": [2, 0, 2, 2]}]})");
        Write(
            "sprites/single.json",
            R"({"kind": "sprites", "texture": "textures/halves.png", "sprites": [{"name": "only", "rect": [2, 0, 2, 2]}]})");
        // The middle family stands for one that is not installed, to show that the chain is kept
        // without it.
        Write(
            "fonts/ui.json",
            R"({"kind": "font", "families": ["Noto Sans", "No Such Family", "Noto Color Emoji"]})");
    }
    ~UiContentTest() override { std::filesystem::remove_all(folder); }

    void Write(const std::string& relative, const std::string& text) {
        // Creates missing parent folders, so callers may pass any relative path. Writing to an
        // existing path replaces its text, which the tests that reuse one card path depend on.
        std::filesystem::create_directories((folder / relative).parent_path());
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before a load reads it.
        std::ofstream(folder / relative) << text;
    }
    // A template of one UI object under a canvas, with `components` on the object.
    void WriteCard(const std::string& path, const std::string& components) {
        // The text is pasted in after a comma, so `components` must hold at least one JSON object,
        // with commas between several and none at the end. Item's anchors run from 0 to 1 with no
        // extra size, so it fills the card. The 64×32 reference resolution equals the screen of
        // the drawing test, one unit per pixel.
        Write(path, R"({"kind": "template", "root": {"name": "Card", "components": [
            {"type": "RectTransform", "fields": {"sizeDelta": [64, 32]}},
            {"type": "Canvas", "fields": {"renderMode": "ScreenOverlay", "scaleMode": "ScaleWithScreenSize",
                                          "referenceResolution": [64, 32]}}],
            "children": [{"name": "Item", "components": [
                {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
                )" + components +
                        "]}]}}");
    }
    // Gives the message of a failed load, copied out before the exception goes away. Exceptions
    // not derived from std::exception pass through to the test.
    std::string LoadError(const std::string& path) {
        try {
            database.Load(path);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }

    // Must stay declared before the database: members are initialised in this order, and the
    // database's source is built from the folder's path.
    std::filesystem::path folder;
    AssetDatabase database;
};

TEST_F(UiContentTest, FieldsOfCanvasImageTextAndGradientReadByName) {
    WriteCard("templates/card.json", R"(
        {"type": "Image", "fields": {"sprite": "sprites/halves.json#green", "type": "Filled",
            "fillMethod": "Radial360", "fillOrigin": 2, "fillAmount": 0.3, "aspectMode": "Cover", "color": "#FF8040"}},
        {"type": "UIGradient", "fields": {"direction": "Angle", "rotation": 30}})");
    Write("templates/label.json", R"({"kind": "template", "root": {"name": "Label", "components": [
        {"type": "RectTransform"},
        {"type": "Text", "fields": {"text": "Hello", "font": "fonts/ui.json", "fontSize": 30,
            "alignment": "LowerRight", "horizontalOverflow": "Overflow", "verticalOverflow": "Overflow",
            "lineSpacing": 1.5, "resizeTextForBestFit": true, "resizeTextMinSize": 12, "resizeTextMaxSize": 48}}]}})");
    auto card = database.Load<Template>("templates/card.json");
    // The fields are read on the template's own objects. Nothing is instantiated or drawn here.
    const GameObject& root = card->root();
    auto* canvas = root.GetComponent<Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->scaleMode, CanvasScaleMode::ScaleWithScreenSize);
    auto* image = root.Find("Item")->GetComponent<Image>();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->type, ImageType::Filled);
    EXPECT_EQ(image->fillMethod, FillMethod::Radial360);
    EXPECT_EQ(image->aspectMode, ImageAspectMode::Cover);
    ASSERT_TRUE(image->sprite());
    // The part after '#' picks the sprite by its name in the sheet, and the rect is the one
    // written there for "green".
    EXPECT_EQ(image->sprite()->name(), "green");
    EXPECT_EQ(image->sprite()->rect(), Rect(2, 0, 2, 2));
    EXPECT_EQ(root.Find("Item")->GetComponent<UIGradient>()->direction(), GradientDirection::Angle);

    auto label = database.Load<Template>("templates/label.json");
    auto* text = label->root().GetComponent<Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "Hello");
    EXPECT_EQ(text->alignment, TextAnchor::LowerRight);
    EXPECT_EQ(text->horizontalOverflow, HorizontalWrapMode::Overflow);
    EXPECT_EQ(text->verticalOverflow, VerticalWrapMode::Overflow);
    EXPECT_TRUE(text->resizeTextForBestFit);
    EXPECT_EQ(text->resizeTextMaxSize, 48);
    // The family that is not installed is skipped; the others stay in their order.
    ASSERT_TRUE(text->font());
    // Three families were listed and two files remain. The size is asserted first because the next
    // lines index into the list.
    ASSERT_EQ(text->font()->files().size(), 2u);
    EXPECT_EQ(text->font()->files()[0], Font::FindFamilyFile("Noto Sans"));
    EXPECT_EQ(text->font()->files()[1], Font::FindFamilyFile("Noto Color Emoji"));
}

TEST_F(UiContentTest, SpritesComeFromASheetByNameItsOnlySpriteOrAWholePicture) {
    StartScreen(64, 32);
    struct Case {
        const char* sprite;
        Rect rect;
        Rgba colour;  // what the image shows at three quarters of the width
    };
    const Case cases[] = {
        {"sprites/halves.json#red", Rect(0, 0, 2, 2), {255, 0, 0, 255}},
        {"sprites/single.json", Rect(2, 0, 2, 2), {0, 255, 0, 255}},
        {"textures/halves.png", Rect(0, 0, 4, 2), {0, 255, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sprite);
        // Each case rewrites the same template path, which is why the loop has to unload
        // everything before it goes round again.
        WriteCard("templates/card.json",
                  std::string(R"({"type": "Image", "fields": {"sprite": ")") + c.sprite + "\"}}");
        auto card = database.Load<Template>("templates/card.json");
        GameObject& shown = card->Instantiate();
        auto* image = shown.Find("Item")->GetComponent<Image>();
        ASSERT_TRUE(image->sprite());
        EXPECT_EQ(image->sprite()->rect(), c.rect);
        Picture frame = Frame();
        // x = 44 lies in the right half, which starts at 32. With the whole picture stretched from
        // 4 to 64 pixels, the centres of the texels beside the seam fall at 24 and 40, so even
        // smooth filtering would leave pure green here.
        Rgba p = PixelAt(frame, 44, 16);
        EXPECT_EQ(p.r, c.colour.r);
        EXPECT_EQ(p.g, c.colour.g);
        // The instance goes first, then the test's hold on the template, then the database's
        // assets. Without the unload, the next Load of this path could return the previous case's
        // template.
        Engine::DestroyImmediate(shown);
        card.reset();
        database.UnloadAll();
    }
}

TEST_F(UiContentTest, AShownSpriteKeepsItsSheetOrPictureLoaded) {
    for (const char* sprite : {"sprites/halves.json#red", "textures/halves.png"}) {
        SCOPED_TRACE(sprite);
        WriteCard("templates/card.json",
                  std::string(R"({"type": "Image", "fields": {"sprite": ")") + sprite + "\"}}");
        // The template is held by a temporary that ends with this statement, while the instance
        // lives on in the scene.
        GameObject* shown = &database.Load<Template>("templates/card.json")->Instantiate();
        // Nothing holds the template any more; the object on screen still shows the sprite.
        database.UnloadUnused();
        EXPECT_FALSE(database.IsLoaded("templates/card.json"));
        // The template is gone but its texture is not: the shown image's sprite keeps it in use,
        // whether it came from a sheet or straight from the picture.
        EXPECT_TRUE(database.IsLoaded("textures/halves.png"));
        auto* image = shown->Find("Item")->GetComponent<Image>();
        ASSERT_TRUE(image->sprite());
        EXPECT_EQ(image->sprite()->texture()->width(), 4);
        // This Ref does not keep the sprite alive. It is taken now so that its turning empty can
        // be seen below.
        Ref<Sprite> held = image->sprite();
        Engine::DestroyImmediate(*shown);
        // Destroying the object removes the last user, and the texture is dropped by this second
        // pass.
        database.UnloadUnused();
        EXPECT_FALSE(database.IsLoaded("textures/halves.png"));
        EXPECT_FALSE(held);  // the sprite went with what owned it
    }
}

TEST_F(UiContentTest, BrokenUiContentIsReportedWithWhatIsWrong) {
    struct Case {
        const char* file;
        const char* text;
        const char* problem;
    };
    const Case cases[] = {
        {"templates/a.json",
         R"({"type": "Image", "fields": {"sprite": "sprites/halves.json#blue"}})",
         "'sprites/halves.json' has no sprite 'blue' (it has: red, green)"},
        {"templates/b.json", R"({"type": "Image", "fields": {"sprite": "sprites/halves.json"}})",
         "holds 2 sprites: name one as \"sprites/halves.json#name\""},
        {"templates/c.json", R"({"type": "Image", "fields": {"sprite": "fonts/ui.json"}})",
         "is a Font, not a picture or a sprite sheet"},
        {"templates/d.json", R"({"type": "Text", "fields": {"alignment": "Centre"}})",
         "expected a text anchor: one of UpperLeft (0)"},
        {"templates/e.json", R"({"type": "Image", "fields": {"fillMethod": "Radial90"}})",
         "expected a fill method: one of Horizontal (0), Vertical (1), Radial360 (2)"},
        {"templates/f.json", R"({"type": "Text", "fields": {"font": "fonts/missing.json"}})",
         "fonts/missing.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        WriteCard(c.file, c.text);
        // Looks for a part of the message, so the text around it may change freely. The second
        // LoadError runs just when the check fails, and loads the file again to print the whole
        // message.
        EXPECT_NE(LoadError(c.file).find(c.problem), std::string::npos) << LoadError(c.file);
    }
    // One missing family is skipped, as in fonts/ui.json, but a font left with no file at all is
    // an error.
    Write("fonts/none.json", R"({"kind": "font", "families": ["No Such Family"]})");
    EXPECT_NE(LoadError("fonts/none.json").find("none of its families is installed"),
              std::string::npos);
    // Leaving out the list is reported differently from a list in which nothing is installed.
    Write("fonts/empty.json", R"({"kind": "font"})");
    EXPECT_NE(LoadError("fonts/empty.json").find("a font needs \"families\""), std::string::npos);
    // An 8×8 rect cannot fit the 4×2 picture, and the message gives the texture's real size.
    Write(
        "sprites/outside.json",
        R"({"kind": "sprites", "texture": "textures/halves.png", "sprites": [{"name": "big", "rect": [0, 0, 8, 8]}]})");
    EXPECT_NE(LoadError("sprites/outside.json").find("rect lies outside its 4×2 texture"),
              std::string::npos)
        << LoadError("sprites/outside.json");
}

}  // namespace
}  // namespace stage::testing
