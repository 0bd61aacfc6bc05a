// Catalogue thumbnails, read and decoded off the main thread at the size a button shows them.
//
// A thumbnail path comes from a catalogue the host sent, so it may name anything: the file is
// read only if it is a regular file of at most kThumbnailFileLimit bytes, and decoded no larger
// than kThumbnailSize pixels on its longer side (a button shows 200 units), so a row of buttons
// costs a small texture each, not a full-size photo. Main thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "engine/core/async_operation.h"
#include "engine/render/texture.h"

namespace catalogue {

inline constexpr std::size_t kThumbnailFileLimit = 8u << 20;
inline constexpr int kThumbnailSize = 256;

// Reads and decodes `path` on the engine's workers; completes on the main thread with the
// picture's texture (its pixels are uploaded when it is first drawn), or fails with the reason.
stage::AsyncResult<std::shared_ptr<stage::Texture>> LoadThumbnailAsync(const std::string& path);

}  // namespace catalogue
