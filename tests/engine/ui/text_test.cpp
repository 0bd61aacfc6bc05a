// UI text: layout rules (alignment, size, line spacing, wrapping, truncation, best fit) checked
// on the glyph quads, and pictures of Latin, Arabic, emoji, wrapped and best-fit text.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/ui/canvas.h"
#include "engine/ui/font.h"
#include "engine/ui/font_library.h"
#include "engine/ui/image.h"
#include "engine/ui/mask.h"
#include "engine/ui/text.h"
#include "engine/ui/text_layout.h"
#include "engine/ui/ui_mesh.h"
#include "tests/engine/render/render_fixture.h"

namespace stage::testing {
namespace {

// The fonts of the UI chain that these tests need, by family (fonts-noto-core and
// fonts-noto-color-emoji).
const std::shared_ptr<Font>& TestFont() {
    static const std::shared_ptr<Font> font =
        Font::FromFamilies({"Noto Sans", "Noto Sans Arabic", "Noto Color Emoji"}, "Test UI");
    return font;
}

// The box around every glyph of a layout.
Rect Bounds(const TextLayoutResult& layout) {
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const PlacedGlyph& g : layout.glyphs) {
        x0 = std::min(x0, g.quad.x), y0 = std::min(y0, g.quad.y);
        x1 = std::max(x1, g.quad.x + g.quad.width), y1 = std::max(y1, g.quad.y + g.quad.height);
    }
    return layout.glyphs.empty() ? Rect{} : Rect(x0, y0, x1 - x0, y1 - y0);
}

class TextLayoutTest : public RenderTest {
  protected:
    TextSettings Settings(std::string text, int size = 20) {
        TextSettings s;
        s.text = std::move(text);
        s.font = TestFont().get();
        s.fontSize = size;
        return s;
    }
    TextLayoutResult Lay(const TextSettings& s, Rect rect) {
        return LayoutText(engine.Service<FontLibrary>(), s, rect);
    }
};

TEST_F(TextLayoutTest, EachOfTheNineAnchorsPlacesTheBlockInItsCorner) {
    const Rect area(10, 20, 200, 100);
    struct Case {
        TextAnchor anchor;
        int column;  // 0 left, 1 centre, 2 right
        int row;     // 0 upper, 1 middle, 2 lower
    };
    const Case cases[] = {
        {TextAnchor::UpperLeft, 0, 0},    {TextAnchor::UpperCenter, 1, 0},
        {TextAnchor::UpperRight, 2, 0},   {TextAnchor::MiddleLeft, 0, 1},
        {TextAnchor::MiddleCenter, 1, 1}, {TextAnchor::MiddleRight, 2, 1},
        {TextAnchor::LowerLeft, 0, 2},    {TextAnchor::LowerCenter, 1, 2},
        {TextAnchor::LowerRight, 2, 2},
    };
    for (const Case& c : cases) {
        TextSettings s = Settings("Hxh");
        s.alignment = c.anchor;
        Rect b = Bounds(Lay(s, area));
        ASSERT_GT(b.width, 0);
        float leftGap = b.x - area.x, rightGap = area.x + area.width - (b.x + b.width);
        float bottomGap = b.y - area.y, topGap = area.y + area.height - (b.y + b.height);
        SCOPED_TRACE(static_cast<int>(c.anchor));
        // Side bearings and the space above capitals keep a few units between ink and edge.
        if (c.column == 0) {
            EXPECT_LT(leftGap, 4);
        } else if (c.column == 1) {
            EXPECT_NEAR(leftGap, rightGap, 3);
        } else {
            EXPECT_LT(rightGap, 4);
        }
        if (c.row == 0) {
            EXPECT_LT(topGap, 8);
        } else if (c.row == 1) {
            EXPECT_NEAR(topGap, bottomGap, 8);
        } else {
            EXPECT_LT(bottomGap, 8);  // the descender of nothing: 'h' sits on the baseline
        }
    }
}

TEST_F(TextLayoutTest, FontSizeAndScaleOnTheTargetSizeTheGlyphs) {
    const Rect area(0, 0, 400, 200);
    float small = Bounds(Lay(Settings("H", 20), area)).height;
    float large = Bounds(Lay(Settings("H", 40), area)).height;
    EXPECT_NEAR(large / small, 2.0f, 0.15f);
    // Drawn at twice the pixels per unit, the glyphs keep their size in rect units.
    TextSettings dense = Settings("H", 20);
    dense.pixelsPerUnit = 2;
    EXPECT_NEAR(Bounds(Lay(dense, area)).height, small, 1.0f);
}

TEST_F(TextLayoutTest, LineSpacingScalesTheDistanceBetweenBaselines) {
    const Rect area(0, 0, 200, 400);
    auto baselineGap = [&](float spacing) {
        TextSettings s = Settings("H\nH", 20);
        s.lineSpacing = spacing;
        TextLayoutResult layout = Lay(s, area);
        EXPECT_EQ(layout.lineCount, 2);
        EXPECT_EQ(layout.glyphs.size(), 2u);
        return layout.glyphs.at(0).quad.y - layout.glyphs.at(1).quad.y;
    };
    float single = baselineGap(1), doubled = baselineGap(2);
    EXPECT_GT(single, 20);
    EXPECT_NEAR(doubled, 2 * single, 1.0f);
}

TEST_F(TextLayoutTest, WrappingKeepsWordsWholeAndTruncationDropsLinesBelowTheRect) {
    const std::string text = "one two three four five six seven eight nine ten";
    TextSettings s = Settings(text, 20);
    TextLayoutResult unwrapped = Lay(s, Rect(0, 0, 2000, 400));
    EXPECT_EQ(unwrapped.lineCount, 1);

    TextLayoutResult wrapped = Lay(s, Rect(0, 0, 120, 400));
    EXPECT_GT(wrapped.lineCount, 3);
    EXPECT_LE(Bounds(wrapped).width, 120.5f);
    // Every glyph is still there: wrapping moves words, it does not drop them.
    EXPECT_EQ(wrapped.glyphs.size(), unwrapped.glyphs.size());

    // The same text in a rect two lines tall shows two lines, or all of them when it overflows.
    float twoLines = 2.2f * 20 * 1.4f;
    TextLayoutResult truncated = Lay(s, Rect(0, 0, 120, twoLines));
    EXPECT_EQ(truncated.lineCount, 2);
    EXPECT_LT(truncated.glyphs.size(), wrapped.glyphs.size());
    s.verticalOverflow = VerticalWrapMode::Overflow;
    EXPECT_EQ(Lay(s, Rect(0, 0, 120, twoLines)).lineCount, wrapped.lineCount);
    // Overflow horizontally: one line, past the rect's right edge.
    s.horizontalOverflow = HorizontalWrapMode::Overflow;
    TextLayoutResult wide = Lay(s, Rect(0, 0, 120, twoLines));
    EXPECT_EQ(wide.lineCount, 1);
    EXPECT_GT(Bounds(wide).width, 120);
}

TEST_F(TextLayoutTest, BestFitTakesTheLargestSizeThatFitsBetweenItsBounds) {
    struct Case {
        const char* text;
        Rect area;
        int expectAtMost;  // the size it must not exceed (the maximum when everything fits)
        bool atMinimum;    // nothing fits: the minimum is used
    };
    const Case cases[] = {
        {"Hi", Rect(0, 0, 400, 200), 40, false},
        {"A much longer caption that a user typed for this photo", Rect(0, 0, 160, 90), 40, false},
        {"Far too much text for a rect this small, however small the letters are drawn",
         Rect(0, 0, 40, 12), 8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TextSettings s = Settings(c.text, 14);
        s.bestFit = true;
        s.minSize = 8;
        s.maxSize = 40;
        TextLayoutResult layout = Lay(s, c.area);
        EXPECT_LE(layout.fontSize, c.expectAtMost);
        EXPECT_GE(layout.fontSize, 8);
        if (c.atMinimum) {
            EXPECT_EQ(layout.fontSize, 8);
            continue;
        }
        // It fits at the size chosen, and one size larger does not (unless it is the maximum).
        EXPECT_LE(layout.extent.y, c.area.height + 0.01f);
        EXPECT_LE(Bounds(layout).width, c.area.width + 0.5f);
        if (layout.fontSize < s.maxSize) {
            TextSettings larger = s;
            larger.bestFit = false;
            larger.fontSize = layout.fontSize + 1;
            larger.verticalOverflow = VerticalWrapMode::Overflow;
            EXPECT_GT(Lay(larger, c.area).extent.y, c.area.height);
        } else {
            EXPECT_EQ(layout.fontSize, 40);
        }
    }
}

TEST_F(TextLayoutTest, ScriptsTheFirstFontLacksFallBackThroughTheChain) {
    FontLibrary& library = engine.Service<FontLibrary>();
    const Font& font = *TestFont();
    FontFace* latin = library.FaceFor(font, U'A', false);
    FontFace* arabic = library.FaceFor(font, U'\u0645', false);
    FontFace* emoji = library.FaceFor(font, U'\U0001F600', true);
    ASSERT_TRUE(latin && arabic && emoji);
    EXPECT_NE(latin, arabic);
    EXPECT_TRUE(emoji->isColor());
    EXPECT_FALSE(latin->isColor());
    // Right to left: the first letter of an Arabic word is its rightmost glyph.
    TextSettings s = Settings("\u0645\u0631\u062D\u0628\u0627", 24);
    TextLayoutResult word = Lay(s, Rect(0, 0, 300, 60));
    s.text = "\u0645";
    TextLayoutResult firstLetter = Lay(s, Rect(0, 0, 300, 60));
    ASSERT_FALSE(word.glyphs.empty());
    ASSERT_EQ(firstLetter.glyphs.size(), 1u);
    float rightmost = 0;
    for (auto& g : word.glyphs) rightmost = std::max(rightmost, g.quad.x);
    EXPECT_GT(rightmost, Bounds(word).x + Bounds(word).width / 2);
}

// A beat pulse scales a title a few per cent on every frame: drawn, it keeps its layout until
// the scale moves further or the text changes.
TEST_F(TextLayoutTest, ATextIsLaidOutAgainOnlyWhenItOrItsScaleChanges) {
    StartScreen(200, 100);
    auto& label = MakeRect(MakeCanvas(), "Title", Rect(0, 0, 200, 100)).AddComponent<Text>();
    label.SetFont(TestFont());
    label.SetText("Happy birthday");
    label.resizeTextForBestFit = true;
    struct Step {
        float pixelsPerUnit;
        const char* text;
        std::uint64_t layouts;
    };
    // What a frame draws depends on that frame alone: a new scale is a new layout, made
    // exactly for it, even when it comes back to one drawn before.
    const Step steps[] = {
        {1.00f, "Happy birthday", 1}, {1.00f, "Happy birthday", 1}, {1.06f, "Happy birthday", 2},
        {1.00f, "Happy birthday", 3}, {1.00f, "Summer", 4},         {1.00f, "Summer", 4},
    };
    for (const Step& step : steps) {
        label.SetText(step.text);
        UiMesh mesh;
        label.PopulateMesh(mesh, GraphicContext{step.pixelsPerUnit});
        EXPECT_FALSE(mesh.empty());
        EXPECT_EQ(label.layoutsMade(), step.layouts) << step.pixelsPerUnit << " " << step.text;
    }
    label.Layout(1.00f);
    EXPECT_EQ(label.layoutsMade(), 4u) << "a measurement at the drawn scale takes the layout";
}

// Pictures: a dark background, a text object over most of it.
class TextGolden : public RenderTest {
  protected:
    Text& AddText(int width, int height, std::string text, int size) {
        StartScreen(width, height);
        auto& canvas = MakeCanvas();
        MakeRect(canvas, "Background",
                 Rect(0, 0, static_cast<float>(width), static_cast<float>(height)))
            .AddComponent<Image>()
            .SetColor(Color(0.1f, 0.1f, 0.15f, 1));
        auto& label =
            MakeRect(canvas, "Label", Rect(4, 4, width - 8.0f, height - 8.0f)).AddComponent<Text>();
        label.SetFont(TestFont());
        label.SetText(std::move(text));
        label.fontSize = size;
        label.alignment = TextAnchor::MiddleCenter;
        return label;
    }
    // The number of pixels whose colour is near `c`.
    static int Count(const Picture& frame, Rgba c, int tolerance = 40) {
        int n = 0;
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x) {
                Rgba p = PixelAt(frame, x, y);
                if (std::abs(p.r - c.r) <= tolerance && std::abs(p.g - c.g) <= tolerance &&
                    std::abs(p.b - c.b) <= tolerance)
                    ++n;
            }
        return n;
    }
};

// Text under a stencil mask is drawn by GL even where the CPU compositor draws the rest; GL
// then needs the glyph atlas, with the glyphs added since it last went up. The masked line
// looks as the same line drawn above it without a mask, frame after frame.
TEST_F(TextGolden, MaskedTextDrawnByGlReadsTheSameGlyphs) {
    StartScreen(128, 64);
    auto& canvas = MakeCanvas();
    MakeRect(canvas, "Background", Rect(0, 0, 128, 64))
        .AddComponent<Image>()
        .SetColor(Color(0.1f, 0.1f, 0.15f, 1));
    auto line = [&](GameObject& parent, float y) -> Text& {
        auto& label = MakeRect(parent, "Line", Rect(4, y, 120, 28)).AddComponent<Text>();
        label.SetFont(TestFont());
        label.fontSize = 20;
        label.alignment = TextAnchor::MiddleCenter;
        label.SetColor(Color(1, 0.8f, 0.2f, 1));
        return label;
    };
    Text& plain = line(canvas, 36);  // 32 pixels above the masked line
    plain.SetText("Atlas");
    Frame();  // the atlas is drawn, and on the CPU back end never goes to GL
    auto& maskObject = MakeRect(canvas, "Mask", Rect(0, 0, 128, 32));
    maskObject.AddComponent<Image>();
    maskObject.AddComponent<Mask>().showMaskGraphic = false;
    Text& masked = line(maskObject, 4);
    masked.SetText("Atlas");
    for (const char* text : {"Atlas", "Glyphs new"}) {
        SCOPED_TRACE(text);
        plain.SetText(text);
        masked.SetText(text);
        const Picture frame = Frame();
        int worst = 0, lit = 0;
        for (int y = 0; y < 28; ++y)
            for (int x = 0; x < 128; ++x) {
                const Rgba top = PixelAt(frame, x, y), bottom = PixelAt(frame, x, y + 32);
                worst = std::max({worst, std::abs(top.r - bottom.r), std::abs(top.g - bottom.g),
                                  std::abs(top.b - bottom.b)});
                if (top.r > 128) ++lit;
            }
        EXPECT_GT(lit, 40);
        EXPECT_LE(worst, 8);
    }
}

TEST_F(TextGolden, LatinInTheTextColour) {
    auto& label = AddText(128, 48, "Pulse 42", 24);
    label.SetColor(Color(1, 0.8f, 0.2f, 1));
    Picture frame = Frame();
    EXPECT_GT(Count(frame, {255, 204, 51, 255}), 60);
    EXPECT_EQ(Count(frame, {255, 255, 255, 255}, 20), 0);  // nothing stays untinted white
    ExpectGolden(frame, "text_latin", 8);
}

TEST_F(TextGolden, ArabicShapedRightToLeft) {
    AddText(160, 64, "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645",
            24);
    Picture frame = Frame();
    EXPECT_GT(Count(frame, {255, 255, 255, 255}), 60);
    ExpectGolden(frame, "text_arabic", 8);
}

TEST_F(TextGolden, EmojiKeepTheirColoursBesideTintedLetters) {
    auto& label = AddText(128, 48, "Hi \U0001F600", 28);
    label.SetColor(Color(0.2f, 0.6f, 1, 1));
    Picture frame = Frame();
    // The face is yellow whatever the text's colour; the letters are blue.
    int yellow = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            Rgba p = PixelAt(frame, x, y);
            if (p.r > 200 && p.g > 140 && p.b < 90) ++yellow;
        }
    EXPECT_GT(yellow, 100);
    EXPECT_GT(Count(frame, {51, 153, 255, 255}), 40);
    ExpectGolden(frame, "text_emoji", 10);
}

TEST_F(TextGolden, WrappedLinesWithLineSpacing) {
    auto& label = AddText(96, 96, "Wrapped over several lines of text", 14);
    label.lineSpacing = 1.2f;
    label.alignment = TextAnchor::UpperLeft;
    Picture frame = Frame();
    EXPECT_GE(label.lineCount(), 3);
    ExpectGolden(frame, "text_wrapped", 8);
}

TEST_F(TextGolden, BestFitShrinksALongCaptionIntoItsRect) {
    auto& label = AddText(128, 64, "A long caption shrunk to fit its frame", 40);
    label.resizeTextForBestFit = true;
    label.resizeTextMinSize = 6;
    label.resizeTextMaxSize = 40;
    Picture frame = Frame();
    EXPECT_LT(label.fontSizeUsed(), 40);
    EXPECT_GT(label.fontSizeUsed(), 6);
    EXPECT_LE(label.preferredExtent().y, 56.01f);
    ExpectGolden(frame, "text_best_fit", 8);
}

}  // namespace
}  // namespace stage::testing
