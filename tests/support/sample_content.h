// Test support: the shipped content and its built-in sample, for tests that render with them.
#pragma once

#include <string>

namespace pulsereeltest {

inline const std::string kContent = std::string(PULSEREEL_SOURCE_DIR) + "/content";
inline const std::string kPhotos = kContent + "/sample/photos/";
inline const std::string kSong = kContent + "/sample/songs/speeditup.ogg";

}  // namespace pulsereeltest
