#include "engine/content/content_scene_loader.h"

#include "engine/content/asset_loaders.h"
#include "engine/content/object_tree_reader.h"
#include "engine/core/engine.h"

namespace stage {

ContentSceneLoader::ContentSceneLoader(AssetDatabase& database, std::string folder)
    : database_(database), folder_(std::move(folder)) {}

std::string ContentSceneLoader::PathOf(std::string_view name) const { return folder_ + "/" + std::string(name) + ".json"; }

bool ContentSceneLoader::HasScene(std::string_view name) const {
    if (name.empty() || name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
        return false;
    try {
        return database_.source().Exists(PathOf(name));
    } catch (const std::invalid_argument&) {
        return false;
    }
}

std::vector<std::unique_ptr<GameObject>> ContentSceneLoader::Build(std::string_view name) {
    const std::string path = PathOf(name);
    if (auto found = prepared_.find(path); found != prepared_.end()) {
        std::shared_ptr<Json> document = std::move(found->second);
        prepared_.erase(found);
        return BuildFromDocument(*document, path);
    }
    Json document = ParseJson(database_.source().Read(path), path);
    return BuildFromDocument(document, path);
}

AsyncOperation ContentSceneLoader::Prepare(std::string_view name) {
    const std::string path = PathOf(name);
    std::shared_ptr<ContentSource> source = database_.sharedSource();
    auto parsing = Engine::Current().workers().Run(
        [source, path](AsyncOperation&) { return std::make_shared<Json>(ParseJson(source->Read(path), path)); });
    AsyncOperation ready;
    std::weak_ptr<int> alive = alive_;
    parsing.OnCompleted([this, alive, parsing, ready, path]() mutable {
        if (parsing.failed()) {
            ready.Fail(parsing.error());
            return;
        }
        if (!alive.expired()) prepared_[path] = parsing.result();
        ready.Complete();
    });
    return ready;
}

std::vector<std::unique_ptr<GameObject>> ContentSceneLoader::BuildFromDocument(const Json& document,
                                                                              const std::string& source) {
    ReadContext context(source, [this](const std::string& path) { return database_.Load(path); });
    std::vector<std::unique_ptr<GameObject>> roots;
    if (!document.is_object() || document.value("kind", Json()) != "scene") {
        context.Problem("a scene file is an object with \"kind\": \"scene\"");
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
    reader.Finish(rootPointers);
    context.ThrowIfProblems();
    pinned_ = context.dependencies();
    return roots;
}

}  // namespace stage
