/*
 * Turns the path given for an output into an absolute one, or throws at the first test that fails.
 * The tests run from the text alone to the folder and then to the file itself, as each needs what
 * the one before has settled. Nothing is created or opened here. A second function lists a
 * folder's files, which a caller can pass as the inputs to compare with.
 */
#include "player/output_path.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/media/pending_file.h"

namespace pulsereel {
namespace fs = std::filesystem;

namespace {

[[noreturn]] void Refuse(const std::string& given, const std::string& reason) {
    throw OutputPathError(given + ": " + reason);
}

}  // namespace

fs::path CheckedOutputPath(const std::string& given, const std::vector<std::string>& inputs) {
    if (given.empty()) Refuse("\"\"", "no file name");
    const fs::path named(given);
    const std::string last = named.filename().string();
    if (given.back() == '/' || last.empty() || last == "." || last == "..")
        Refuse(given, "names a folder, not a file");
    // PATH_MAX counts the closing zero byte, so a path of exactly that many bytes is already too
    // long.
    if (given.size() >= PATH_MAX) Refuse(given, "the path is longer than the system allows");

    fs::path target = fs::absolute(named);
    // A link is followed, so that the file it names is replaced and the link goes on naming it.
    struct stat status {};
    // lstat looks at the link itself, where stat would report the file behind it. A name that does
    // not exist yet fails here and goes on unchanged.
    if (::lstat(target.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        std::error_code error;
        target = fs::weakly_canonical(target, error);
        if (error) Refuse(given, "cannot follow the link: " + error.message());
    }
    const fs::path folder = target.parent_path();
    struct stat folderStatus {};
    if (::stat(folder.c_str(), &folderStatus) != 0)
        Refuse(given, "the folder " + folder.string() + " " +
                          (errno == ENOENT ? "does not exist" : std::strerror(errno)));
    if (!S_ISDIR(folderStatus.st_mode)) Refuse(given, folder.string() + " is not a folder");
    // Making or renaming an entry in a folder needs both write and search permission on it.
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        Refuse(given,
               "cannot write into the folder " + folder.string() + ": " + std::strerror(errno));
    // pathconf gives -1 when there is no limit or it cannot tell, and the length test is then
    // skipped. The length is in bytes, so an accented letter in UTF-8 counts as two or more.
    const long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    const std::string name = target.filename().string();
    if (nameMax > 0 && static_cast<long>(name.size()) > nameMax)
        Refuse(given, "the file name is " + std::to_string(name.size()) +
                          " bytes long, more than the " + std::to_string(nameMax) +
                          " the file system allows");
    if (stage::IsPendingFileName(name))
        Refuse(given, "that name is kept for the player's own temporary files");

    // A name that does not exist cannot be an existing input, so it returns before the comparison
    // below.
    if (::stat(target.c_str(), &status) != 0) {
        if (errno == ENOENT) return target;
        Refuse(given, std::strerror(errno));
    }
    if (!S_ISREG(status.st_mode))
        Refuse(given, std::string("is ") + stage::FileKindName(status.st_mode) +
                          "; give a regular file or a new name");
    for (const std::string& input : inputs) {
        struct stat inputStatus {};
        if (::stat(input.c_str(), &inputStatus) == 0 && inputStatus.st_dev == status.st_dev &&
            inputStatus.st_ino == status.st_ino)
            Refuse(given, "is the input " + input + "; writing it would destroy it");
    }
    return target;
}

std::vector<std::string> FilesUnder(const fs::path& folder) {
    std::vector<std::string> files;
    std::error_code error;
    // An error in opening or advancing ends the walk, and the files found so far are returned.
    // is_regular_file follows links, so the second test is what keeps links out.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
        if (it->is_regular_file(error) && !it->is_symlink(error)) files.push_back(it->path());
    return files;
}

}  // namespace pulsereel
