/*
 * Opens font files, picks a face for each character and turns glyphs into atlas images. FaceFor
 * chooses among the faces that Face opens and keeps; Glyph then sets the face's size, renders
 * through FreeType, converts to straight RGBA and stores the result in the atlas. A face holds one
 * size at a time, shared by shaping, metrics and rendering. Cached glyphs refer to places in the
 * atlas, so both are emptied together, in BeginFrame.
 */
#include "engine/ui/font_library.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "engine/core/log.h"
#include "engine/ui/font.h"

namespace stage {

FontFace::FontFace(FT_LibraryRec_* library, std::string file) : file_(std::move(file)) {
    // A constructor that throws never runs the destructor, so each failure path here must leave no
    // open face behind.
    if (FT_New_Face(library, file_.c_str(), 0, &face_) != 0) {
        face_ = nullptr;
        throw std::runtime_error("font file " + file_ + ": FreeType cannot open it");
    }
    // Only fixed-size colour faces count. A scalable face with colour glyphs is treated as a plain
    // one, and Glyph loads it without FT_LOAD_COLOR.
    color_ = FT_HAS_COLOR(face_) && !FT_IS_SCALABLE(face_);
    if (!FT_IS_SCALABLE(face_) && face_->num_fixed_sizes == 0) {
        FT_Done_Face(face_);
        face_ = nullptr;
        throw std::runtime_error("font file " + file_ + ": neither scalable nor with bitmap sizes");
    }
    // A size must be selected before the HarfBuzz font is made, since that font takes its scale
    // from the face. `currentSize_` starts at 0, below the clamped minimum, so this first call
    // cannot return early.
    SetPixelSize(32);
    hb_ = hb_ft_font_create_referenced(face_);
}

FontFace::~FontFace() {
    // The HarfBuzz font holds its own reference to the face, so each of the two calls gives up
    // one.
    if (hb_) hb_font_destroy(hb_);
    if (face_) FT_Done_Face(face_);
}

bool FontFace::Has(char32_t codepoint) const {
    return FT_Get_Char_Index(face_, codepoint) != 0;
}

float FontFace::SetPixelSize(int pixels) {
    pixels = std::clamp(pixels, 1, 1024);
    if (pixels == currentSize_) return scale_;
    currentSize_ = pixels;
    if (FT_IS_SCALABLE(face_)) {
        FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixels));
        scale_ = 1;
    } else {
        // Bitmap faces have fixed sizes: take the smallest at least as large (else the
        // largest) and scale its pixels.
        int best = 0;
        for (int i = 0; i < face_->num_fixed_sizes; ++i) {
            int size = static_cast<int>(face_->available_sizes[i].y_ppem >> 6);
            int bestSize = static_cast<int>(face_->available_sizes[best].y_ppem >> 6);
            // With sizes 20, 40 and 64 and 32 asked, 40 replaces 20 and 64 does not replace 40,
            // giving a scale of 0.8. With 100 asked, the search climbs to 64 and the scale is
            // about 1.56. `y_ppem` is in 64ths of a pixel, hence the shifts.
            bool better = (size >= pixels && (bestSize < pixels || size < bestSize)) ||
                          (bestSize < pixels && size > bestSize);
            if (better) best = i;
        }
        FT_Select_Size(face_, best);
        scale_ = static_cast<float>(pixels) /
                 static_cast<float>(face_->available_sizes[best].y_ppem >> 6);
    }
    // HarfBuzz keeps scale data taken from the face; without this call it would go on shaping at
    // the previous size.
    if (hb_) hb_ft_font_changed(hb_);
    return scale_;
}

float FontFace::ascender() const {
    // FreeType's metrics are in 64ths of a pixel of the selected size: a raw 6400 is 100 face
    // pixels, or 25 at a scale of 0.25.
    return face_->size->metrics.ascender / 64.0f * scale_;
}
float FontFace::descender() const {
    return face_->size->metrics.descender / 64.0f * scale_;
}
float FontFace::lineHeight() const {
    return face_->size->metrics.height / 64.0f * scale_;
}

FontLibrary::FontLibrary(Engine&) {
    if (FT_Init_FreeType(&library_) != 0) throw std::runtime_error("text: FreeType cannot start");
}

FontLibrary::~FontLibrary() {
    // Faces must be closed while the FreeType library still exists. Left to member destruction,
    // they would go after FT_Done_FreeType had already freed them.
    glyphs_.clear();
    faces_.clear();
    if (library_) FT_Done_FreeType(library_);
}

FontFace* FontLibrary::Face(const std::string& file) {
    if (auto found = faces_.find(file); found != faces_.end()) return found->second.get();
    if (failed_.contains(file)) return nullptr;
    try {
        auto face = std::make_unique<FontFace>(library_, file);
        FontFace* raw = face.get();
        faces_.emplace(file, std::move(face));
        return raw;
    } catch (const std::exception& e) {
        Log::Error(std::string("text: ") + e.what());
        // Remembering the failure keeps later calls from trying the file, and logging it, again.
        failed_[file] = true;
        return nullptr;
    }
}

FontFace* FontLibrary::PrimaryFace(const Font& font) {
    for (const std::string& file : font.files())
        if (FontFace* face = Face(file)) return face;
    return nullptr;
}

FontFace* FontLibrary::FaceFor(const Font& font, char32_t codepoint, bool preferColor) {
    if (preferColor)
        for (const std::string& file : font.files())
            if (FontFace* face = Face(file); face && face->isColor() && face->Has(codepoint))
                return face;
    for (const std::string& file : font.files())
        if (FontFace* face = Face(file); face && face->Has(codepoint)) return face;
    // An empty answer is stored as well, so a character that no installed font has costs one
    // fontconfig search, not one per use.
    auto found = fallbackFiles_.find(codepoint);
    if (found == fallbackFiles_.end())
        found = fallbackFiles_.emplace(codepoint, Font::FindFileWithCharacter(codepoint)).first;
    if (!found->second.empty())
        if (FontFace* face = Face(found->second); face && face->Has(codepoint)) return face;
    // Still nullptr when no file of the font can be opened.
    return PrimaryFace(font);
}

void FontLibrary::BeginFrame() {
    if (!clearRequested_) return;
    clearRequested_ = false;
    // Every pointer that Glyph has returned becomes invalid here, so none may be kept across this
    // call.
    glyphs_.clear();
    atlas_.Clear();
}

const GlyphEntry* FontLibrary::Glyph(FontFace& face, unsigned glyph, int pixelSize) {
    auto key = std::make_tuple(&face, glyph, pixelSize);
    // A hit leaves the face at whatever size it had, so callers that need metrics or shaping at
    // `pixelSize` must set it themselves.
    if (auto found = glyphs_.find(key); found != glyphs_.end()) return &found->second;

    float scale = face.SetPixelSize(pixelSize);
    FT_Int32 flags = FT_LOAD_RENDER | (face.isColor() ? FT_LOAD_COLOR : FT_LOAD_TARGET_LIGHT);
    GlyphEntry entry;
    if (FT_Load_Glyph(face.ftFace(), glyph, flags) != 0)
        return &glyphs_.emplace(key, entry).first->second;
    // The slot is the face's own and is overwritten by the next load, so everything needed from it
    // is read before this method returns.
    FT_GlyphSlot slot = face.ftFace()->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    int w = static_cast<int>(bitmap.width), h = static_cast<int>(bitmap.rows);
    // Glyphs without pixels, like those that fail to load, are cached with `empty` still true, so
    // they are not loaded again.
    if (w == 0 || h == 0) return &glyphs_.emplace(key, entry).first->second;

    // To straight RGBA, rows top first.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
        for (int x = 0; x < w; ++x) {
            std::uint8_t* o = rgba.data() + (static_cast<std::size_t>(y) * w + x) * 4;
            if (bitmap.pixel_mode == FT_PIXEL_MODE_BGRA) {
                const unsigned char* p = row + x * 4;  // premultiplied BGRA
                int a = p[3];
                // Undoes the premultiplication: a stored 64 at alpha 128 becomes 127. Alpha 0 is
                // kept from dividing by zero.
                o[0] = static_cast<std::uint8_t>(a ? std::min(255, p[2] * 255 / a) : 0);
                o[1] = static_cast<std::uint8_t>(a ? std::min(255, p[1] * 255 / a) : 0);
                o[2] = static_cast<std::uint8_t>(a ? std::min(255, p[0] * 255 / a) : 0);
                o[3] = static_cast<std::uint8_t>(a);
            } else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                // Eight pixels to a byte, leftmost in the highest bit: x = 10 is bit 5 of the
                // second byte.
                bool on = (row[x >> 3] >> (7 - (x & 7))) & 1;
                o[0] = o[1] = o[2] = 255;
                o[3] = on ? 255 : 0;
            } else {
                o[0] = o[1] = o[2] = 255;
                o[3] = row[x];
            }
        }
    }
    float left = static_cast<float>(slot->bitmap_left), top = static_cast<float>(slot->bitmap_top);
    if (scale != 1) {
        // A fixed-size colour glyph: area-average it down (or up) to the size asked.
        int sw = std::max(1, static_cast<int>(std::lround(w * scale)));
        int sh = std::max(1, static_cast<int>(std::lround(h * scale)));
        std::vector<std::uint8_t> scaled(static_cast<std::size_t>(sw) * sh * 4);
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x) {
                // Source columns covered by target column x: from 136 to 40 wide, column 1
                // averages columns 3 to 5. When enlarging, the range could be empty, so at least
                // one column is taken.
                int x0 = x * w / sw, x1 = std::max(x0 + 1, (x + 1) * w / sw);
                int y0 = y * h / sh, y1 = std::max(y0 + 1, (y + 1) * h / sh);
                double acc[4] = {0, 0, 0, 0};
                int n = 0;
                for (int j = y0; j < y1; ++j)
                    for (int i = x0; i < x1; ++i) {
                        const std::uint8_t* p =
                            rgba.data() + (static_cast<std::size_t>(j) * w + i) * 4;
                        double a = p[3];
                        // Colours are weighted by alpha so that transparent pixels do not darken
                        // the edges: an opaque red and a clear pixel average to full red at alpha
                        // 128.
                        acc[0] += p[0] * a, acc[1] += p[1] * a, acc[2] += p[2] * a, acc[3] += a;
                        ++n;
                    }
                std::uint8_t* o = scaled.data() + (static_cast<std::size_t>(y) * sw + x) * 4;
                for (int c = 0; c < 3; ++c)
                    o[c] = static_cast<std::uint8_t>(acc[3] > 0 ? acc[c] / acc[3] + 0.5 : 0);
                o[3] = static_cast<std::uint8_t>(acc[3] / n + 0.5);
            }
        rgba = std::move(scaled);
        w = sw, h = sh;
        // The offsets were in the face's own pixels and must shrink or grow with the bitmap.
        left *= scale, top *= scale;
    }
    auto uv = atlas_.Insert(w, h, rgba.data());
    if (!uv) {
        if (!clearRequested_)
            Log::Warning("text: the glyph atlas is full; it is cleared for the next frame");
        clearRequested_ = true;
        // Nothing is cached here, so the glyph is rendered afresh when next asked for. The atlas
        // is not cleared at once because glyphs already handed out this frame still point into it.
        return nullptr;
    }
    entry.uv = *uv;
    entry.left = left;
    entry.top = top;
    entry.width = static_cast<float>(w);
    entry.height = static_cast<float>(h);
    entry.color = bitmap.pixel_mode == FT_PIXEL_MODE_BGRA;
    entry.empty = false;
    return &glyphs_.emplace(key, entry).first->second;
}

}  // namespace stage
