// stage — the EXIF orientation of a JPEG or PNG, and turning a bitmap upright by it.
//
// Cameras store the sensor's pixels as they came and record how to show them in the EXIF
// orientation tag (1..8, TIFF numbering). ReadExifOrientation scans the APP1 segment of a
// JPEG held in memory; a PNG keeps the same TIFF block in its eXIf chunk, which
// ReadTiffOrientation reads (see PngHeader::exif). Any damage in the metadata reads as 1 (as
// stored), never as an error, because a photo with broken metadata is still a photo. Pure
// functions, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/picture/picture.h"

namespace stage {

enum class ExifOrientation : int {
    Normal = 1,
    MirrorHorizontal = 2,
    Rotate180 = 3,
    MirrorVertical = 4,
    Transpose = 5,   // mirrored along the top-left to bottom-right diagonal
    Rotate90 = 6,    // shown turned 90 degrees clockwise
    Transverse = 7,  // mirrored along the other diagonal
    Rotate270 = 8,   // shown turned 90 degrees counter-clockwise
};

// Orientation 1 when the file has no EXIF block, no orientation tag or a damaged one.
ExifOrientation ReadExifOrientation(std::span<const std::uint8_t> jpeg);
// The same from the TIFF block itself ("II*\0" or "MM\0*" first), as a PNG's eXIf holds it.
ExifOrientation ReadTiffOrientation(std::span<const std::uint8_t> tiff);

// True for the orientations that swap width and height.
bool SwapsAxes(ExifOrientation orientation);

// The bitmap as it is meant to be seen.
Picture ApplyOrientation(const Picture& stored, ExifOrientation orientation);

}  // namespace stage
