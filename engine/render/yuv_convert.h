// stage — RGBA8 to YUV 4:2:0 on the CPU, for YuvReadback on a software rasteriser.
//
// Where the "GPU" is the CPU (llvmpipe), a shader pass that gathers texels one by one costs
// several times what a plain integer loop over the read-back rows does. Same planes as the
// GPU pass: BT.601 or BT.709, limited range, each chroma sample the average of its 2×2 block
// (the last column or row repeated at an odd edge), to within one code value.
#pragma once

#include <cstdint>

#include "engine/render/readback.h"

namespace stage {

// `rgba`: `width`×`height` pixels, tightly packed, rows bottom first (as GL reads them).
// Fills `frame`'s planes (sized here), rows top first.
void ConvertRgbaToYuv420(const std::uint8_t* rgba, int width, int height, YuvMatrix matrix,
                         YuvFrame& frame);

}  // namespace stage
