// stage — the text machinery shared by every Text: FreeType faces, HarfBuzz fonts, the
// glyph cache and its atlas.
//
// An engine service (engine.Service<FontLibrary>()), made on first use. Faces are opened
// once per file. Glyphs are rasterised once per face, glyph and pixel size. Colour bitmap
// faces (Noto Color Emoji) are rasterised at their fixed size and scaled to the size asked.
// Main thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>

#include "engine/core/engine.h"
#include "engine/core/rect.h"
#include "engine/ui/glyph_atlas.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct hb_font_t;

namespace stage {

class Font;

// One open font file at one pixel size at a time.
class FontFace {
  public:
    FontFace(FT_LibraryRec_* library, std::string file);  // throws std::runtime_error
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const std::string& file() const { return file_; }
    bool isColor() const { return color_; }
    bool Has(char32_t codepoint) const;
    // Sets the size for shaping and rasterising; returns the factor from the face's own
    // pixels to the pixels asked (1 for scalable faces).
    float SetPixelSize(int pixels);
    hb_font_t* hbFont() const { return hb_; }
    FT_FaceRec_* ftFace() const { return face_; }
    // At the current size, in pixels of the size asked.
    float ascender() const;
    float descender() const;  // negative below the baseline
    float lineHeight() const;

  private:
    std::string file_;
    FT_FaceRec_* face_ = nullptr;
    hb_font_t* hb_ = nullptr;
    bool color_ = false;
    int currentSize_ = 0;
    float scale_ = 1;
};

struct GlyphEntry {
    Rect uv;  // in the atlas
    float left = 0,
          top = 0;  // bitmap offset from the pen position, pixels (top: above the baseline)
    float width = 0, height = 0;
    bool color = false;
    bool empty = true;  // a space: nothing to draw
};

class FontLibrary {
  public:
    explicit FontLibrary(Engine& engine);
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // The face of `file`, opened on first use; nullptr (logged once) when it cannot be read.
    FontFace* Face(const std::string& file);
    // The first face of `font` that has `codepoint` (colour faces first when `preferColor`),
    // then any installed font that has it; the primary face when nothing has it.
    FontFace* FaceFor(const Font& font, char32_t codepoint, bool preferColor);
    FontFace* PrimaryFace(const Font& font);

    // The glyph `glyph` of `face` at `pixelSize`, rasterised into the atlas on first use.
    // Null when the atlas is full (it is then cleared for the next frame).
    const GlyphEntry* Glyph(FontFace& face, unsigned glyph, int pixelSize);

    GlyphAtlas& atlas() { return atlas_; }
    // Call once a frame, before layout: applies a clear that a full atlas asked for.
    void BeginFrame();

  private:
    FT_LibraryRec_* library_ = nullptr;
    std::unordered_map<std::string, std::unique_ptr<FontFace>> faces_;
    std::unordered_map<std::string, bool> failed_;
    std::unordered_map<char32_t, std::string> fallbackFiles_;
    std::map<std::tuple<const FontFace*, unsigned, int>, GlyphEntry> glyphs_;
    GlyphAtlas atlas_;
    bool clearRequested_ = false;
};

}  // namespace stage
