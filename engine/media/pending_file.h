// stage — a file written out of sight and put in place only whole.
//
// A PendingFile is made in the folder its contents are meant for. Where the file system allows
// it the file has no name at all while it is written (O_TMPFILE): a crash or a kill at any
// moment leaves nothing behind. Elsewhere, or when asked for, it has a hidden name that says
// whose it is: ".<product>-<host>-<pid>-<n>.tmp". Every PendingFile made in a folder first
// sweeps that folder of such names whose process on this host is gone, so that what a killed
// run left is cleared by the next one there; names of live processes and of other hosts (a
// shared folder) are left alone.
//
// Name() links the file under its hidden name, for a path others can open or rename; Publish()
// flushes it to disk and renames it onto its destination in the same folder, so that the
// destination holds either what it held before or the whole new file, never a part of it. A
// PendingFile that is neither published nor released is removed when it goes.
//
// Not thread-safe; one thread at a time may use a PendingFile.
#pragma once

#include <filesystem>
#include <string>

namespace stage {

enum class PendingFileKind {
    Unnamed,  // no name until Name() or Publish(), where the file system can do that
    Named,    // a hidden name from the start
};

class PendingFile {
  public:
    // Makes the file in `folder`. Throws std::runtime_error naming the folder and the reason.
    static PendingFile Create(const std::filesystem::path& folder,
                              PendingFileKind kind = PendingFileKind::Unnamed);
    PendingFile(PendingFile&& other) noexcept;
    PendingFile& operator=(PendingFile&& other) noexcept;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile();

    int fd() const { return fd_; }
    // A path that opens this very file, for writers that take a path (a /proc link to the
    // descriptor while the file has no name).
    const std::string& openPath() const { return openPath_; }
    // The hidden name the file has or will have, in its folder.
    const std::filesystem::path& hiddenPath() const { return hiddenPath_; }
    bool named() const { return named_; }

    // Gives the file its hidden name (once). Throws std::runtime_error with the reason.
    const std::filesystem::path& Name();
    // Flushes the file and renames it onto `target`, which must be in the same folder and
    // must not be anything but a regular file. Throws std::runtime_error naming the target; on
    // failure the target is as it was and the file is removed.
    void Publish(const std::filesystem::path& target);
    // The file is no longer this object's to remove (it was moved away by its hidden name).
    void Release();
    // Removes the file now.
    void Discard();

  private:
    PendingFile() = default;
    void Close();

    int fd_ = -1;
    bool named_ = false;
    std::filesystem::path hiddenPath_;
    std::string openPath_;
};

// Removes from `folder` the hidden names of pending files whose process on this host has gone.
// Quiet about anything it cannot remove.
void SweepStalePendingFiles(const std::filesystem::path& folder);

// True when `name` (a file name, no folder) has the form of a pending file's hidden name.
bool IsPendingFileName(const std::string& name);

// What a file of this st_mode is, for messages: "a folder", "a device", "a FIFO", "a socket",
// "a symbolic link" ("a regular file" for one).
const char* FileKindName(unsigned mode);

// Throws std::runtime_error when `path` exists and is anything but a regular file (a folder,
// a device, a FIFO, a socket, a link): what a rename onto it would replace or fail on.
void RequireRegularOrAbsent(const std::filesystem::path& path);

}  // namespace stage
