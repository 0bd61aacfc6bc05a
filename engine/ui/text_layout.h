// stage — laying out a text: shaping, font fallback, wrapping, alignment and best fit.
//
// Paragraphs split at '\n'; words at spaces. Each word is cut into runs by the face that
// draws it (the font's chain, then any installed font) and each run is shaped by HarfBuzz,
// right to left for scripts written so. Lines fill greedily with whole words; a line's words
// are ordered by its paragraph's direction (right-to-left paragraphs start at the right),
// keeping runs of words of the other direction in their own order. Best fit picks the
// largest size between the minimum and the maximum at which the text fits its rect.
// Main thread (it uses the FontLibrary).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/rect.h"

namespace stage {

class Font;
class FontLibrary;

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

struct TextSettings {
    std::string text;
    const Font* font = nullptr;
    int fontSize = 14;        // in rect units
    float pixelsPerUnit = 1;  // target pixels per rect unit
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    float lineSpacing = 1;
    bool bestFit = false;
    int minSize = 10;
    int maxSize = 40;

    bool operator==(const TextSettings&) const = default;
};

struct PlacedGlyph {
    Rect quad;  // in rect space
    Rect uv;
    bool color = false;
};

struct TextLayoutResult {
    std::vector<PlacedGlyph> glyphs;
    int fontSize = 0;   // the size used (the best-fit size when best fit is on)
    int lineCount = 0;  // lines shown
    Vector2 extent;     // the laid-out block's size, rect units
    std::uint64_t atlasGeneration = 0;
    bool complete = true;  // false when the atlas ran full: lay out again next frame
};

TextLayoutResult LayoutText(FontLibrary& library, const TextSettings& settings, const Rect& rect);

}  // namespace stage
