/*
 * Finds the orientation tag in a photo's metadata and rearranges the pixels to match it.
 * ReadExifOrientation walks the JPEG segments to the EXIF block and passes the TIFF part to
 * FromTiff, which ReadTiffOrientation calls directly. ApplyOrientation then builds the upright
 * picture by looking up, for each shown pixel, the stored pixel it comes from.
 */
#include "engine/media/exif_orientation.h"

#include <cstring>

namespace stage {
namespace {

// A bounds-checked reader over the TIFF structure inside APP1; any read past the end
// yields nullopt-like failure through `ok`.
struct TiffReader {
    std::span<const std::uint8_t> data;
    bool littleEndian = false;
    // Stays false after the first failed read, so several reads can be made in a row and checked
    // once.
    bool ok = true;

    std::uint16_t U16(std::size_t at) {
        if (at + 2 > data.size()) return ok = false, 0;
        return littleEndian ? static_cast<std::uint16_t>(data[at] | data[at + 1] << 8)
                            : static_cast<std::uint16_t>(data[at] << 8 | data[at + 1]);
    }
    std::uint32_t U32(std::size_t at) {
        if (at + 4 > data.size()) return ok = false, 0;
        // Widened to 32 bits before shifting, because a byte promoted to int could overflow when
        // shifted left by 24.
        std::uint32_t a = data[at], b = data[at + 1], c = data[at + 2], d = data[at + 3];
        return littleEndian ? (a | b << 8 | c << 16 | d << 24) : (a << 24 | b << 16 | c << 8 | d);
    }
};

ExifOrientation FromTiff(std::span<const std::uint8_t> tiff) {
    if (tiff.size() < 8) return ExifOrientation::Normal;
    TiffReader r{tiff};
    if (tiff[0] == 'I' && tiff[1] == 'I') {
        r.littleEndian = true;
    } else if (!(tiff[0] == 'M' && tiff[1] == 'M')) {
        return ExifOrientation::Normal;
    }
    // 42 is TIFF's fixed check number; reading it in the chosen byte order also confirms that
    // order.
    if (r.U16(2) != 42) return ExifOrientation::Normal;
    std::uint32_t ifd = r.U32(4);
    std::uint16_t count = r.U16(ifd);
    if (!r.ok) return ExifOrientation::Normal;
    for (std::uint32_t i = 0; i < count; ++i) {
        // A directory is a two-byte entry count followed by entries of 12 bytes, so entry 2 starts
        // at ifd + 26. Within an entry the tag is at 0, the type at 2 and the value at 8.
        std::size_t entry = ifd + 2 + static_cast<std::size_t>(i) * 12;
        std::uint16_t tag = r.U16(entry);
        if (!r.ok) break;
        if (tag != 0x0112) continue;
        // SHORT, count 1: the value sits in the first two bytes of the value field.
        std::uint16_t type = r.U16(entry + 2);
        std::uint16_t value = r.U16(entry + 8);
        // The range check comes before the cast, so only the eight named orientations can leave
        // this function.
        if (!r.ok || type != 3 || value < 1 || value > 8) return ExifOrientation::Normal;
        return static_cast<ExifOrientation>(value);
    }
    return ExifOrientation::Normal;
}

}  // namespace

ExifOrientation ReadTiffOrientation(std::span<const std::uint8_t> tiff) {
    return FromTiff(tiff);
}

ExifOrientation ReadExifOrientation(std::span<const std::uint8_t> jpeg) {
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return ExifOrientation::Normal;
    std::size_t at = 2;
    // Walk the marker segments up to the start of scan; EXIF must come before it.
    while (at + 4 <= jpeg.size()) {
        if (jpeg[at] != 0xFF) return ExifOrientation::Normal;
        std::uint8_t marker = jpeg[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) break;
        std::size_t length = static_cast<std::size_t>(jpeg[at + 2]) << 8 | jpeg[at + 3];
        // The length counts its own two bytes but not the marker's two. A value below 2 is
        // therefore malformed, and at + 2 + length is where the segment ends. Checking that end
        // here also keeps the memcmp and subspan below within the data.
        if (length < 2 || at + 2 + length > jpeg.size()) break;
        // APP1 is used for other metadata as well, so a segment without the Exif signature is
        // passed over and the walk goes on.
        if (marker == 0xE1 && length >= 8 && std::memcmp(&jpeg[at + 4], "Exif\0\0", 6) == 0) {
            // The TIFF block starts after the marker (2), the length (2) and the signature (6). A
            // length of 34 leaves 26 bytes for it.
            return FromTiff(jpeg.subspan(at + 10, length - 8));
        }
        at += 2 + length;
    }
    return ExifOrientation::Normal;
}

bool SwapsAxes(ExifOrientation orientation) {
    // Relies on the enum's numbering, in which the four orientations that exchange rows and
    // columns are 5 to 8.
    return static_cast<int>(orientation) >= 5;
}

Picture ApplyOrientation(const Picture& stored, ExifOrientation orientation) {
    if (orientation == ExifOrientation::Normal) return stored;
    const int sw = stored.width, sh = stored.height;
    const bool swap = SwapsAxes(orientation);
    Picture shown(swap ? sh : sw, swap ? sw : sh);
    shown.colorSpace = stored.colorSpace;
    const auto* src = reinterpret_cast<const std::uint32_t*>(stored.pixels.data());
    auto* dst = reinterpret_cast<std::uint32_t*>(shown.pixels.data());
    // For each shown pixel, where it sits in the stored picture.
    for (int y = 0; y < shown.height; ++y) {
        // The axis-swapping cases take sx from y and sy from x, which stays in range because shown
        // has the stored sides exchanged. For a 4 by 3 picture under Rotate90, shown is 3 by 4:
        // its pixel (0, 0) comes from stored (0, 2), the bottom left, and (2, 3) from (3, 0), the
        // top right.
        for (int x = 0; x < shown.width; ++x) {
            int sx = x, sy = y;
            switch (orientation) {
                case ExifOrientation::MirrorHorizontal:
                    sx = sw - 1 - x;
                    break;
                case ExifOrientation::Rotate180:
                    sx = sw - 1 - x, sy = sh - 1 - y;
                    break;
                case ExifOrientation::MirrorVertical:
                    sy = sh - 1 - y;
                    break;
                case ExifOrientation::Transpose:
                    sx = y, sy = x;
                    break;
                case ExifOrientation::Rotate90:
                    sx = y, sy = sh - 1 - x;
                    break;
                case ExifOrientation::Transverse:
                    sx = sw - 1 - y, sy = sh - 1 - x;
                    break;
                case ExifOrientation::Rotate270:
                    sx = sw - 1 - y, sy = x;
                    break;
                default:
                    break;
            }
            dst[static_cast<std::size_t>(y) * shown.width + x] =
                src[static_cast<std::size_t>(sy) * sw + sx];
        }
    }
    return shown;
}

}  // namespace stage
