// The download cache: the folders "Thumbnails" and "AssetBundle" under the persistent data
// folder, where self-downloading catalogue buttons keep what they fetched. A cached file is
// named after the last path segment of its address (query text included), so the same address
// always lands in the same file and a new download replaces it.
//
// An address's last segment becomes a file name only when it is a plain one: not empty, "." or
// "..", and without "/", "\", ":" or control characters; the resolved path must stay inside
// its folder, and only a regular file already there is ever deleted. Anything else is refused
// with std::invalid_argument saying why. Main thread.
#pragma once

#include <filesystem>
#include <string>

namespace downloadcache {

enum class Folder { Thumbnails, AssetBundle };

// The folder, created when missing (on every platform).
std::filesystem::path FolderPath(Folder folder);
// The cache file for `url` in `folder`, with whatever an earlier download left there removed.
// Throws std::invalid_argument for an address whose last segment is not a plain file name, or
// when something other than a regular file is in the way.
std::filesystem::path PrepareFileFor(const std::string& url, Folder folder);
// Deletes what a failed download left at `file`, when that is a regular file; never throws.
void DiscardPartial(const std::filesystem::path& file);

}  // namespace downloadcache
