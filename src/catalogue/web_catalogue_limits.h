// The bounds a web catalogue from the host is held to before it becomes buttons.
//
// A row is for browsing a few hundred effects at most, a name is a label under a 200-unit
// button, and a path longer than the system allows can name no file. What goes past these is
// dropped or cut, and the log says what and how much, so a hostile or broken catalogue costs a
// bounded amount of memory and time. Main thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "src/shared/shared_records.h"

namespace catalogue {

inline constexpr std::size_t kMaxCatalogueTextBytes = 4u << 20;
inline constexpr std::size_t kMaxWebEntries = 500;
inline constexpr std::size_t kMaxNameBytes = 120;
inline constexpr std::size_t kMaxPathBytes = 4096;

// Why a catalogue text is too large to be read at all; empty when it may be read.
std::string RefusalOfCatalogueText(const std::string& json);

// Keeps at most `room` records (the first ones), drops records whose paths are too long and
// cuts names to kMaxNameBytes (at a character boundary), telling `log` each thing it did.
void BoundWebCatalogue(std::vector<WebBundle>& records, std::size_t room,
                       const std::function<void(const std::string&)>& log);

// `text` cut to at most `bytes` bytes without splitting a UTF-8 character.
std::string CutUtf8(const std::string& text, std::size_t bytes);

}  // namespace catalogue
