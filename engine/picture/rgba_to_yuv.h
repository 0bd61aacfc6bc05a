// stage — RGBA8 to YUV 4:2:0 on the CPU: the one CPU conversion of the export path.
//
// Where the "GPU" is the CPU (llvmpipe), a shader pass that gathers texels one by one costs
// several times what an integer loop over the read-back rows does; the read-back converts
// the CPU compositor's frames in strips on its band threads and the recorder converts RGBA
// rows on its encoder thread, in vector code (Highway) built for each x86 and ARM
// vector extension and picked at run time, portable C++ elsewhere. Same planes as the GPU
// pass: the matrices of
// yuv_coefficients.h, limited range, each chroma sample the average of its 2×2 block (the
// last column or row repeated at an odd edge), to within one code value. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/picture/yuv_frame.h"

namespace stage {

// A frame of `width` × `height` with tightly packed planes, all zero.
YuvFrame BlankYuvFrame(int width, int height);

// `top` is the frame's top row; `stride` the bytes from one row to the one below it
// (negative for rows stored bottom first, as GL reads them). Fills `frame`'s planes (sized
// here, rows top first) and makes it a Planes frame of `matrix`.
void ConvertRgbaToYuv420(const std::uint8_t* top, std::ptrdiff_t stride, int width, int height,
                         YuvMatrix matrix, YuvFrame& frame);

// The same conversion a strip at a time, for threads converting strips of one frame at once:
// PrepareYuvPlanes() sizes `frame`'s planes for width × height and makes it a Planes frame of
// `matrix`; ConvertRgbaToYuv420Rows() then fills the row pairs firstPair .. lastPair - 1 (luma
// rows 2·firstPair on, chroma row firstPair on) from the rows at `top` as above. Strips that
// cover all (height + 1) / 2 pairs give exactly the planes of ConvertRgbaToYuv420().
void PrepareYuvPlanes(int width, int height, YuvMatrix matrix, YuvFrame& frame);
void ConvertRgbaToYuv420Rows(const std::uint8_t* top, std::ptrdiff_t stride, int firstPair,
                             int lastPair, YuvFrame& frame);

// Converts an RgbaRows frame in place (its rows are freed); a Planes frame is left as it is.
void ConvertToPlanes(YuvFrame& frame);

// The vector target the conversion runs on here ("AVX2", "NEON", "EMU128", ...), chosen at
// the first conversion from what the CPU supports.
const char* RgbaToYuvTargetName();

namespace detail {
// The same conversion one pixel at a time: the bytes the vector code must give (tests).
void ConvertRgbaToYuv420Reference(const std::uint8_t* top, std::ptrdiff_t stride, int width,
                                  int height, YuvMatrix matrix, YuvFrame& frame);
}  // namespace detail

}  // namespace stage
