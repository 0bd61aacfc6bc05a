// stage — outside values in log lines, cut to a length a reader can take in.
//
// A name, a path or a field that came from outside the program (a host message, a user data
// file, a catalogue, a downloaded file) can be megabytes long. Whatever logs such a value
// logs LogExcerpt(value): the value itself when it is short, else its first
// kLogExcerptLength bytes, cut on a character boundary, and its whole length:
//   "song: " + LogExcerpt(name)   ->   song: aaaaaaaa...aaa... (52428800 bytes)
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace stage {

inline constexpr std::size_t kLogExcerptLength = 200;

std::string LogExcerpt(std::string_view value);

}  // namespace stage
