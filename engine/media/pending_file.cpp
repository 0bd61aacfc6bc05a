/*
 * Creates files that stay nameless or hidden while they are written and gives them their final
 * name by one rename. Create sweeps the folder, then tries O_TMPFILE unless a name was asked for,
 * and falls back to a hidden name. Two fields carry the state: fd_ is the open descriptor, and
 * named_ says that a hidden name exists which Discard must unlink. Publishing, releasing,
 * discarding or moving from an object clears both, so its destructor has nothing left to do.
 */
#include "engine/media/pending_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "engine/platform/application.h"

namespace stage {
namespace fs = std::filesystem;

namespace {

std::string Reason(const std::string& what, const fs::path& path, int error) {
    return what + " " + path.string() + ": " + std::strerror(error);
}

// This host's name as it may stand in a file name.
const std::string& HostTag() {
    static const std::string tag = [] {
        char name[256] = {};
        if (::gethostname(name, sizeof name - 1) != 0 || !name[0]) return std::string("host");
        std::string cleaned;
        // Anything but letters, digits, dots and underscores becomes an underscore, so "node-7"
        // gives "node_7".
        for (const char* c = name; *c && cleaned.size() < 64; ++c)
            cleaned +=
                std::isalnum(static_cast<unsigned char>(*c)) || *c == '.' || *c == '_' ? *c : '_';
        return cleaned;
    }();
    return tag;
}

std::string Prefix() {
    return "." + Application::productName() + "-";
}

bool AllDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// The parts of a hidden name: "<host>", "<pid>" and "<n>" of ".<product>-<host>-<pid>-<n>.tmp".
struct NameParts {
    std::string host;
    std::string pid;
};

// Splits from the right, where the two numbers stand. With the product "stage",
// ".stage-node_7-4211-0.tmp" leaves "node_7-4211-0", whose last two dashes, at 6 and 11, give host
// "node_7" and pid "4211". `parts` may be filled even when the result is false.
bool ParseName(const std::string& name, NameParts& parts) {
    const std::string prefix = Prefix(), suffix = ".tmp";
    // The length test comes first, so prefix and suffix cannot overlap and the length taken below
    // cannot wrap.
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix))
        return false;
    const std::string middle =
        name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const std::size_t counterDash = middle.rfind('-');
    if (counterDash == std::string::npos || counterDash == 0) return false;
    const std::size_t pidDash = middle.rfind('-', counterDash - 1);
    if (pidDash == std::string::npos || pidDash == 0) return false;
    parts.host = middle.substr(0, pidDash);
    parts.pid = middle.substr(pidDash + 1, counterDash - pidDash - 1);
    return AllDigits(parts.pid) && AllDigits(middle.substr(counterDash + 1));
}

// Signal 0 only asks whether the process exists. A pid since reused by another program counts as
// alive, which keeps a leftover file rather than removing one in use.
bool ProcessAlive(pid_t pid) {
    // EPERM: it lives, as another user's process.
    return pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM;
}

fs::path NewHiddenPath(const fs::path& folder) {
    static std::atomic<unsigned> counter{0};
    return folder / (Prefix() + HostTag() + "-" + std::to_string(::getpid()) + "-" +
                     std::to_string(counter++) + ".tmp");
}

}  // namespace

const char* FileKindName(unsigned mode) {
    if (S_ISREG(mode)) return "a regular file";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "of an unknown kind";
}

bool IsPendingFileName(const std::string& name) {
    NameParts parts;
    return ParseName(name, parts);
}

void SweepStalePendingFiles(const fs::path& folder) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        NameParts parts;
        const std::string name = it->path().filename().string();
        // A pid means something only on its own host, so names of other hosts are passed over.
        if (!ParseName(name, parts) || parts.host != HostTag()) continue;
        // strtoll sets errno on overflow but does not clear it on success. The range test keeps
        // the cast to pid_t exact, and pids of 0 or below would make kill address process groups.
        errno = 0;
        const long long pid = std::strtoll(parts.pid.c_str(), nullptr, 10);
        if (pid <= 0 || errno == ERANGE || pid > 0x7fffffff ||
            ProcessAlive(static_cast<pid_t>(pid)))
            continue;
        std::error_code ignored;
        if (it->is_regular_file(ignored)) fs::remove(it->path(), ignored);
    }
}

void RequireRegularOrAbsent(const fs::path& path) {
    // lstat looks at a link itself, so a link to a regular file is refused too.
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        if (errno == ENOENT) return;
        throw std::runtime_error(Reason("cannot look at", path, errno));
    }
    if (!S_ISREG(status.st_mode))
        throw std::runtime_error(path.string() + " is " + FileKindName(status.st_mode) +
                                 ", not a regular file: it is left as it is");
}

PendingFile PendingFile::Create(const fs::path& folder, PendingFileKind kind) {
    SweepStalePendingFiles(folder);
    PendingFile file;
    file.hiddenPath_ = NewHiddenPath(folder);
    if (kind == PendingFileKind::Unnamed) {
        // EOPNOTSUPP, EISDIR and EINVAL suggest that O_TMPFILE is not available here and lead to
        // the hidden name below; other errors throw.
        file.fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (file.fd_ >= 0) {
            file.openPath_ = "/proc/self/fd/" + std::to_string(file.fd_);
            // Without /proc the file could be neither reopened nor named: use a name.
            if (::access(file.openPath_.c_str(), W_OK) == 0) return file;
            file.Close();
        } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            // The file system could do it; the folder is missing or closed to us.
            throw std::runtime_error(Reason("cannot make a file in", folder, errno));
        }
    }
    // O_EXCL refuses a name that already exists, and named_ is set only after success, so a
    // failure here never unlinks another's file.
    file.fd_ = ::open(file.hiddenPath_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file.fd_ < 0) throw std::runtime_error(Reason("cannot make a file in", folder, errno));
    file.named_ = true;
    file.openPath_ = file.hiddenPath_.string();
    return file;
}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : fd_(other.fd_),
      named_(other.named_),
      hiddenPath_(std::move(other.hiddenPath_)),
      openPath_(std::move(other.openPath_)) {
    // The emptied source must neither close the descriptor nor unlink the name in its destructor.
    other.fd_ = -1;
    other.named_ = false;
}

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
    if (this != &other) {
        Discard();
        fd_ = other.fd_;
        named_ = other.named_;
        hiddenPath_ = std::move(other.hiddenPath_);
        openPath_ = std::move(other.openPath_);
        other.fd_ = -1;
        other.named_ = false;
    }
    return *this;
}

PendingFile::~PendingFile() {
    Discard();
}

void PendingFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// AT_SYMLINK_FOLLOW makes linkat link the file behind the /proc link, not the link itself.
// openPath_ stays usable because the descriptor remains open.
const fs::path& PendingFile::Name() {
    if (named_) return hiddenPath_;
    if (fd_ < 0) throw std::runtime_error(hiddenPath_.string() + ": the file is gone");
    // Linking by the /proc path needs no privilege, unlike linking the descriptor itself.
    if (::linkat(AT_FDCWD, openPath_.c_str(), AT_FDCWD, hiddenPath_.c_str(), AT_SYMLINK_FOLLOW) !=
        0)
        throw std::runtime_error(Reason("cannot name the file", hiddenPath_, errno));
    named_ = true;
    return hiddenPath_;
}

// The contents are flushed before the rename, so that a power cut cannot leave the target's name
// on a file whose data is missing. The target is checked inside the try, so a refusal removes the
// pending file too.
void PendingFile::Publish(const fs::path& target) {
    try {
        RequireRegularOrAbsent(target);
        if (::fsync(fd_) != 0) throw std::runtime_error(Reason("cannot write", target, errno));
        Name();
        if (::rename(hiddenPath_.c_str(), target.c_str()) != 0)
            throw std::runtime_error(Reason("cannot put the file at", target, errno));
    } catch (...) {
        Discard();
        throw;
    }
    named_ = false;
    Close();
    // The rename itself survives a power cut only once the folder is flushed too.
    const int folder = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

void PendingFile::Release() {
    named_ = false;
    Close();
}

// An unnamed file needs no unlink: the system frees it when its last descriptor closes.
void PendingFile::Discard() {
    if (named_) ::unlink(hiddenPath_.c_str());
    named_ = false;
    Close();
}

}  // namespace stage
