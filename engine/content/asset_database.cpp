/*
 * Resolves a content path to one shared asset and later decides which assets may go. LoadEntry
 * asks in turn the loaded entries, the assets offered by a PreparedScope, the source and, if
 * allowed, the main database. Loaders call back into Load for their dependencies, so loads nest,
 * and loading_ holds the paths in progress. UnloadUnused marks what is needed, starting from live
 * component fields and outside holders, and drops the remaining entries.
 */
#include "engine/content/asset_database.h"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "engine/content/asset_loaders.h"
#include "engine/content/field_codecs.h"
#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace stage {
namespace {

// Appends the ids in this object's component fields, then descends into the children. Duplicates
// are left in; the set built by CollectLiveReferences removes them.
void CollectFrom(const GameObject& object, std::vector<ObjectId>& out) {
    for (const auto& component : object.components()) {
        for (const FieldInfo* field : component->Type().AllFields())
            FieldCodecs::Global().Collect(field->type, field->address(*component), out);
    }
    for (GameObject* child : object.children()) CollectFrom(*child, out);
}

// A folder named "content" counts only when it holds content: a build tree has folders of
// that name too (the test binaries of tests/content), and they must not win.
bool LooksLikeContent(const std::filesystem::path& folder) {
    std::error_code error;
    for (const char* kind :
         {"scenes", "templates", "settings", "materials", "textures", "fonts", "sprites"})
        if (std::filesystem::is_directory(folder / kind, error)) return true;
    return false;
}

// Tries at most six folders, `start` itself included, and returns the content folder found or an
// empty path. The root is its own parent, which ends the climb early.
std::filesystem::path FindUpwards(std::filesystem::path start) {
    for (int depth = 0; depth < 6 && !start.empty(); ++depth) {
        if (LooksLikeContent(start / "content")) return start / "content";
        if (start == start.parent_path()) break;
        start = start.parent_path();
    }
    return {};
}

}  // namespace

AssetDatabase::AssetDatabase(std::shared_ptr<ContentSource> source) : source_(std::move(source)) {}
AssetDatabase::AssetDatabase(Engine&)
    : AssetDatabase(std::make_shared<DirectorySource>(FindContentFolder())) {}
AssetDatabase::~AssetDatabase() = default;

AssetDatabase& AssetDatabase::Main() {
    if (!Engine::Exists())
        throw std::logic_error(
            "AssetDatabase::Main(): no engine is running (the application's content belongs to "
            "one)");
    return Engine::Current().Service<AssetDatabase>();
}

void AssetDatabase::UseSource(std::shared_ptr<ContentSource> source) {
    UnloadAll();
    // Offers are dropped too, or a later Load could return an asset prepared before the switch.
    offered_.clear();
    source_ = std::move(source);
}

std::filesystem::path AssetDatabase::FindContentFolder() {
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("PULSEREEL_CONTENT"); env && *env) return env;
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        if (auto found = FindUpwards(exe.parent_path()); !found.empty()) return found;
    }
    if (auto found = FindUpwards(std::filesystem::current_path(error)); !found.empty())
        return found;
    return "content";
}

std::shared_ptr<Asset> AssetDatabase::Load(const std::string& path) {
    return LoadEntry(path, nullptr);
}

std::shared_ptr<Asset> AssetDatabase::LoadParsed(const std::string& path, const Json& document) {
    return LoadEntry(path, &document);
}

std::shared_ptr<Asset> AssetDatabase::LoadEntry(const std::string& path, const Json* parsed) {
    std::string normal;
    try {
        normal = NormalizeContentPath(path);
    } catch (const std::invalid_argument& e) {
        throw ContentError(path, e.what());
    }
    // Loaded entries win, so a document passed by LoadParsed is ignored for a path already here.
    if (auto found = entries_.find(normal); found != entries_.end()) return found->second.asset;
    // If a.json names b.json and b.json names a.json, the inner Load of a.json finds its path
    // still in loading_ and throws instead of recursing forever.
    if (loading_.count(normal)) throw ContentError(normal, "refers back to itself");
    if (auto offered = offered_.find(normal); offered != offered_.end()) {
        // A failure stays on offer, so every field that names the file reports it alike.
        if (!offered->second.asset) std::rethrow_exception(offered->second.error);
        std::shared_ptr<Asset> asset = std::move(offered->second.asset);
        offered_.erase(offered);
        entries_[normal] = Entry{asset, {}};
        return asset;
    }
    if (!source_->Exists(normal)) {
        if (fallback_ == Fallback::MainContent && Engine::Exists()) {
            AssetDatabase& main = Main();
            // The main database may itself have the fallback set; without this test it would call
            // itself endlessly. An asset found this way is kept in the main database's entries,
            // not here.
            if (&main != this) return main.Load(normal);
        }
        throw ContentError(normal, "no such file in the " + source_->Describe());
    }

    loading_.insert(normal);
    Entry entry;
    try {
        std::string bytes = source_->Read(normal);
        entry.asset = LoadAssetFromBytes(
            normal, bytes, [this](const std::string& dependency) { return Load(dependency); },
            &entry.dependencies, parsed);
    } catch (...) {
        // Without this, a retry after a failed load would be reported as a circular reference.
        loading_.erase(normal);
        throw;
    }
    loading_.erase(normal);
    auto asset = entry.asset;
    entries_[normal] = std::move(entry);
    return asset;
}

bool AssetDatabase::IsLoaded(const std::string& path) const {
    try {
        return entries_.count(NormalizeContentPath(path)) > 0;
    } catch (const std::invalid_argument&) {
        return false;
    }
}

std::unordered_set<std::string> AssetDatabase::loadedPaths() const {
    std::unordered_set<std::string> paths;
    for (const auto& [path, entry] : entries_) paths.insert(path);
    return paths;
}

AssetDatabase::PreparedScope::PreparedScope(AssetDatabase& database, PreparedAssets prepared)
    : database_(database) {
    for (PreparedAsset& asset : prepared) {
        // Paths already loaded or offered by another scope are skipped and not recorded, so this
        // scope does not withdraw the other's offers when it ends.
        if (database_.entries_.count(asset.path) || database_.offered_.count(asset.path)) continue;
        // LoadEntry rethrows the error when there is no asset, so a record with neither must not
        // be offered.
        if (!asset.asset && !asset.error) continue;
        paths_.push_back(asset.path);
        database_.offered_.emplace(asset.path, std::move(asset));
    }
}

AssetDatabase::PreparedScope::~PreparedScope() {
    for (const std::string& path : paths_) database_.offered_.erase(path);
}

std::unordered_set<ObjectId, ObjectIdHash> CollectLiveReferences() {
    std::vector<ObjectId> ids;
    if (Engine::Exists()) {
        for (Scene* scene : Engine::Current().scenes().loadedScenes())
            for (GameObject* root : scene->GetRootGameObjects()) CollectFrom(*root, ids);
    }
    return {ids.begin(), ids.end()};
}

std::size_t AssetDatabase::UnloadUnused() {
    const auto live = CollectLiveReferences();
    std::unordered_map<const Asset*, const Entry*> byAsset;
    for (auto& [path, entry] : entries_) byAsset[entry.asset.get()] = &entry;

    // Roots: what live objects refer to, and what someone outside holds. Dependencies of a
    // needed asset are needed too; they are held by this database, not by the asset.
    std::unordered_set<const Asset*> needed;
    std::vector<const Entry*> pending;
    for (auto& [path, entry] : entries_) {
        // One count is the entry's own. More may come from an outside holder or from the
        // dependency list of another entry, even an unneeded one.
        if (entry.asset.use_count() > 1 || live.count(entry.asset->id())) {
            needed.insert(entry.asset.get());
            pending.push_back(&entry);
        }
    }
    while (!pending.empty()) {
        const Entry* entry = pending.back();
        pending.pop_back();
        for (const auto& dependency : entry->dependencies) {
            if (!needed.insert(dependency.get()).second) continue;
            // A dependency taken from the main database has no entry here and is not followed.
            if (auto found = byAsset.find(dependency.get()); found != byAsset.end())
                pending.push_back(found->second);
        }
    }

    // A dependency's own shared_ptr count includes the entries that depend on it, so freeing
    // happens in rounds: drop the unneeded entries, then look again at the counts.
    std::size_t freed = 0;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (!needed.count(it->second.asset.get())) {
            it = entries_.erase(it);
            ++freed;
        } else {
            ++it;
        }
    }
    // Say A names B and nothing needs either: B is held by its own entry and by A's list, so it
    // survives the first round. Dropping A lowers its count to 1 and the nested call frees it,
    // giving 2 in total. A nested call follows only a round that freed something, so the recursion
    // ends.
    if (freed > 0) freed += UnloadUnused();
    return freed;
}

// Drops only the database's own holds: an asset that someone else shares stays alive, and prepared
// offers stay in place.
void AssetDatabase::UnloadAll() {
    entries_.clear();
}

}  // namespace stage
