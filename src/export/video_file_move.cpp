/*
 * Moves a file by renaming it, or by copy and rename when the target is on another file system.
 * MoveVideoFile decides by the errno of the first rename, CopyFlushed does the copy, and Reason
 * builds the text of the exceptions.
 */
#include "src/export/video_file_move.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Takes the error as a value because later calls, such as close, may change errno.
std::string Reason(const std::string& what, const fs::path& path, int error) {
    return what + " " + path.string() + ": " + std::strerror(error);
}

// Copies `from` into a new file `to` and flushes it to disk.
void CopyFlushed(const fs::path& from, const fs::path& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throw std::runtime_error(Reason("cannot open", from, errno));
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        throw std::runtime_error(Reason("cannot create", to, error));
    }
    char buffer[1 << 16];
    int error = 0;
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0) {
            // A signal interrupted the read before any data came, so it is simply tried again.
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        if (got == 0) break;
        // One write may take less than asked: of 65536 bytes it may accept 40000, and the next
        // pass sends the other 25536.
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR) continue;
                error = errno;
                break;
            }
            done += put;
        }
        // The break in the write loop leaves only that loop; this one ends the copy.
        if (error) break;
    }
    if (!error && ::fsync(out) != 0) error = errno;
    // Closing can report a late write error, but the first error is the one kept.
    if (::close(out) != 0 && !error) error = errno;
    ::close(in);
    if (error) {
        ::unlink(to.c_str());
        throw std::runtime_error(Reason("cannot copy the video to", to, error));
    }
}

}  // namespace

// For "/videos/a.mp4" this gives "/videos/.a.mp4.part". Sharing the target's folder keeps the
// second rename on one file system.
fs::path PartialVideoPath(const fs::path& to) {
    return to.parent_path() / ("." + to.filename().string() + ".part");
}

void MoveVideoFile(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) == 0) return;
    if (errno != EXDEV) throw std::runtime_error(Reason("cannot move the video to", to, errno));
    const fs::path partial = PartialVideoPath(to);
    CopyFlushed(from, partial);
    if (::rename(partial.c_str(), to.c_str()) != 0) {
        const int error = errno;
        ::unlink(partial.c_str());
        throw std::runtime_error(Reason("cannot move the video to", to, error));
    }
    ::unlink(from.c_str());
}
