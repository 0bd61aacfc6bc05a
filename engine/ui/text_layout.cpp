/*
 * Lays text out in target pixels and returns glyph quads in the rect's units. LayoutText decodes
 * the string, then Measure shapes each word through HarfBuzz and breaks the paragraphs into lines;
 * with best fit it repeats this for trial sizes until the search ends. The chosen lines are
 * aligned, put into visual order and matched with atlas entries. Lines hold pointers into the word
 * list of their Measured, which therefore has to outlive them. Y grows upwards throughout.
 */
#include "engine/ui/text_layout.h"

#include <hb.h>

#include <algorithm>
#include <cmath>

#include "engine/ui/font.h"
#include "engine/ui/font_library.h"

namespace stage {

namespace {

std::vector<char32_t> DecodeUtf8(const std::string& text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        // The lead byte's top bits give the sequence length; 0 marks a byte that cannot start one.
        int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size()) {
            out.push_back(0xFFFD);  // a broken byte shows as the replacement character
            ++i;
            continue;
        }
        // The shift leaves just the lead byte's payload bits. For E2 82 AC the mask is 0x0F,
        // giving 2, and the two following bytes extend it to 0x20AC.
        char32_t cp = length == 1 ? c : c & (0x7F >> length);
        bool ok = true;
        for (int k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (next & 0x3F);
        }
        out.push_back(ok ? cp : 0xFFFD);
        // After a broken sequence only one byte is skipped, so a good character right behind it is
        // not swallowed.
        i += ok ? length : 1;
    }
    return out;
}

hb_script_t ScriptOf(char32_t cp) {
    return hb_unicode_script(hb_unicode_funcs_get_default(), cp);
}

// 1 right-to-left, 0 left-to-right, -1 neither (spaces, digits, punctuation, emoji).
int StrongDirection(char32_t cp) {
    // Characters shared between scripts must not decide a direction, or a leading digit or bracket
    // would turn the whole word.
    hb_script_t script = ScriptOf(cp);
    if (script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN)
        return -1;
    return hb_script_get_horizontal_direction(script) == HB_DIRECTION_RTL ? 1 : 0;
}

// Characters that belong with the one before them, whatever font has them.
bool Joins(char32_t cp) {
    if (cp == 0x200D || cp == 0xFE0E || cp == 0xFE0F || cp == 0x20E3) return true;
    if (cp >= 0x1F3FB && cp <= 0x1F3FF) return true;
    if (cp >= 0xE0020 && cp <= 0xE007F) return true;
    return hb_unicode_general_category(hb_unicode_funcs_get_default(), cp) ==
           HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK;
}

bool LooksLikeEmoji(char32_t cp, char32_t next) {
    return cp >= 0x1F000 || next == 0xFE0F;
}

struct ShapedGlyph {
    FontFace* face;
    unsigned id;
    float advance, xOffset, yOffset;  // pixels
};

// A word is the unit of shaping, wrapping and reordering. Its direction stays -1 when no character
// has a strong one, and it then follows its line.
struct Word {
    std::vector<ShapedGlyph> glyphs;  // visual order
    float width = 0;
    int direction = -1;
    int spacesAfter = 0;
};

struct Line {
    std::vector<const Word*> words;
    float width = 0;
    int direction = 0;  // the paragraph's
};

// Shapes words at one pixel size, reusing a single HarfBuzz buffer that it owns. The library and
// the font are held by reference and must outlive it.
class Shaper {
  public:
    Shaper(FontLibrary& library, const Font& font, int pixelSize)
        : library_(library), font_(font), size_(pixelSize) {
        buffer_ = hb_buffer_create();
    }
    ~Shaper() { hb_buffer_destroy(buffer_); }

    Word ShapeWord(const std::vector<char32_t>& cps, std::size_t begin, std::size_t end) {
        Word word;
        // The first strongly directed character settles the direction of the whole word.
        for (std::size_t i = begin; i < end && word.direction < 0; ++i)
            word.direction = StrongDirection(cps[i]);
        // Runs of one face each, in logical order.
        std::vector<std::pair<FontFace*, std::vector<char32_t>>> runs;
        for (std::size_t i = begin; i < end; ++i) {
            char32_t cp = cps[i];
            // A joining character stays in the run of its predecessor, since shaping it with
            // another face would split the cluster.
            if (!runs.empty() && Joins(cp)) {
                runs.back().second.push_back(cp);
                continue;
            }
            char32_t next = i + 1 < end ? cps[i + 1] : 0;
            FontFace* face = library_.FaceFor(font_, cp, LooksLikeEmoji(cp, next));
            // A character for which no face is found is left out and takes no width.
            if (!face) continue;
            if (runs.empty() || runs.back().first != face) runs.push_back({face, {}});
            runs.back().second.push_back(cp);
        }
        bool rtl = word.direction == 1;
        // HarfBuzz returns the glyphs of a right-to-left run in visual order, but the runs
        // themselves are still in logical order and need turning.
        if (rtl) std::reverse(runs.begin(), runs.end());
        for (auto& [face, text] : runs) Shape(*face, text, rtl, word);
        return word;
    }

    float SpaceAdvance() {
        FontFace* face = library_.PrimaryFace(font_);
        // Without a primary face a space is a quarter of the pixel size.
        if (!face) return size_ * 0.25f;
        Word w;
        Shape(*face, {U' '}, false, w);
        return w.width;
    }

  private:
    void Shape(FontFace& face, const std::vector<char32_t>& text, bool rtl, Word& word) {
        // The face is shared between sizes, so its size is set before each shaping. The returned
        // scale converts the face's measures to the wanted size.
        float scale = face.SetPixelSize(size_);
        hb_buffer_clear_contents(buffer_);
        hb_buffer_add_utf32(buffer_, reinterpret_cast<const uint32_t*>(text.data()),
                            static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
        hb_buffer_guess_segment_properties(buffer_);
        // Set after the guess, which supplies script and language, so that the word's direction
        // wins over the guessed one.
        hb_buffer_set_direction(buffer_, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_shape(face.hbFont(), buffer_, nullptr, 0);
        unsigned count = 0;
        hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer_, &count);
        hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer_, &count);
        for (unsigned i = 0; i < count; ++i) {
            // Positions are in 1/64 pixel: an advance of 640 is 10 pixels at scale 1 and 5 at
            // scale 0.5.
            ShapedGlyph g{&face, info[i].codepoint, pos[i].x_advance / 64.0f * scale,
                          pos[i].x_offset / 64.0f * scale, pos[i].y_offset / 64.0f * scale};
            word.width += g.advance;
            word.glyphs.push_back(g);
        }
    }

    FontLibrary& library_;
    const Font& font_;
    int size_;
    hb_buffer_t* buffer_;
};

// The lines point into `words`. Moving the struct keeps those pointers good, whereas a copy's
// lines would still refer to the original's words.
struct Measured {
    std::vector<Word> words;  // all paragraphs, in order
    std::vector<Line> lines;
    float ascender = 0, descender = 0, lineHeight = 0;
    float maxLineWidth = 0, widestWord = 0;
    float blockHeight = 0;
};

// Splits at newlines and spaces, shapes each word once, then fills lines greedily up to maxWidth,
// which is in pixels. Without a primary face the vertical metrics stay 0.
Measured Measure(FontLibrary& library, const Font& font, const std::vector<char32_t>& cps,
                 int pixelSize, float maxWidth, bool wrap, float lineSpacing) {
    Measured m;
    Shaper shaper(library, font, pixelSize);
    float space = shaper.SpaceAdvance();
    if (FontFace* primary = library.PrimaryFace(font)) {
        primary->SetPixelSize(pixelSize);
        m.ascender = primary->ascender();
        m.descender = primary->descender();
        // The descender is negative below the baseline, so subtracting it adds its depth. Lines
        // are at least that tall before the spacing factor applies.
        m.lineHeight = std::max(primary->lineHeight(), m.ascender - m.descender) * lineSpacing;
    }
    // Words first (the vector must not grow once lines point into it).
    struct Paragraph {
        std::size_t first, count;
        int direction;
    };
    std::vector<Paragraph> paragraphs;
    std::size_t start = 0;
    // The <= lets a trailing newline open one more, empty paragraph: "a\n" gives two lines.
    while (start <= cps.size()) {
        std::size_t end = start;
        while (end < cps.size() && cps[end] != U'\n') ++end;
        Paragraph p{m.words.size(), 0, -1};
        std::size_t i = start;
        while (i < end) {
            std::size_t wordEnd = i;
            while (wordEnd < end && cps[wordEnd] != U' ') ++wordEnd;
            // Leading spaces become an empty word that carries them, so an indent keeps its width.
            Word word = wordEnd > i ? shaper.ShapeWord(cps, i, wordEnd) : Word{};
            std::size_t spaces = wordEnd;
            while (spaces < end && cps[spaces] == U' ') ++spaces;
            word.spacesAfter = static_cast<int>(spaces - wordEnd);
            // The first word with a strong direction sets the paragraph's; if there is none, it
            // ends up left-to-right.
            if (p.direction < 0) p.direction = word.direction;
            m.widestWord = std::max(m.widestWord, word.width);
            m.words.push_back(std::move(word));
            ++p.count;
            i = spaces;
        }
        p.direction = std::max(p.direction, 0);
        paragraphs.push_back(p);
        if (end >= cps.size()) break;
        start = end + 1;
    }
    for (const Paragraph& p : paragraphs) {
        Line line;
        line.direction = p.direction;
        float pendingSpace = 0;
        for (std::size_t k = 0; k < p.count; ++k) {
            const Word& word = m.words[p.first + k];
            // A line takes its first word however wide it is, so an overlong word sticks out
            // instead of leaving empty lines. With words of 40 and 50, a space of 5 and a limit of
            // 90, the second word wraps, as 95 is too much.
            if (wrap && !line.words.empty() &&
                line.width + pendingSpace + word.width > maxWidth + 0.01f) {
                m.lines.push_back(std::move(line));
                line = Line{};
                line.direction = p.direction;
                // The space at a break is dropped, so it neither indents the next line nor counts
                // in the width of the last.
                pendingSpace = 0;
            }
            line.width += pendingSpace + word.width;
            line.words.push_back(&word);
            pendingSpace = word.spacesAfter * space;
        }
        m.lines.push_back(std::move(line));
    }
    for (const Line& line : m.lines) m.maxLineWidth = std::max(m.maxLineWidth, line.width);
    // Full line steps lie between baselines only: with an ascent of 12, a descent of -4 and a step
    // of 20, three lines take 16 + 40 = 56.
    if (!m.lines.empty())
        m.blockHeight =
            m.ascender - m.descender + static_cast<float>(m.lines.size() - 1) * m.lineHeight;
    return m;
}

bool Fits(const Measured& m, float width, float height, bool wrap) {
    if (m.blockHeight > height + 0.01f) return false;
    // Wrapped lines can break at every space, so only a single word can be too wide.
    if (wrap) return m.widestWord <= width + 0.01f;
    return m.maxLineWidth <= width + 0.01f;
}

// The order words are shown in: by the paragraph's direction, with runs of words of the
// other direction keeping their own order.
std::vector<const Word*> VisualOrder(const Line& line) {
    std::vector<const Word*> words = line.words;
    int base = line.direction;
    auto wordDirection = [&](const Word* w) { return w->direction < 0 ? base : w->direction; };
    // On a right-to-left line, the logical words A B x y C, with x and y left-to-right, become C y
    // x B A here and C x y B A after the loop.
    if (base == 1) std::reverse(words.begin(), words.end());
    // Reverse each run whose direction differs from the base back into its own order.
    for (std::size_t i = 0; i < words.size();) {
        if (wordDirection(words[i]) == base) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < words.size() && wordDirection(words[j]) != base) ++j;
        std::reverse(words.begin() + static_cast<std::ptrdiff_t>(i),
                     words.begin() + static_cast<std::ptrdiff_t>(j));
        i = j;
    }
    return words;
}

}  // namespace

TextLayoutResult LayoutText(FontLibrary& library, const TextSettings& s, const Rect& rect) {
    TextLayoutResult result;
    // Read before glyphs are fetched: if fetching them changes the generation, the result carries
    // the old number and the caller's cache sees it as stale.
    result.atlasGeneration = library.atlas().generation();
    if (!s.font || s.text.empty() || s.pixelsPerUnit <= 0) return result;
    std::vector<char32_t> cps = DecodeUtf8(s.text);
    bool wrap = s.horizontalOverflow == HorizontalWrapMode::Wrap;
    float ppu = s.pixelsPerUnit;
    float width = rect.width * ppu, height = rect.height * ppu;

    // Glyphs are sized for the target: size 14 at 1.5 pixels per unit is shaped at 21 pixels.
    auto pixelSizeOf = [&](int size) {
        return std::max(1, static_cast<int>(std::lround(size * ppu)));
    };
    int size = std::max(1, s.fontSize);
    Measured m;
    if (s.bestFit) {
        int lo = std::max(1, std::min(s.minSize, s.maxSize)), hi = std::max(lo, s.maxSize);
        // If no size fits, the smallest is used.
        int best = lo;
        // Fitting shrinks monotonically with the size, so halve the range.
        while (lo <= hi) {
            // From 10 to 40 the first trial is 25; if it fits, the search goes on in 26 to 40,
            // otherwise in 10 to 24.
            int mid = (lo + hi) / 2;
            Measured trial =
                Measure(library, *s.font, cps, pixelSizeOf(mid), width, wrap, s.lineSpacing);
            if (Fits(trial, width, height, wrap)) {
                best = mid;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
        size = best;
    }
    int pixelSize = pixelSizeOf(size);
    // Measured again, because the last trial need not have been the size that won.
    m = Measure(library, *s.font, cps, pixelSize, width, wrap, s.lineSpacing);
    result.fontSize = size;

    std::size_t shown = m.lines.size();
    // A rect without height shows every line instead of none.
    if (s.verticalOverflow == VerticalWrapMode::Truncate && height > 0) {
        // Whole lines only: those whose descent still lies inside the rect.
        std::size_t fit = 0;
        // With a line box of 16 and a step of 20, a height of 40 takes two lines, which end at 36;
        // a third would end at 56.
        while (fit < m.lines.size() &&
               m.ascender - m.descender + static_cast<float>(fit) * m.lineHeight <= height + 0.01f)
            ++fit;
        shown = fit;
    }
    result.lineCount = static_cast<int>(shown);
    float blockHeight =
        shown ? m.ascender - m.descender + static_cast<float>(shown - 1) * m.lineHeight : 0;
    // This relies on TextAnchor listing left, centre and right for the upper, middle and lower
    // rows in turn: 5 is column 2, row 1, the middle right.
    int column = static_cast<int>(s.alignment) % 3, row = static_cast<int>(s.alignment) / 3;
    // A block of 36 in a height of 100 starts at 68 when centred, leaving 32 above and below.
    float top = row == 0   ? height
                : row == 1 ? (height + blockHeight) * 0.5f
                           : blockHeight;  // from the bottom

    float space = Shaper(library, *s.font, pixelSize).SpaceAdvance();
    float extentWidth = 0;
    for (std::size_t li = 0; li < shown; ++li) {
        const Line& line = m.lines[li];
        extentWidth = std::max(extentWidth, line.width);
        float x = column == 0 ? 0 : column == 1 ? (width - line.width) * 0.5f : width - line.width;
        float baseline = top - m.ascender - static_cast<float>(li) * m.lineHeight;
        std::vector<const Word*> words = VisualOrder(line);
        for (std::size_t wi = 0; wi < words.size(); ++wi) {
            const Word* word = words[wi];
            for (const ShapedGlyph& g : word->glyphs) {
                const GlyphEntry* entry = library.Glyph(*g.face, g.id, pixelSize);
                if (!entry) {
                    // The glyph is skipped but its advance still counts, so its neighbours keep
                    // their places; the flag makes Text::Layout lay out again.
                    result.complete = false;
                } else if (!entry->empty) {
                    float gx = x + g.xOffset + entry->left;
                    // `top` is measured up from the baseline, so taking off the height gives the
                    // quad's lower edge.
                    float gy = baseline + g.yOffset + entry->top - entry->height;
                    Rect quad(rect.x + gx / ppu, rect.y + gy / ppu, entry->width / ppu,
                              entry->height / ppu);
                    result.glyphs.push_back({quad, entry->uv, entry->color});
                }
                x += g.advance;
            }
            // The gap after a word in visual order is the one its logical neighbour carried.
            if (wi + 1 < words.size()) {
                // Spaces are stored with the word before them in the text. On a right-to-left line
                // that is normally the word shown to the right, the next one in this loop.
                const Word* gapOwner = line.direction == 1 ? words[wi + 1] : word;
                x += gapOwner->spacesAfter * space;
            }
        }
    }
    result.extent = {extentWidth / ppu, blockHeight / ppu};
    return result;
}

}  // namespace stage
