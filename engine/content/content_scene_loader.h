// stage — scenes from content files: "scenes/<name>.json" of a database's source.
//
// A scene file is {"kind": "scene", "roots": [objects...]} in the object format of
// object_tree_reader.h; references by path start with a root's name. Build makes the roots
// as detached trees for the SceneManager, which wakes them when the scene is activated. The
// assets the scene names stay pinned by the loader until the next scene is built, so that a
// held background scene does not lose them to UnloadUnused before it wakes.
//
// For a background load, Prepare reads and parses the file on a worker, so the main thread
// only builds the objects.
//
// Install: engine.scenes().SetLoader(&loader). Main thread.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/content/asset_database.h"
#include "engine/content/read_context.h"
#include "engine/core/scene.h"

namespace stage {

class ContentSceneLoader final : public SceneLoader {
public:
    explicit ContentSceneLoader(AssetDatabase& database, std::string folder = "scenes");

    bool HasScene(std::string_view name) const override;
    // Uses the document Prepare parsed, if there is one; otherwise reads and parses now.
    std::vector<std::unique_ptr<GameObject>> Build(std::string_view name) override;
    // Reads and parses the scene file on a worker (background loads).
    AsyncOperation Prepare(std::string_view name) override;

    // Builds the roots from an already parsed scene document (also used by Build).
    std::vector<std::unique_ptr<GameObject>> BuildFromDocument(const Json& document, const std::string& source);
    std::string PathOf(std::string_view name) const;

private:
    AssetDatabase& database_;
    std::string folder_;
    std::vector<std::shared_ptr<Asset>> pinned_;
    std::unordered_map<std::string, std::shared_ptr<Json>> prepared_;
    // Lets a parse that finishes after the loader is gone see that it is.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace stage
