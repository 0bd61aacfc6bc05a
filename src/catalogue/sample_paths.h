// The built-in samples name their media by paths relative to the content folder
// ("sample/photos/aqua.jpg"), because the app's files sit wherever the app is installed. Before
// a sample goes through the host's entry points, these turn those paths into files of the
// content folder, exactly as the host would send them; absolute paths and web addresses stay
// as they are. A text that does not parse is handed on unchanged, so the intake reports it.
#pragma once

#include <filesystem>
#include <string>

namespace samplepaths {

// "song" and every "?"-separated part of "imagepath".
std::string UserDataInFolder(const std::string& json, const std::filesystem::path& folder);
// "BundlePath" and "ThumbnailPath" of every entry.
std::string CatalogueInFolder(const std::string& json, const std::filesystem::path& folder);
// The folder of the application's content, or empty when it is not a folder on disk.
std::filesystem::path ContentFolder();

}  // namespace samplepaths
