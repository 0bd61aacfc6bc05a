// VideoFileMove — puts a finished video where it belongs, only ever whole, and never over
// anything but a regular file.
//
// A rename when both folders are on one file system. Across file systems (EXDEV) the file is
// copied into a pending file in the target folder (no name while it is written, or a hidden
// one a later run sweeps away), flushed to disk and renamed into place, so that a crash, a kill
// or a full disk never leaves a partial video under the final name or a stray one beside it;
// the source is removed only once the copy is in place. Any thread.
#pragma once

#include <filesystem>
#include <string>

// Moves `from` to `to`. Throws std::runtime_error with the reason; on failure `to` is as it
// was (a folder, device or FIFO there is refused, never replaced) and `from` is untouched.
void MoveVideoFile(const std::filesystem::path& from, const std::filesystem::path& to);
// Gives a video that could not be moved a name of its own (`name`) in its folder, so that no
// sweep of temporaries takes it; returns where it is now (`written` when even that fails).
std::filesystem::path KeepVideoFile(const std::filesystem::path& written, const std::string& name);
