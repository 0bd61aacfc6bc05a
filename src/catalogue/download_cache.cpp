/*
 * Maps an address to a file in a cache folder and clears the way for a download. PrepareFileFor
 * takes the last segment, has Fault vet it, then checks the joined path and what is on disk before
 * it deletes anything. DiscardPartial cleans up after a failed download.
 */
#include "src/catalogue/download_cache.h"

#include <stdexcept>
#include <system_error>

#include "engine/platform/application.h"

namespace downloadcache {

namespace {

// Why `name` is not a plain file name, or empty when it is one.
std::string Fault(const std::string& name) {
    if (name.empty()) return "the address ends in \"/\"";
    if (name == "." || name == "..") return "\"" + name + "\" names a folder";
    // Bytes are read as unsigned: as signed char, UTF-8 bytes from 0x80 up would be negative and
    // count as control characters.
    for (unsigned char c : name) {
        if (c == '\\' || c == ':') return std::string("the name holds \"") + char(c) + "\"";
        if (c < 0x20 || c == 0x7f) return "the name holds a control character";
    }
    return {};
}

}  // namespace

std::filesystem::path FolderPath(Folder folder) {
    std::filesystem::path path = stage::Application::persistentDataPath() /
                                 (folder == Folder::Thumbnails ? "Thumbnails" : "AssetBundle");
    std::filesystem::create_directories(path);
    return path;
}

std::filesystem::path PrepareFileFor(const std::string& url, Folder which) {
    // "a/b/snow.png?v=2" gives "snow.png?v=2"; without a slash the whole text is the name.
    const std::string name =
        url.substr(url.rfind('/') == std::string::npos ? 0 : url.rfind('/') + 1);
    if (std::string fault = Fault(name); !fault.empty())
        throw std::invalid_argument("cannot cache " + url + ": " + fault);
    // canonical() needs an existing folder, which FolderPath has just ensured.
    const std::filesystem::path folder = std::filesystem::canonical(FolderPath(which));
    const std::filesystem::path file = folder / name;
    if (file.parent_path() != folder || file.filename() != name)
        throw std::invalid_argument("cannot cache " + url + ": the name leaves the cache folder");
    std::error_code error;
    // symlink_status looks at a link itself, so a link is refused below and its target is not
    // touched.
    const auto status = std::filesystem::symlink_status(file, error);
    if (status.type() == std::filesystem::file_type::regular) {
        std::filesystem::remove(file);
    } else if (status.type() != std::filesystem::file_type::not_found) {
        throw std::invalid_argument("cannot cache " + url + ": " + file.string() +
                                    " is there and is not a regular file");
    }
    return file;
}

void DiscardPartial(const std::filesystem::path& file) {
    // The error_code overloads report a failure here instead of throwing it; the result is
    // ignored.
    std::error_code error;
    if (std::filesystem::symlink_status(file, error).type() == std::filesystem::file_type::regular)
        std::filesystem::remove(file, error);
}

}  // namespace downloadcache
