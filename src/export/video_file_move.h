// VideoFileMove — puts a finished video where the host looks for it, only ever whole.
//
// A rename when both folders are on one file system. Across file systems (EXDEV) the file is
// copied to a hidden ".part" name in the target folder, flushed to disk and renamed into
// place, so that a crash or a full disk never leaves a partial video under the final name;
// the source is removed only once the copy is in place. Any thread.
#pragma once

#include <filesystem>
#include <string>

// Moves `from` to `to`. Throws std::runtime_error with the reason; on failure `to` does not
// exist and `from` is untouched.
void MoveVideoFile(const std::filesystem::path& from, const std::filesystem::path& to);
// The hidden name a cross-device copy is written under before its rename.
std::filesystem::path PartialVideoPath(const std::filesystem::path& to);
