// stage — the asset database: assets by content path, loaded once and shared.
//
// Load(path) reads the file from the database's source, makes the asset through the loader
// table (asset_loaders.h) and keeps it, with the assets it named, until UnloadUnused finds
// that nothing needs it any more. "Needed" means: a registered field of a component in a
// loaded scene refers to it, someone outside the database holds a shared_ptr to it, or a
// needed asset depends on it. Whatever UnloadUnused frees reads empty through every Ref.
//
// The application's content is the engine's database (engine.Service<AssetDatabase>(), or
// AssetDatabase::Main() for the running engine): it is made on first use and goes with its
// engine, so the next engine starts with nothing loaded. It reads $PULSEREEL_CONTENT when
// set, otherwise the nearest "content" folder above the executable or the working directory,
// until UseSource points it elsewhere. Other databases (a bundle's, a tool's) are plain
// objects made from a source.
//
// Main thread.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/content/content_error.h"
#include "engine/content/content_source.h"
#include "engine/content/prepared_asset.h"
#include "engine/content/read_context.h"
#include "engine/core/asset.h"

namespace stage {

class Engine;

class AssetDatabase {
  public:
    explicit AssetDatabase(std::shared_ptr<ContentSource> source);
    // The engine's database, on the folder FindContentFolder names.
    explicit AssetDatabase(Engine& engine);
    ~AssetDatabase();
    AssetDatabase(const AssetDatabase&) = delete;
    AssetDatabase& operator=(const AssetDatabase&) = delete;

    // The running engine's database; throws std::logic_error when no engine is running.
    static AssetDatabase& Main();
    // Where the engine's database looks for content unless told otherwise.
    static std::filesystem::path FindContentFolder();

    // Reads from `source` from now on (tests, the player's --content flag). Everything loaded
    // from the old source is freed first, so it reads empty through every Ref.
    void UseSource(std::shared_ptr<ContentSource> source);

    ContentSource& source() const { return *source_; }
    // The source as a shared handle, for work that may outlive this call (workers).
    std::shared_ptr<ContentSource> sharedSource() const { return source_; }
    // Whether paths this database's source does not have are asked of the running engine's
    // database (a bundle falls back to the application's content). That database is looked
    // up at each such load, so a bundle never points at one that went with its engine; with
    // no engine running, such a path is simply missing.
    enum class Fallback { None, MainContent };
    void SetFallback(Fallback fallback) { fallback_ = fallback; }

    // The asset at `path`; throws ContentError (with every problem of the file) when it cannot
    // be loaded. A backslash in `path` is a separator.
    std::shared_ptr<Asset> Load(const std::string& path);
    // As Load, with the file already parsed as JSON (by a worker).
    std::shared_ptr<Asset> LoadParsed(const std::string& path, const Json& document);
    // As Load, and the asset must be a T.
    template <class T>
    std::shared_ptr<T> Load(const std::string& path) {
        std::shared_ptr<Asset> asset = Load(path);
        auto typed = std::dynamic_pointer_cast<T>(asset);
        if (!typed) {
            throw ContentError(asset->contentPath(), "is a " + std::string(asset->TypeName()) +
                                                         ", not the " + "kind of asset asked for");
        }
        return typed;
    }
    bool IsLoaded(const std::string& path) const;
    std::size_t loadedCount() const { return entries_.size(); }
    // The normalised paths of every loaded asset (what a background load need not make again).
    std::unordered_set<std::string> loadedPaths() const;

    // While the returned scope lives, a Load of one of `prepared`'s paths takes the asset made
    // ahead of time (or throws its failure) instead of reading and making the file. A path
    // loaded meanwhile keeps the asset it has, so every load of a path shares one asset; what
    // no load takes is dropped with the scope.
    class PreparedScope {
      public:
        PreparedScope(AssetDatabase& database, PreparedAssets prepared);
        ~PreparedScope();
        PreparedScope(const PreparedScope&) = delete;
        PreparedScope& operator=(const PreparedScope&) = delete;

      private:
        AssetDatabase& database_;
        std::vector<std::string> paths_;
    };
    [[nodiscard]] PreparedScope UsePrepared(PreparedAssets prepared) {
        return PreparedScope(*this, std::move(prepared));
    }

    // Frees every asset nothing needs (see above); returns how many were freed.
    std::size_t UnloadUnused();
    // Frees everything the database holds.
    void UnloadAll();

  private:
    struct Entry {
        std::shared_ptr<Asset> asset;
        std::vector<std::shared_ptr<Asset>> dependencies;
    };

    std::shared_ptr<Asset> LoadEntry(const std::string& path, const Json* parsed);

    std::shared_ptr<ContentSource> source_;
    Fallback fallback_ = Fallback::None;
    std::unordered_map<std::string, Entry> entries_;
    std::unordered_set<std::string>
        loading_;  // paths being loaded, to catch a file that needs itself
    std::unordered_map<std::string, PreparedAsset> offered_;  // see PreparedScope
};

// The identities of every object and asset that the registered fields of the components in
// the loaded scenes refer to.
std::unordered_set<ObjectId, ObjectIdHash> CollectLiveReferences();

}  // namespace stage
