// stage — writing a bitmap as an 8-bit RGBA PNG file through libspng.
//
// For screenshots, the photo command and tests. Throws std::runtime_error naming the file
// and the reason when it cannot write. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/media/bitmap.h"

namespace stage {

std::vector<std::uint8_t> EncodePng(const Bitmap& bitmap);
void WritePng(const Bitmap& bitmap, const std::string& path);

}  // namespace stage
