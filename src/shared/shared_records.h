// The records the host app hands the core as JSON: the user data (`ThemeData`) and the web
// catalogue entries (`WebBundle`).
//
//   ThemeData data = ReadThemeData(R"({"song": "/music/a.mp3", "particleId": 3})");
//   std::vector<WebBundle> catalogue = ReadWebCatalogue(text);  // null or [] → no entries
//
// Keys are matched to the field names exactly first, then ignoring letter case; keys that
// match nothing are ignored. A missing key leaves its field at its default: for ThemeData a
// text without a value (std::nullopt) and an integer 0; for WebBundle 0, false or an empty text.
// Text that is not JSON, or a value of the wrong kind (a text where a number belongs), throws
// std::invalid_argument naming the key and what was expected, so that the caller can log it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ThemeData {
    std::optional<std::string> song;        // the song's local file path
    std::optional<std::string> imagepath;   // the photos' local paths joined by '?'
    std::optional<std::string> canvasMode;  // "P", "S" or "L"
    int particleId = 0;                     // -1: a random built-in effect
    int transitionId = 0;                   // -1: random-transition mode; -2: one random built-in
    std::optional<std::string> BGParticle;  // stored, read by nothing
};

struct WebBundle {
    int Id = 0;
    std::string BundlePath;
    std::string Prefab_Name;  // empty: the bundle file's name without its extension
    std::string ThumbnailPath;
    bool IsNew = false;
    std::string Name;
};

ThemeData ReadThemeData(std::string_view json);
std::vector<WebBundle> ReadWebCatalogue(std::string_view json);
