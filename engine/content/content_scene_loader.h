// stage — scenes from content files: "scenes/<name>.json" of a database's source.
//
// A scene file is {"kind": "scene", "roots": [objects...]} in the object format of
// object_tree_reader.h; references by path start with a root's name. Build makes the roots
// as detached trees for the SceneManager, which wakes them when the scene is activated. The
// assets the scene names stay pinned by the loader until the next scene is built, so that a
// held background scene does not lose them to UnloadUnused before it wakes.
//
// For a background load, Prepare reads and parses the file on a worker and makes the pictures
// it names there too (background_preparation.h), so the main thread only builds the objects
// and uploads the pictures.
//
// Install: engine.scenes().SetLoader(&loader). Main thread.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/content/asset_database.h"
#include "engine/content/background_preparation.h"
#include "engine/content/read_context.h"
#include "engine/core/scene.h"

namespace stage {

class ContentSceneLoader final : public SceneLoader {
  public:
    explicit ContentSceneLoader(AssetDatabase& database, std::string folder = "scenes");

    bool HasScene(std::string_view name) const override;
    // Uses the document and pictures Prepare made, if there are some; otherwise reads, parses
    // and decodes now.
    std::vector<std::unique_ptr<GameObject>> Build(std::string_view name) override;
    // Reads and parses the scene file and decodes its pictures on workers (background loads).
    AsyncOperation Prepare(std::string_view name) override;

    // Builds the roots from an already parsed scene document (also used by Build).
    std::vector<std::unique_ptr<GameObject>> BuildFromDocument(const Json& document,
                                                               const std::string& source);
    std::string PathOf(std::string_view name) const;

  private:
    AssetDatabase& database_;
    std::string folder_;
    std::vector<std::shared_ptr<Asset>> pinned_;
    std::unordered_map<std::string, std::shared_ptr<PreparedContentFile>> prepared_;
    // Lets a parse that finishes after the loader is gone see that it is.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace stage
