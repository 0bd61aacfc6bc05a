// stage — checks on text that should be UTF-8: paths from the command line, values for logs.
//
// Well-formed UTF-8 as the JSON writers and the text shaper expect it: no overlong forms, no
// surrogates, nothing above U+10FFFF, no truncated sequence.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace stage {

bool IsUtf8(std::string_view text);

// `text` with each byte that is not part of well-formed UTF-8 written as \xNN, so that a
// message can show a file name a terminal would garble ("photo\xFF.jpg").
std::string EscapeNonUtf8(std::string_view text);

// The largest count of bytes, at most `limit`, that ends on a character boundary of `text`
// (a cut there splits no multi-byte character).
std::size_t Utf8Boundary(std::string_view text, std::size_t limit);

// Characters (code points; a stray byte counts as one) in `text`, and the byte offset just
// after its first `count` characters (the whole size when it has fewer).
std::size_t Utf8CharacterCount(std::string_view text);
std::size_t Utf8CharacterOffset(std::string_view text, std::size_t count);

}  // namespace stage
