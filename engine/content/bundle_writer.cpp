/*
 * Packs a folder in two passes and then proves the result. The first pass walks the tree and
 * collects file paths. The second reads each file, notes the templates and holds all bytes in
 * memory until the archive is closed. A manifest built from those notes goes in front, the zip is
 * written under a temporary name, and that file is read back and loaded through Bundle before it
 * takes the target's name. Name clashes are gathered and thrown together before anything is
 * written.
 */
#include "engine/content/bundle_writer.h"

#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/content/asset_loaders.h"
#include "engine/content/bundle.h"
#include "engine/content/content_error.h"
#include "engine/content/read_context.h"

namespace stage {
namespace {

// Only a failed open throws; an empty file gives an empty string.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ContentError(file.string(), "cannot be read");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

// Looks at every part of the path, so "a/.cache/x.png" is hidden because of its folder. Callers
// pass a path relative to the packed folder, so a dot in the folder's own location does not count.
bool Hidden(const std::filesystem::path& relative) {
    for (const auto& part : relative)
        if (!part.empty() && part.string().front() == '.') return true;
    return false;
}

// Any failure discards the archive and throws. The caller removes whatever is left at `target`.
void WriteZip(const std::filesystem::path& target,
              const std::vector<std::pair<std::string, std::string>>& entries) {
    int error = 0;
    zip_t* archive = zip_open(target.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_error_t e;
        zip_error_init_with_code(&e, error);
        std::string reason = zip_error_strerror(&e);
        zip_error_fini(&e);
        throw ContentError(target.string(), "cannot be written: " + reason);
    }
    for (const auto& [path, bytes] : entries) {
        // libzip reads the buffer when the archive is closed; `entries` outlives that.
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        // A successful zip_file_add takes ownership of the source; after a failed one it still
        // belongs to this function and has to be freed here.
        zip_int64_t index =
            source ? zip_file_add(archive, path.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (source) zip_source_free(source);
            // The text belongs to the archive, so it is copied before zip_discard frees it.
            std::string reason = zip_strerror(archive);
            zip_discard(archive);
            throw ContentError(target.string(), "entry '" + path + "' cannot be added: " + reason);
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
    }
    // The compressing and writing happen here, so most I/O errors show up at this call. A failed
    // close leaves the archive open, hence the discard.
    if (zip_close(archive) != 0) {
        std::string reason = zip_strerror(archive);
        zip_discard(archive);
        throw ContentError(target.string(), "cannot be written: " + reason);
    }
}

}  // namespace

PackReport PackBundle(const std::filesystem::path& folder, const std::filesystem::path& output) {
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        throw ContentError(folder.string(), "is not a folder");
    PackReport report;
    // With a trailing slash, "art/snow/" has an empty filename, so the name comes from the parent
    // path "art/snow", giving "snow".
    report.name = folder.filename().empty() ? folder.parent_path().filename().string()
                                            : folder.filename().string();

    std::vector<std::pair<std::string, std::string>> entries;
    std::vector<std::filesystem::path> files;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        std::filesystem::path relative = std::filesystem::relative(it->path(), folder);
        // The link test comes before is_regular_file, which follows links and would accept one
        // that points to a file. A hidden folder is reported once and not entered, so its contents
        // are not listed in `skipped`.
        if (Hidden(relative) || it->is_symlink()) {
            report.skipped.push_back(relative.generic_string());
            if (it->is_directory() && !it->is_symlink()) it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file()) files.push_back(it->path());
    }
    // An iteration error also ends the loop, so it is told apart from a normal end here.
    if (error) throw ContentError(folder.string(), "cannot be listed: " + error.message());
    // Directory order is unspecified; sorting gives the same entry order for the same set of
    // files.
    std::sort(files.begin(), files.end());

    ReadContext context(folder.string());
    for (const auto& file : files) {
        const std::string path = std::filesystem::relative(file, folder).generic_string();
        std::string bytes = ReadFile(file);
        // Only the manifest at the top of the folder matches; "sub/manifest.json" is packed like
        // any other file. The old one is dropped because a new one is generated below.
        if (path == "manifest.json") {
            Json manifest = ParseJson(bytes, path);
            if (manifest.is_object() && manifest.contains("name") && manifest["name"].is_string())
                report.name = manifest["name"].get<std::string>();
            continue;
        }
        if (file.extension() == ".json") {
            Json document = ParseJson(bytes, path);
            if (document.is_object() && document.value("kind", Json()) == "template") {
                std::string name = ContentStem(path);
                if (document.contains("name") && document["name"].is_string())
                    name = document["name"].get<std::string>();
                // Finds the first holder of the name, so with three files of one name the second
                // and third are each reported against the first.
                auto clash = std::find_if(report.templates.begin(), report.templates.end(),
                                          [&](auto& t) { return t.first == name; });
                if (clash != report.templates.end()) {
                    context.Problem("templates " + clash->second + " and " + path +
                                    " are both called '" + name + "'");
                }
                report.templates.emplace_back(name, path);
            }
        }
        report.entries.push_back(path);
        entries.emplace_back(path, std::move(bytes));
    }
    context.ThrowIfProblems();

    Json manifest = {
        {"kind", "bundle"}, {"format", 1}, {"name", report.name}, {"templates", Json::object()}};
    for (auto& [name, path] : report.templates) manifest["templates"][name] = path;
    entries.insert(entries.begin(), {"manifest.json", manifest.dump(2) + "\n"});

    // Written next to the target and renamed into place, so that a failed pack never leaves
    // half a bundle under the target's name.
    std::filesystem::path temporary = output;
    // The process id keeps two packs running at once from sharing a temporary file. Staying in the
    // target's folder keeps the rename on one file system.
    temporary += ".part-" + std::to_string(getpid());
    try {
        WriteZip(temporary, entries);
        // Uses the default ZipLimits, so a folder too large for them fails here. Errors carry the
        // target's file name, not the temporary one.
        std::shared_ptr<Bundle> check =
            Bundle::FromBytes(ReadFile(temporary), output.filename().string());
        for (auto& [name, path] : report.templates) check->LoadTemplate(name);
        check->Unload(false);
        std::filesystem::rename(temporary, output);
    } catch (...) {
        // The error_code overload does not throw, so the original exception is the one that
        // reaches the caller.
        std::filesystem::remove(temporary, error);
        throw;
    }
    report.bytes = std::filesystem::file_size(output, error);
    return report;
}

}  // namespace stage
