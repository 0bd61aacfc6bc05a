// stage — reads a whole file that outside input names, with a size cap.
//
// A path from a catalogue, a bundle list or a user's command line may name anything: a device
// that never ends (/dev/zero), a FIFO that blocks its reader until a writer comes, a folder, a
// file far larger than what it claims to be. ReadRegularFile opens without blocking, checks
// that what it opened is a regular file no larger than `limit`, and reads at most `limit`
// bytes even if the file grows meanwhile. Any thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace stage {

// The file's bytes. Throws ContentError (source: the path) saying why it will not read it.
std::string ReadRegularFile(const std::filesystem::path& file, std::size_t limit);

// A limit for messages: "12 MB", "300 KB" or "17 bytes" (whole units only, so it is exact).
std::string DescribeSize(std::size_t bytes);

}  // namespace stage
