/*
 * Moves a finished video by rename, and only when that fails with EXDEV by CopyInto through a
 * pending file. Other failures are thrown with the system's reason, while KeepVideoFile reports
 * its failure by returning the old path.
 */
#include "src/export/video_file_move.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "engine/media/pending_file.h"

namespace fs = std::filesystem;

namespace {

std::string Reason(const std::string& what, const fs::path& path, int error) {
    return what + " " + path.string() + ": " + std::strerror(error);
}

// Copies all of `from` into the open file `out`.
void CopyInto(const fs::path& from, int out, const fs::path& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throw std::runtime_error(Reason("cannot open", from, errno));
    char buffer[1 << 16];
    // Holds the first failure until `in` is closed, because close() may change errno.
    int error = 0;
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        if (got == 0) break;
        // write() may take less than it was given: if 4096 of 65536 bytes go out, the next call
        // starts at offset 4096 with the remaining 61440.
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR) continue;
                error = errno;
                break;
            }
            done += put;
        }
        if (error) break;
    }
    ::close(in);
    if (error) throw std::runtime_error(Reason("cannot copy the video to", to, error));
}

}  // namespace

void MoveVideoFile(const fs::path& from, const fs::path& to) {
    // Must come before the rename, which would replace a FIFO or device without complaint.
    stage::RequireRegularOrAbsent(to);
    if (::rename(from.c_str(), to.c_str()) == 0) return;
    if (errno != EXDEV) throw std::runtime_error(Reason("cannot move the video to", to, errno));
    stage::PendingFile copy = stage::PendingFile::Create(to.parent_path());
    CopyInto(from, copy.fd(), to);
    // Publishing comes before the unlink, so a throw here leaves the source in place.
    copy.Publish(to);
    ::unlink(from.c_str());
}

fs::path KeepVideoFile(const fs::path& written, const std::string& name) {
    const fs::path kept = written.parent_path() / name;
    // Never over a file that has that name already.
    if (::renameat2(AT_FDCWD, written.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) != 0)
        return written;
    return kept;
}
