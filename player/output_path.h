// pulsereel — the checks a command makes on the file it is to write, before it does any work.
//
// A command's output may be a regular file, which is replaced whole, or a new name in a folder
// that exists and that the user may write into. Anything else is refused up front with the
// path and the reason: a folder, a path ending in "/", a device, a FIFO or a socket (never
// replaced, not even /dev/null as root), a name too long for the file system, and a file that
// is one of the command's own inputs under any spelling (a link, a hard link, "./a.jpg" for
// "a.jpg": files are compared by device and inode). A link is followed: the file it names is
// the one replaced, and the link stays.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace pulsereel {

class OutputPathError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Where `given` is to be written (absolute, links followed), or OutputPathError naming `given`.
// `inputs` are the files the command reads; those that do not exist are passed over.
std::filesystem::path CheckedOutputPath(const std::string& given,
                                        const std::vector<std::string>& inputs);

// Every regular file under `folder` (no links followed), as the inputs of a pack.
std::vector<std::string> FilesUnder(const std::filesystem::path& folder);

}  // namespace pulsereel
