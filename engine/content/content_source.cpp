/*
 * Serves content files from a folder on disk, addressed by relative paths. Exists and Read pass
 * their argument through NormalizeContentPath before joining it to the root, so different
 * spellings of a path reach the same file, and absolute or climbing ones throw
 * std::invalid_argument. List goes the other way and turns the files found under the root into
 * relative paths.
 */
#include "engine/content/content_source.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/content/content_error.h"

namespace stage {

std::string NormalizeContentPath(std::string_view path) {
    std::string text(path);
    std::replace(text.begin(), text.end(), '\\', '/');
    if (text.empty()) throw std::invalid_argument("an empty content path");
    if (text.front() == '/' || (text.size() > 1 && text[1] == ':'))
        throw std::invalid_argument("content path '" + text + "' is absolute");
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The bound is <= so that the piece after the last separator is taken too, even when it is
    // empty. "a//./b/" splits into "a", "", ".", "b" and "", and comes out as "a/b".
    while (start <= text.size()) {
        std::size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        std::string part = text.substr(start, end - start);
        // Refused wherever it stands, so "a/../b" throws although it would stay inside the folder.
        if (part == "..")
            throw std::invalid_argument("content path '" + text + "' climbs out of its folder");
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    if (parts.empty()) throw std::invalid_argument("content path '" + text + "' names no file");
    std::string normal;
    for (const std::string& part : parts) normal += (normal.empty() ? "" : "/") + part;
    return normal;
}

DirectorySource::DirectorySource(std::filesystem::path root) : root_(std::move(root)) {}

std::string DirectorySource::Describe() const {
    return "content folder " + root_.string();
}

bool DirectorySource::Exists(const std::string& path) const {
    std::error_code error;
    // The error code turns a failed lookup into false; a malformed path still throws from
    // NormalizeContentPath.
    return std::filesystem::is_regular_file(root_ / NormalizeContentPath(path), error);
}

std::string DirectorySource::Read(const std::string& path) const {
    const std::string normal = NormalizeContentPath(path);
    std::ifstream file(root_ / normal, std::ios::binary);
    if (!file) throw ContentError(normal, "no such file in the " + Describe());
    std::ostringstream bytes;
    bytes << file.rdbuf();
    if (file.bad()) throw ContentError(normal, "the file could not be read");
    return std::move(bytes).str();
}

std::vector<std::string> DirectorySource::List() const {
    std::vector<std::string> paths;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root_, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file(error))
            paths.push_back(std::filesystem::relative(it->path(), root_).generic_string());
    }
    // Directory iteration has no specified order, so sorting is what makes the result repeatable.
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace stage
