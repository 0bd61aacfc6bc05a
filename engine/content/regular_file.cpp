/*
 * Opens a path, checks what the open descriptor refers to, then reads it to the end while counting
 * the bytes itself. Both fstat and read use that one descriptor, so renaming or replacing the path
 * in between cannot change which file was checked. The size from fstat only sets the first buffer;
 * the limit is applied again to the bytes that arrive.
 */
#include "engine/content/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/content/content_error.h"

namespace stage {

namespace {

// Closes the descriptor however the read ends.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

}  // namespace

std::string DescribeSize(std::size_t bytes) {
    // Only exact multiples take the larger unit: 1536 stays "1536 bytes", and 1049600 (1 MB + 1
    // KB) becomes "1025 KB".
    if (bytes >= (std::size_t{1} << 20) && bytes % (std::size_t{1} << 20) == 0)
        return std::to_string(bytes >> 20) + " MB";
    if (bytes >= (std::size_t{1} << 10) && bytes % (std::size_t{1} << 10) == 0)
        return std::to_string(bytes >> 10) + " KB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::string ReadRegularFile(const std::filesystem::path& file, std::size_t limit) {
    const std::string source = file.string();
    // Without O_NONBLOCK, opening a FIFO waits for a writer; a regular file reads as usual.
    Descriptor in{::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (in.fd < 0)
        throw ContentError(source, std::string("cannot be opened: ") + std::strerror(errno));
    struct stat status {};
    if (::fstat(in.fd, &status) != 0)
        throw ContentError(source, std::string("cannot be read: ") + std::strerror(errno));
    if (!S_ISREG(status.st_mode))
        throw ContentError(source, std::string("is ") + KindOf(status.st_mode) +
                                       ", not a regular file, so it is not read");
    const auto size = static_cast<std::uintmax_t>(status.st_size);
    if (size > limit)
        throw ContentError(source, "the file is " + std::to_string(size) +
                                       " bytes, more than the " + DescribeSize(limit) +
                                       " it may be");
    std::string bytes(size, '\0');
    std::size_t done = 0;
    // One byte past what the size said tells a file that grew since from one that did not.
    for (;;) {
        // A full buffer must grow before the next read, since a zero-length read returns 0 and
        // would pass for end of file; an empty file starts here. With limit 100 and a 40-byte
        // file, the buffer goes from 40 to 101.
        if (done == bytes.size()) {
            if (bytes.size() > limit) break;
            bytes.resize(std::min(limit + 1, bytes.size() + 64 * 1024));
        }
        const ssize_t got = ::read(in.fd, bytes.data() + done, bytes.size() - done);
        if (got < 0) {
            // An interrupted read moved no bytes, so `done` still marks the right place to retry.
            if (errno == EINTR) continue;
            throw ContentError(source, std::string("cannot be read: ") + std::strerror(errno));
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    if (done > limit)
        throw ContentError(source, "the file grew past the " + DescribeSize(limit) +
                                       " it may be while it was read");
    // Cuts the unused zero padding, including what remains if the file shrank after fstat.
    bytes.resize(done);
    return bytes;
}

}  // namespace stage
