// stage — reading a zip archive that came from outside, entirely in memory, with limits.
//
// The archive's bytes are checked before anything is unpacked: the number of entries, each
// entry's unpacked size, the total unpacked size and each entry's compression ratio (a
// "zip bomb" is refused before it expands). Entry names must be plain relative paths: an
// absolute name, a name that climbs out with "..", a name that appears twice and an
// encrypted entry are refused. Entries are only ever unpacked into memory; nothing is
// written to disk, and entry names are never used as file names.
//
// Plain functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace stage {

struct ZipLimits {
    std::size_t maxArchiveBytes = 512u << 20;
    std::size_t maxEntries = 4096;
    std::uint64_t maxEntryBytes = 64u << 20;
    std::uint64_t maxTotalBytes = 256u << 20;
    // Unpacked size over packed size; only entries above `ratioCheckFrom` bytes are judged,
    // since tiny files compress oddly.
    double maxCompressionRatio = 100;
    std::uint64_t ratioCheckFrom = 1u << 20;
};

struct ZipEntry {
    std::string path;  // normalised content path
    std::string bytes;
};

// The entries of the archive in `bytes`, in archive order (folders left out). Throws
// ContentError naming `source` and, where there is one, the entry at fault.
std::vector<ZipEntry> ReadZip(const std::string& bytes, const std::string& source,
                              const ZipLimits& limits = {});

}  // namespace stage
