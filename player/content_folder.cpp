/*
 * Picks the content folder, checks it and hands it to the engine, in three functions that each
 * build on the one before. Choosing may return a path that does not exist; the check turns that
 * into an exception before the asset database is touched.
 */
#include "player/content_folder.h"

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "engine/content/asset_database.h"
#include "engine/content/content_source.h"
#include "engine/core/engine.h"

namespace pulsereel {

std::filesystem::path ChooseContentFolder(const std::string& option) {
    // A given option wins even when it names no folder, so a mistyped path ends in an error
    // instead of silently using other content.
    if (!option.empty()) return option;
    std::filesystem::path found = stage::AssetDatabase::FindContentFolder();
    std::error_code error;
    // With the error code, a path that can't be examined counts as no folder instead of throwing.
    if (std::filesystem::is_directory(found, error)) return found;
#ifdef PULSEREEL_SOURCE_CONTENT
    return PULSEREEL_SOURCE_CONTENT;
#else
    return found;
#endif
}

std::filesystem::path ExistingContentFolder(const std::string& option) {
    std::filesystem::path folder = ChooseContentFolder(option);
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        throw std::runtime_error("content folder " + folder.string() + " does not exist");
    return folder;
}

std::filesystem::path UseContentFolder(const std::string& option, stage::Engine& engine) {
    std::filesystem::path folder = ExistingContentFolder(option);
    engine.Service<stage::AssetDatabase>().UseSource(
        std::make_shared<stage::DirectorySource>(folder));
    return folder;
}

}  // namespace pulsereel
