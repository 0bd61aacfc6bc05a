// stage — shrinking a bitmap by area averaging.
//
// Each output pixel is the average of the source area it covers, with fractional coverage
// at its edges. The photo loader uses it after the JPEG decoder's DCT scaling, so the factor
// left is below 2 and every output pixel averages a 1..2 pixel wide box: that keeps fine
// detail without the ringing a windowed-sinc filter puts around the hard edges of photos of
// text and sky lines, and costs a few milliseconds at 1080. Colour is averaged weighted by
// alpha, so transparent pixels do not darken the edges next to them.
// Pure function, any thread.
#pragma once

#include "engine/picture/picture.h"

namespace stage {

// A copy of `source` at exactly width × height. Only shrinks: a larger target along an axis
// is a caller error (std::invalid_argument), as is an empty size.
Picture ResizeArea(const Picture& source, int width, int height);

}  // namespace stage
