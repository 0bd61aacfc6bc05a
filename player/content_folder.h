// pulsereel — where the player reads its content from.
//
// In this order: the --content DIR option; the PULSEREEL_CONTENT environment variable; the
// nearest "content" folder above the executable or the working directory (so a build tree
// inside the source tree finds the source tree's content/); and last the source tree's
// content/ folder this binary was built from. Main thread.
#pragma once

#include <filesystem>
#include <string>

namespace stage {
class Engine;
}

namespace pulsereel {

// The folder the rules above choose; `option` is the --content value (empty when not given).
std::filesystem::path ChooseContentFolder(const std::string& option);
// The folder ChooseContentFolder names; throws std::runtime_error ("content folder X does not
// exist") when it is not a folder.
std::filesystem::path ExistingContentFolder(const std::string& option);
// Makes that folder the content of `engine`'s asset database; throws as
// ExistingContentFolder.
std::filesystem::path UseContentFolder(const std::string& option, stage::Engine& engine);

}  // namespace pulsereel
