/*
 * Turns a scene's JSON file into detached object trees, either at once or from a file prepared
 * earlier. Prepare starts the worker job and its completion stores the result by path; a later
 * Build for that path takes it, and otherwise reads the file itself. Both routes end in
 * BuildFromDocument.
 */
#include "engine/content/content_scene_loader.h"

#include "engine/content/asset_loaders.h"
#include "engine/content/object_tree_reader.h"
#include "engine/core/engine.h"

namespace stage {

ContentSceneLoader::ContentSceneLoader(AssetDatabase& database, std::string folder)
    : database_(database), folder_(std::move(folder)) {}

std::string ContentSceneLoader::PathOf(std::string_view name) const {
    return folder_ + "/" + std::string(name) + ".json";
}

bool ContentSceneLoader::HasScene(std::string_view name) const {
    // Rejecting separators keeps a name to a file directly inside the scene folder. A path the
    // source refuses as invalid counts as no scene.
    if (name.empty() || name.find('/') != std::string_view::npos ||
        name.find('\\') != std::string_view::npos)
        return false;
    try {
        return database_.source().Exists(PathOf(name));
    } catch (const std::invalid_argument&) {
        return false;
    }
}

std::vector<std::unique_ptr<GameObject>> ContentSceneLoader::Build(std::string_view name) {
    const std::string path = PathOf(name);
    std::shared_ptr<PreparedContentFile> prepared;
    // Moved out first, because the clear below would otherwise drop it.
    if (auto found = prepared_.find(path); found != prepared_.end())
        prepared = std::move(found->second);
    // Whatever else was prepared belongs to loads the scene manager has given up on; their
    // pictures should not stay in memory.
    prepared_.clear();
    if (prepared) {
        // Held until the build returns, so the loads made while building can use the prepared
        // assets.
        auto offered = database_.UsePrepared(std::move(prepared->assets));
        return BuildFromDocument(*prepared->document, path);
    }
    Json document = ParseJson(database_.source().Read(path), path);
    return BuildFromDocument(document, path);
}

AsyncOperation ContentSceneLoader::Prepare(std::string_view name) {
    const std::string path = PathOf(name);
    auto preparing =
        PrepareContentFile(database_.sharedSource(), path, path, database_.loadedPaths());
    std::weak_ptr<int> alive = alive_;
    // Runs as the operation completes, so the scene manager, which looks at it at the end of
    // a frame, always finds the prepared file here. The operation itself is handed out for
    // its progress and its error.
    preparing.OnCompleted([this, alive, preparing, path]() mutable {
        // The weak pointer is tested before `prepared_` is touched, as `this` may be gone by then.
        // A failed preparation stores nothing, so Build reads the file again.
        if (!preparing.failed() && !alive.expired()) prepared_[path] = preparing.result();
    });
    return preparing;
}

std::vector<std::unique_ptr<GameObject>> ContentSceneLoader::BuildFromDocument(
    const Json& document, const std::string& source) {
    ReadContext context(source, [this](const std::string& path) { return database_.Load(path); });
    std::vector<std::unique_ptr<GameObject>> roots;
    if (!document.is_object() || document.value("kind", Json()) != "scene") {
        context.Problem("a scene file is an object with \"kind\": \"scene\"");
        // Throws at once: the rest of a file of another kind would only add misleading problems.
        context.ThrowIfProblems();
    }
    CheckKeys(document, {"kind", "name", "roots"}, context);
    ObjectTreeReader reader(context);
    if (document.contains("roots")) {
        auto at = context.At("roots");
        const Json& list = document["roots"];
        if (!list.is_array()) {
            context.Expected("a list of root objects", list);
        } else {
            for (std::size_t i = 0; i < list.size(); ++i) {
                auto index = context.At(i);
                if (auto root = reader.ReadTree(list[i])) roots.push_back(std::move(root));
            }
        }
    }
    std::vector<GameObject*> rootPointers;
    for (auto& root : roots) rootPointers.push_back(root.get());
    // Runs after all roots exist, since a reference may name a root later in the list.
    reader.Finish(rootPointers);
    context.ThrowIfProblems();
    // Reached only on success, so a failed build leaves the previous scene's assets pinned.
    pinned_ = context.dependencies();
    return roots;
}

}  // namespace stage
