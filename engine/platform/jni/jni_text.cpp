/*
 * Converts between UTF-8 and UTF-16 one code point at a time, with a char32_t as the middle form.
 * The two directions answer bad input differently: Utf8ToUtf16 throws and returns nothing, while
 * Utf16ToUtf8 substitutes a character and goes on. Neither keeps state between calls, and empty
 * input gives empty output.
 */
#include "engine/platform/jni/jni_text.h"

#include "engine/platform/java_interop.h"

namespace stage::jni {
namespace {

[[noreturn]] void Malformed(std::size_t offset) {
    throw JavaException("text is not valid UTF-8 (at byte " + std::to_string(offset) + ")");
}

// Expects a code point up to 0x10FFFF that is no surrogate, and does not check it. U+20AC takes
// the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    // Enough for any input, as no sequence yields more units than it has bytes (four bytes become
    // two units).
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        std::size_t length;
        char32_t c;
        if (lead < 0x80) {
            length = 1;
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            c = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            c = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            c = lead & 0x07;
        } else {
            Malformed(i);
        }
        // Checked before the loop so that utf8[i + k] stays inside the view.
        if (i + length > utf8.size()) Malformed(i);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) Malformed(i + k);
            c = (c << 6) | (next & 0x3F);
        }
        // The shortest form only; no surrogates; nothing past the last code point.
        static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // The table is indexed by sequence length: C0 80 decodes to 0, below the 0x80 that two
        // bytes must reach, and is refused.
        if (c < kSmallest[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) Malformed(i);
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else {
            // U+1F600 leaves 0xF600, whose upper ten bits 0x3D give D83D and lower ten bits 0x200
            // give DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
        i += length;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        // The bounds test comes before the look ahead, so a high surrogate at the very end falls
        // to the next branch as unpaired.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            // Skips the low half, which was consumed with the high one.
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

}  // namespace stage::jni
