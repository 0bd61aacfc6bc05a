/*
 * Takes a picture from bytes to an upright bitmap in one line of steps: read, recognise the
 * format, decode, shrink, turn. The helpers report a failure by throwing, and the public entry
 * points turn that into a photo with its reason, a plain string or a failed operation. Load, Check
 * and LoadMemory share Decode, so they apply the same pixel limit and scaling; LoadAsync and
 * LoadBatch run Load on the workers. No state is kept between calls.
 */
#include "engine/media/photo_loader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/media/area_resampler.h"
#include "engine/media/jpeg_decoder.h"
#include "engine/media/ordered_batch.h"
#include "engine/picture/picture_error.h"
#include "engine/picture/png_codec.h"

namespace stage {
namespace {

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (path.empty()) throw PictureError("no path given");
    const auto status = fs::status(path, ec);
    if (ec || !fs::exists(status)) throw PictureError("no such file");
    if (fs::is_directory(status)) throw PictureError("is a folder, not a file");
    const auto size = fs::file_size(path, ec);
    if (ec) throw PictureError("cannot read the file size: " + ec.message());
    if (size == 0) throw PictureError("the file is empty");
    if (size > PhotoLoader::kMaximumFileBytes) {
        throw PictureError("the file is " + std::to_string(size >> 20) +
                           " MB, more than the limit of " +
                           std::to_string(PhotoLoader::kMaximumFileBytes >> 20) + " MB");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) throw PictureError(std::string("cannot open the file: ") + std::strerror(errno));
    std::vector<std::uint8_t> bytes(size);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    // Catches a file that shrank after its size was taken; bytes appended since then are not read.
    if (static_cast<std::uintmax_t>(in.gcount()) != size)
        throw PictureError("cannot read the whole file");
    return bytes;
}

PhotoFormat Sniff(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return PhotoFormat::Jpeg;
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPng, 8) == 0) return PhotoFormat::Png;
    return PhotoFormat::Unknown;
}

// Opaque mid-grey, width × height.
Picture GreyPicture(int width, int height) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    // The cast comes first so that the product is computed in size_t, not int. The loop below then
    // sets every fourth byte, the alpha.
    picture.pixels.assign(static_cast<std::size_t>(width) * height * 4, 128);
    for (std::size_t a = 3; a < picture.pixels.size(); a += 4) picture.pixels[a] = 255;
    return picture;
}

LoadedPhoto Decode(std::span<const std::uint8_t> bytes, const PhotoLoadOptions& options) {
    LoadedPhoto photo;
    PhotoInfo& info = photo.info;
    info.format = Sniff(bytes);
    Picture decoded;
    switch (info.format) {
        case PhotoFormat::Jpeg: {
            // The target's longer side, from the header, tells the decoder how far it may scale.
            const JpegHeader header = ReadJpegHeader(bytes);
            int targetWidth = 0, targetHeight = 0;
            PhotoLoader::FitWithin(header.width, header.height, options.maxSize, targetWidth,
                                   targetHeight);
            if (options.headerOnly) {
                // This way skips DecodeJpeg, which is handed the pixel limit, so the limit has to
                // be applied here, before the grey bitmap is allocated.
                CheckJpegSize(header, PhotoLoader::kMaximumPixels);
                info.sourceWidth = header.width;
                info.sourceHeight = header.height;
                info.orientation = ReadExifOrientation(bytes);
                decoded = GreyPicture(targetWidth, targetHeight);
                break;
            }
            // A 4000 × 3000 JPEG under maxSize 1080 has the target 1080 × 810, so 1080 is passed.
            // Scaling by 3/8 gives 1500 × 1125 (2/8 would give only 1000), and the area step below
            // does the rest.
            JpegDecodeResult result =
                DecodeJpeg(bytes, std::max(targetWidth, targetHeight), PhotoLoader::kMaximumPixels);
            info.sourceWidth = result.header.width;
            info.sourceHeight = result.header.height;
            info.orientation = ReadExifOrientation(bytes);
            decoded = std::move(result.picture);
            break;
        }
        case PhotoFormat::Png: {
            // The PNG decoder is given no target size, so the shrinking is left to ResizeArea.
            PngHeader header;
            decoded =
                DecodePng(bytes, PngLimits{.maximumPixels = PhotoLoader::kMaximumPixels}, &header);
            info.sourceWidth = header.width;
            info.sourceHeight = header.height;
            info.orientation = ReadTiffOrientation(header.exif);
            break;
        }
        case PhotoFormat::Unknown:
            // Only LoadMemory can bring empty data this far; ReadWholeFile has already refused an
            // empty file.
            if (bytes.empty()) throw PictureError("the data is empty");
            throw PictureError("not a JPEG or PNG picture (unknown signature)");
    }
    info.decodedWidth = decoded.width;
    info.decodedHeight = decoded.height;

    int width = 0, height = 0;
    // Fitted from the source size, not the decoded one, so the rounding of DCT scaling does not
    // affect the final shape. For a header-only JPEG this repeats the target above, and no resize
    // follows.
    PhotoLoader::FitWithin(info.sourceWidth, info.sourceHeight, options.maxSize, width, height);
    // DCT scaling rounds up, so the decoded picture is never smaller than the target.
    width = std::min(width, decoded.width);
    height = std::min(height, decoded.height);
    if (width != decoded.width || height != decoded.height)
        decoded = ResizeArea(decoded, width, height);
    // Turning comes last, when fewer pixels are left to move. A quarter turn only swaps the sides,
    // so the maxSize cap still holds; the sizes in `info` stay those before the turn.
    photo.picture = ApplyOrientation(decoded, info.orientation);
    photo.picture.colorSpace = ColorSpace::Srgb;
    return photo;
}

// `name` is for the log and `path` goes back to the caller; Load makes them differ for an empty
// path. The reason is logged before it is moved away.
LoadedPhoto Failed(std::string path, const std::string& name, std::string reason) {
    Log::Error("photo loader: " + name + ": " + reason);
    LoadedPhoto photo;
    photo.path = std::move(path);
    photo.error = std::move(reason);
    return photo;
}

}  // namespace

void PhotoLoader::FitWithin(int width, int height, int maxSize, int& fittedWidth,
                            int& fittedHeight) {
    const int longer = std::max(width, height);
    // A zero or negative maxSize means no limit, and a picture that already fits is never
    // enlarged.
    if (maxSize <= 0 || longer <= maxSize) {
        fittedWidth = width;
        fittedHeight = height;
        return;
    }
    const double scale = static_cast<double>(maxSize) / longer;
    // For 10000 × 3 under 1080 the scale is 0.108: the width becomes 1080, while the height,
    // 0.324, rounds to 0 and is raised to 1.
    fittedWidth = std::clamp(static_cast<int>(std::lround(width * scale)), 1, maxSize);
    fittedHeight = std::clamp(static_cast<int>(std::lround(height * scale)), 1, maxSize);
}

LoadedPhoto PhotoLoader::Load(const std::string& path, const PhotoLoadOptions& options) {
    try {
        const auto bytes = ReadWholeFile(path);
        LoadedPhoto photo = Decode(bytes, options);
        photo.path = path;
        return photo;
    } catch (const std::exception& e) {
        // PictureError for what the file is; bad_alloc and the like for what the machine is.
        return Failed(path, path.empty() ? std::string("(empty path)") : path, e.what());
    }
}

// Does the whole decode and drops the picture, so it costs about as much as Load. It does not go
// through Failed, hence no log line.
std::string PhotoLoader::Check(const std::string& path, const PhotoLoadOptions& options) {
    try {
        Decode(ReadWholeFile(path), options);
        return {};
    } catch (const std::exception& e) {
        return e.what();
    }
}

LoadedPhoto PhotoLoader::LoadMemory(std::span<const std::uint8_t> bytes, const std::string& name,
                                    const PhotoLoadOptions& options) {
    try {
        LoadedPhoto photo = Decode(bytes, options);
        photo.path = name;
        return photo;
    } catch (const std::exception& e) {
        return Failed(name, name, e.what());
    }
}

AsyncResult<LoadedPhoto> PhotoLoader::LoadAsync(const std::string& path,
                                                const PhotoLoadOptions& options) {
    return Engine::Current().workers().Run([path, options](AsyncOperation&) {
        LoadedPhoto photo = Load(path, options);
        // Load has already logged the reason and caught the exception, so it is thrown anew to
        // make the operation fail, now with the path in front.
        if (!photo.ok()) throw PictureError(path + ": " + photo.error);
        return photo;
    });
}

AsyncResult<std::vector<LoadedPhoto>> PhotoLoader::LoadBatch(std::vector<std::string> paths,
                                                             const PhotoLoadOptions& options,
                                                             EachPhoto each) {
    // Both callbacks share this one constant list, so the workers read the paths without a lock
    // and the list outlives this call.
    auto shared = std::make_shared<const std::vector<std::string>>(std::move(paths));
    return RunOrdered<LoadedPhoto>(
        shared->size(), [shared, options](std::size_t i) { return Load((*shared)[i], options); },
        [shared](std::size_t i) {
            LoadedPhoto photo;
            photo.path = (*shared)[i];
            photo.error = "cancelled";
            return photo;
        },
        std::move(each), "photo loader");
}

}  // namespace stage
