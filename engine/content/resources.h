// stage — built-in resources, read by path.
//
// Resources live under "resources/" in the application's content (AssetDatabase::Main()).
// A resource path leaves out that folder and, if it likes, the file's extension:
// "Materials/GrayscaleEffect" finds "resources/Materials/GrayscaleEffect.json". A backslash
// is a separator ("OnLoadJson\OnLoadUserDataTransition").
//
// A missing resource, or one of another type than asked for, gives nullptr; a resource file
// that is broken is reported in the engine log and also gives nullptr.
//
// Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/content/asset_database.h"
#include "engine/content/text_asset.h"

namespace stage {

class Resources {
  public:
    // The content path that `path` names, or nothing when there is no such resource.
    static std::optional<std::string> Locate(const std::string& path);

    static std::shared_ptr<Asset> Load(const std::string& path);
    template <class T>
    static std::shared_ptr<T> Load(const std::string& path) {
        return std::dynamic_pointer_cast<T>(Load(path));
    }
    // The text of a resource file of any kind, or nothing.
    static std::optional<std::string> LoadText(const std::string& path);
};

}  // namespace stage
