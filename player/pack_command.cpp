// `pulsereel pack DIR -o FILE`: builds a content bundle from a folder of content files,
// after checking that every template in it loads. FILE is checked before anything is read
// (output_path.h: never one of the folder's files, a folder or a device). `pulsereel pack --list
// FILE` shows what a bundle holds: its name, its templates and every entry with its size and kind.
#include <cstdio>
#include <memory>

#include "engine/content/bundle.h"
#include "engine/content/bundle_writer.h"
#include "engine/content/read_context.h"
#include "engine/content/regular_file.h"
#include "engine/content/zip_reader.h"
#include "player/commands.h"
#include "player/output_path.h"

namespace {

// The parser fills these, and a field not given stays empty. Emptiness also picks the mode: a
// non-empty list means listing, and folder and output are then ignored.
struct PackOptions {
    std::string folder;
    std::string output;
    std::string list;
};

int RunPack(const PackOptions& options) {
    if (options.folder.empty() || options.output.empty()) {
        std::fprintf(stderr, "pack: give a folder and -o FILE, or --list FILE\n");
        return 2;
    }
    std::filesystem::path target;
    try {
        target =
            pulsereel::CheckedOutputPath(options.output, pulsereel::FilesUnder(options.folder));
    } catch (const pulsereel::OutputPathError& e) {
        std::fprintf(stderr, "pack: -o %s\n", e.what());
        return 2;
    }
    try {
        stage::PackReport report = stage::PackBundle(options.folder, target);
        std::printf("packed %s: bundle '%s', %zu entries, %ju bytes\n", options.output.c_str(),
                    report.name.c_str(), report.entries.size(), report.bytes);
        for (auto& [name, path] : report.templates)
            std::printf("  template %s  (%s)\n", name.c_str(), path.c_str());
        for (const std::string& skipped : report.skipped)
            std::printf("  left out %s\n", skipped.c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pack: %s\n", e.what());
        return 1;
    }
}

// Names the entry for the listing: the "kind" string of a JSON object, or a fixed word. The size
// test comes first because the subtraction is unsigned: for "a.js", 4 - 5 would wrap and substr
// would throw, outside the try. The match is case-sensitive, so "A.JSON" counts as "file".
std::string KindOf(const stage::ZipEntry& entry) {
    if (entry.path.size() < 5 || entry.path.substr(entry.path.size() - 5) != ".json") return "file";
    try {
        stage::Json document = stage::ParseJson(entry.bytes, entry.path);
        if (document.is_object() && document.contains("kind") && document["kind"].is_string())
            return document["kind"].get<std::string>();
        return "text";
    } catch (const std::exception&) {
        // A parse failure becomes a label, so one bad entry does not end the whole listing.
        return "unreadable JSON";
    }
}

int RunList(const std::string& file) {
    try {
        // A device or a FIFO named here would be read for ever; the cap is the one bundles
        // are opened with.
        const std::string bytes = stage::ReadRegularFile(file, stage::ZipLimits{}.maxArchiveBytes);
        const std::string source = "bundle " + file;
        std::vector<stage::ZipEntry> entries = stage::ReadZip(bytes, source);
        const stage::ZipEntry* manifestEntry = nullptr;
        for (const auto& entry : entries)
            if (entry.path == "manifest.json") manifestEntry = &entry;
        if (!manifestEntry)
            throw stage::ContentError(source, "it has no manifest.json, so it is no bundle");
        stage::BundleManifest manifest =
            stage::ReadBundleManifest(manifestEntry->bytes, source + ": manifest.json", entries);
        std::printf("bundle '%s' (%s)\n", manifest.name.c_str(), file.c_str());
        std::printf("templates:\n");
        for (auto& [name, path] : manifest.templates)
            std::printf("  %s  (%s)\n", name.c_str(), path.c_str());
        std::printf("entries:\n");
        for (const auto& entry : entries)
            std::printf("  %-40s %10zu bytes  %s\n", entry.path.c_str(), entry.bytes.size(),
                        KindOf(entry).c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pack --list: %s\n", e.what());
        return 1;
    }
}

pulsereel::CommandRegistration registration{[](CLI::App& app) -> pulsereel::CommandRun {
    auto* sub = app.add_subcommand(
        "pack", "Build a content bundle from a folder, or list what a bundle holds");
    // CLI11 keeps references to these fields and writes them during parsing, after this lambda has
    // returned. The closure returned below shares ownership and so keeps them alive until the
    // command runs.
    auto options = std::make_shared<PackOptions>();
    sub->add_option("DIR", options->folder,
                    "Folder of content files (templates/, materials/, ...)");
    sub->add_option("-o,--output", options->output, "The bundle file to write");
    sub->add_option("--list", options->list, "List the templates and entries of this bundle file");
    return [options] { return options->list.empty() ? RunPack(*options) : RunList(options->list); };
}};

}  // namespace
