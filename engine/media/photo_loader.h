// stage — the photo loader: a JPEG or PNG file to an upright bitmap capped in size.
//
// A photo is decoded no larger than needed (JPEG: DCT-domain scaling to the smallest n/8
// still at least the target), shrunk by area averaging so that its longer side is at most
// `maxSize`, and turned upright by its EXIF orientation. The bitmap is marked sRGB.
// Files are recognised by their signature, never by their name.
//
// A missing, empty, truncated, non-picture or absurdly large (over 100 megapixels) file
// yields no bitmap and a reason, which is also written to the engine log as
// "photo loader: <path>: <reason>". Nothing throws out of the loader.
//
// Threads: Load and LoadMemory run on the calling thread and touch no shared state.
// LoadAsync and LoadBatch decode on the engine's workers and complete on the main thread
// (inbox phase); call them on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/async_operation.h"
#include "engine/media/exif_orientation.h"
#include "engine/picture/picture.h"

namespace stage {

struct PhotoLoadOptions {
    int maxSize = 1080;  // the longest side allowed, in pixels; 0 keeps the full size
    // A JPEG's pixels are not decoded: the bitmap is mid-grey, of the size and orientation the
    // decode would give, from the file's header (for a photo that is known to load and whose
    // pixels are never shown). Damage past the header goes unseen. PNGs are decoded as usual.
    bool headerOnly = false;
};

enum class PhotoFormat { Unknown, Jpeg, Png };

// What the file was, for logs, the photo command and measurements.
struct PhotoInfo {
    PhotoFormat format = PhotoFormat::Unknown;
    int sourceWidth = 0;  // as stored in the file
    int sourceHeight = 0;
    int decodedWidth = 0;  // after DCT scaling, before the area downscale
    int decodedHeight = 0;
    ExifOrientation orientation = ExifOrientation::Normal;
};

struct LoadedPhoto {
    std::string path;
    Picture picture;  // empty when the load failed
    PhotoInfo info;
    std::string error;  // the reason when it failed

    bool ok() const { return error.empty(); }
};

class PhotoLoader {
  public:
    static constexpr std::int64_t kMaximumPixels = 100'000'000;
    static constexpr std::uintmax_t kMaximumFileBytes = 256u << 20;

    static LoadedPhoto Load(const std::string& path, const PhotoLoadOptions& options = {});
    // Why Load() would fail for `path`, or "" when it would load; logs nothing (for a caller
    // that checks what another will load and tell).
    static std::string Check(const std::string& path, const PhotoLoadOptions& options = {});
    // `name` stands for the data in the log ("download of https://...").
    static LoadedPhoto LoadMemory(std::span<const std::uint8_t> bytes, const std::string& name,
                                  const PhotoLoadOptions& options = {});

    // One photo on a worker. The operation fails with the reason when the photo does.
    static AsyncResult<LoadedPhoto> LoadAsync(const std::string& path,
                                              const PhotoLoadOptions& options = {});

    // Called on the main thread for each photo, strictly in path order.
    using EachPhoto = std::function<void(std::size_t index, LoadedPhoto& photo)>;
    // Decodes every path on the workers in parallel. `each` sees photo i only after photos
    // 0..i-1, and the operation completes with all of them, in order, after the last `each`.
    // Failed photos are in the list with their reason. RequestCancel on the operation skips
    // the photos not yet started (they fail with "cancelled").
    static AsyncResult<std::vector<LoadedPhoto>> LoadBatch(std::vector<std::string> paths,
                                                           const PhotoLoadOptions& options = {},
                                                           EachPhoto each = {});

    // The size a width × height picture gets under `maxSize` (aspect kept, at least 1).
    static void FitWithin(int width, int height, int maxSize, int& fittedWidth, int& fittedHeight);
};

}  // namespace stage
