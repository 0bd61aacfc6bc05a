/*
 * Validates, escapes and cuts text by UTF-8 character. The check and the escaping walk the text
 * through one strict decoder, whose 0 means malformed. Cutting, counting and offsets only tell
 * continuation bytes from others, so they validate nothing.
 */
#include "engine/core/utf8_text.h"

#include <cstdint>
#include <cstdio>

namespace stage {
namespace {

bool IsContinuation(char c) {
    return (static_cast<std::uint8_t>(c) & 0xC0) == 0x80;
}

// The length of the well-formed sequence at the start of `text`, or 0.
std::size_t SequenceLength(std::string_view text) {
    // Unsigned, since plain char may be signed and bytes from 0x80 up would then compare as
    // negative. `text` must not be empty.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
        return 0;
    }
    // The size test comes first, so a truncated sequence is rejected before byte(1) is read.
    if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

}  // namespace

bool IsUtf8(std::string_view text) {
    while (!text.empty()) {
        const std::size_t length = SequenceLength(text);
        if (length == 0) return false;
        text.remove_prefix(length);
    }
    return true;
}

std::string EscapeNonUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        std::size_t length = SequenceLength(text);
        if (length == 0) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(text[0]));
            out += escaped;
            // Skips just the bad byte, so decoding resumes at the next one.
            length = 1;
        } else {
            out.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    return out;
}

std::size_t Utf8Boundary(std::string_view text, std::size_t limit) {
    if (limit >= text.size()) return text.size();
    // Back over continuation bytes to the start of the character the cut would split.
    std::size_t cut = limit;
    while (cut > 0 && IsContinuation(text[cut]) && limit - cut < 3) --cut;
    // With "a" before a three-byte character, limit 3 steps back to 1. If three steps reach no
    // character start, the bytes are malformed and `limit` stands.
    return IsContinuation(text[cut]) ? limit : cut;
}

std::size_t Utf8CharacterCount(std::string_view text) {
    std::size_t count = 0;
    for (char c : text)
        if (!IsContinuation(c)) ++count;
    return count;
}

std::size_t Utf8CharacterOffset(std::string_view text, std::size_t count) {
    // `count` drops only at character starts: for a two-byte character followed by "a", count 1
    // gives offset 2.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!IsContinuation(text[i]) && count-- == 0) return i;
    return text.size();
}

}  // namespace stage
