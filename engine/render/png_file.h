// stage — PNG files for screenshots and golden images (libspng), RGBA8 rows top to bottom.
//
// Throws std::runtime_error naming the file and the reason. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/texture_data.h"

namespace stage {

std::vector<std::uint8_t> EncodePngRgba(const PixelLevel& image);
void WritePngRgba(const PixelLevel& image, const std::string& path);
PixelLevel ReadPngRgba(const std::string& path);

}  // namespace stage
