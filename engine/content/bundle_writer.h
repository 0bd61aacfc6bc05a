// stage — building a content bundle from a folder of content files (the pack command).
//
// Every regular file below the folder becomes an entry under its relative path; hidden
// files and symbolic links are left out, so a pack never picks up something from outside the
// folder. Each JSON file of kind "template" is listed in the manifest under its "name" (or
// its file name). A manifest.json already in the folder only gives the bundle's name.
// Before the bundle is written, it is opened as a bundle again and every template in it is
// loaded: a bundle that would not load is never written.
//
// Main thread (templates build objects).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace stage {

struct PackReport {
    std::string name;
    std::vector<std::pair<std::string, std::string>> templates;  // name -> entry path
    std::vector<std::string> entries;
    std::vector<std::string> skipped;  // hidden files and links, for the user to see
    std::uintmax_t bytes = 0;          // size of the written bundle
};

// Builds `output` from `folder`; throws ContentError (nothing is written then).
PackReport PackBundle(const std::filesystem::path& folder, const std::filesystem::path& output);

}  // namespace stage
