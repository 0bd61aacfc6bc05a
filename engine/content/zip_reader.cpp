/*
 * Unpacks a zip archive held in memory into a list of entries, in two passes. The first pass goes
 * through the archive's directory, checks names and declared sizes against the limits and plans
 * what to unpack. The second unpacks each planned entry and holds it to its declared size. A
 * failure in either pass throws, so a caller gets the whole list or nothing.
 */
#include "engine/content/zip_reader.h"

#include <zip.h>

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "engine/content/content_error.h"
#include "engine/content/content_source.h"

namespace stage {
namespace {

struct ArchiveCloser {
    // Discarding closes the archive without trying to write anything back.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// Rounds down to whole mebibytes: 1,572,864 bytes reads as "1 MB".
std::string Megabytes(std::uint64_t bytes) {
    return std::to_string(bytes / (1u << 20)) + " MB";
}

}  // namespace

std::vector<ZipEntry> ReadZip(const std::string& bytes, const std::string& source,
                              const ZipLimits& limits) {
    // Always throws, so the code after a failed check can rely on the check having passed.
    auto fail = [&](const std::string& message) { throw ContentError(source, message); };
    if (bytes.size() > limits.maxArchiveBytes)
        fail("the file is larger than " + Megabytes(limits.maxArchiveBytes));

    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves ownership of the memory with the caller: libzip reads straight from `bytes`,
    // which must outlive the archive.
    zip_source_t* buffer = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!buffer) fail(std::string("cannot read the archive: ") + zip_error_strerror(&error));
    // A successful open hands `buffer` over to the archive, which then frees it. ZIP_CHECKCONS
    // adds stricter consistency checks and fails the open when they do not hold.
    std::unique_ptr<zip_t, ArchiveCloser> archive(
        zip_open_from_source(buffer, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!archive) {
        // After a failed open the source still belongs to this function. The reason is copied
        // before zip_error_fini because the text belongs to the error object.
        zip_source_free(buffer);
        std::string reason = zip_error_strerror(&error);
        zip_error_fini(&error);
        fail("not a readable zip archive (" + reason + ")");
    }
    zip_error_fini(&error);

    zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0) fail("not a readable zip archive");
    if (static_cast<std::uint64_t>(count) > limits.maxEntries)
        fail("it has " + std::to_string(count) + " entries; at most " +
             std::to_string(limits.maxEntries) + " are allowed");

    // Every entry is judged on its declared sizes before any of them is unpacked.
    struct Planned {
        zip_uint64_t index;
        std::string path;
        std::uint64_t size;
    };
    std::vector<Planned> planned;
    std::unordered_set<std::string> seen;
    std::uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &stat) != 0 ||
            !(stat.valid & ZIP_STAT_NAME))
            fail("entry " + std::to_string(i) + " cannot be read");
        const std::string name = stat.name;
        auto entryFail = [&](const std::string& message) {
            fail("entry '" + name + "': " + message);
        };
        if (name.find('\0') != std::string::npos || name.find('\\') != std::string::npos)
            entryFail("the name holds a character that paths may not");
        // Folders skip the path and size checks below but have already counted towards maxEntries.
        if (!name.empty() && name.back() == '/') continue;  // a folder
        std::string path;
        try {
            path = NormalizeContentPath(name);
        } catch (const std::invalid_argument& e) {
            entryFail(e.what());
        }
        // A name that normalising would alter is refused rather than corrected, so the returned
        // path is exactly the archive's own and the duplicate check compares like with like.
        if (path != name) entryFail("the name is not a plain relative path");
        if (!seen.insert(path).second) entryFail("the name appears twice");
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
            entryFail("encrypted entries are not allowed");
        if (!(stat.valid & ZIP_STAT_SIZE) || !(stat.valid & ZIP_STAT_COMP_SIZE))
            entryFail("its size is unknown");
        if (stat.size > limits.maxEntryBytes)
            entryFail("it unpacks to " + std::to_string(stat.size) + " bytes; at most " +
                      std::to_string(limits.maxEntryBytes) + " are allowed");
        // With the default limits, 2,097,152 bytes packed into 10,000 is about 209 to 1 and is
        // refused. Counting a packed size of 0 as 1 keeps the division in the message valid.
        if (stat.size >= limits.ratioCheckFrom &&
            static_cast<double>(stat.size) >
                limits.maxCompressionRatio *
                    static_cast<double>(std::max<zip_uint64_t>(stat.comp_size, 1)))
            entryFail("it is compressed " +
                      std::to_string(stat.size / std::max<zip_uint64_t>(stat.comp_size, 1)) +
                      " to 1; at most " +
                      std::to_string(static_cast<long long>(limits.maxCompressionRatio)) +
                      " to 1 is allowed");
        // Checked after each entry: with the default 256 MB, five entries of 60 MB fail at the
        // fifth, when the sum reaches 300 MB.
        total += stat.size;
        if (total > limits.maxTotalBytes)
            fail("its entries unpack to more than " + Megabytes(limits.maxTotalBytes));
        planned.push_back({static_cast<zip_uint64_t>(i), path, stat.size});
    }

    std::vector<ZipEntry> entries;
    entries.reserve(planned.size());
    for (const Planned& entry : planned) {
        auto entryFail = [&](const std::string& message) {
            fail("entry '" + entry.path + "': " + message);
        };
        std::unique_ptr<zip_file_t, FileCloser> file(
            zip_fopen_index(archive.get(), entry.index, 0));
        if (!file) entryFail(std::string("cannot be opened: ") + zip_strerror(archive.get()));
        // One byte more than declared: an entry that unpacks to more than it claims is caught
        // here instead of growing without bound.
        std::string data(static_cast<std::size_t>(entry.size) + 1, '\0');
        std::size_t filled = 0;
        // zip_fread may return fewer bytes than asked for, so reading goes on until the end of the
        // entry (0) or a full buffer.
        while (filled < data.size()) {
            zip_int64_t got = zip_fread(file.get(), data.data() + filled, data.size() - filled);
            if (got < 0)
                entryFail(std::string("cannot be unpacked: ") + zip_file_strerror(file.get()));
            if (got == 0) break;
            filled += static_cast<std::size_t>(got);
        }
        // Catches both directions. For a declared size of 10 the buffer holds 11: an entry of 12
        // bytes stops at 11, one of 8 stops at 8, and neither equals 10. An empty entry reads 0
        // and passes.
        if (filled != entry.size) entryFail("it does not unpack to the size it declares");
        // Drops the spare byte.
        data.resize(filled);
        entries.push_back({entry.path, std::move(data)});
    }
    return entries;
}

}  // namespace stage
