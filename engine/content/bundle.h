// stage — content bundles: zip files of templates and their assets, loaded at run time.
//
// A bundle holds "manifest.json" ({"kind": "bundle", "name": ..., "templates": {name: path}})
// and the files it names. It is data only: templates are object trees of registered
// component classes, nothing in a bundle is ever executed. The whole file is read into
// memory and checked against ZipLimits (zip_reader.h) before anything is unpacked.
//
// Lifetime: an opened bundle belongs to the engine's BundleCache; callers hold Ref<Bundle>,
// which reads empty once the bundle is unloaded or its engine is gone. Unload(false) frees its
// templates and assets, so References to them read empty, while objects made from them stay;
// Unload(true) destroys those objects too. Paths a bundle does not hold resolve in the
// application's content.
//
// Main thread. OpenAsync reads and checks the file on a worker and completes in the inbox
// phase; LoadTemplateAsync parses and decodes the template's pictures on workers and builds
// the tree on the main thread.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/asset_database.h"
#include "engine/content/template.h"
#include "engine/content/zip_reader.h"
#include "engine/core/async_operation.h"
#include "engine/core/ref.h"

namespace stage {

struct BundleManifest {
    std::string name;
    std::vector<std::pair<std::string, std::string>> templates;  // template name -> entry path
};

class BundleCache;
class ZipSource;

class Bundle final : public Asset {
  public:
    // Use Open / OpenAsync; public for make_shared.
    Bundle(std::filesystem::path file, std::vector<ZipEntry> entries, BundleManifest manifest);
    ~Bundle() override;
    std::string_view TypeName() const override { return "Bundle"; }

    // Reads, checks and registers the bundle at once; throws ContentError.
    static Ref<Bundle> Open(const std::filesystem::path& file, const ZipLimits& limits = {});
    // The same on a worker; fails with the same message as Open would throw.
    static AsyncResult<Ref<Bundle>> OpenAsync(const std::filesystem::path& file,
                                              const ZipLimits& limits = {});
    // Checks bytes that are already in memory (the pack command's own output).
    static std::shared_ptr<Bundle> FromBytes(const std::string& bytes, const std::string& source,
                                             const ZipLimits& limits = {});

    const std::filesystem::path& file() const { return file_; }
    const BundleManifest& manifest() const { return manifest_; }
    std::vector<std::string> templateNames() const;
    // Every entry path, in archive order.
    std::vector<std::string> entryPaths() const;
    bool isLoaded() const { return loaded_; }

    // The template called `name` (as the manifest names it); throws ContentError.
    Ref<Template> LoadTemplate(const std::string& name);
    AsyncResult<Ref<Template>> LoadTemplateAsync(const std::string& name);
    // The asset at entry path `path`; throws ContentError.
    std::shared_ptr<Asset> LoadAsset(const std::string& path);
    // Every entry that loads as a T, in archive order (the manifest is left out). An entry
    // that fails to load is logged and skipped.
    template <class T>
    std::vector<Ref<T>> LoadAllAssets() {
        std::vector<Ref<T>> found;
        for (const std::shared_ptr<Asset>& asset : LoadEveryEntry())
            if (auto* typed = dynamic_cast<T*>(asset.get())) found.emplace_back(typed);
        return found;
    }

    // Frees the bundle (see above). The bundle itself reads empty afterwards.
    void Unload(bool unloadAllLoadedObjects);

  private:
    friend class BundleCache;
    std::vector<std::shared_ptr<Asset>> LoadEveryEntry();
    const std::string* TemplatePath(const std::string& name) const;
    std::string Describe() const;

    std::filesystem::path file_;
    BundleManifest manifest_;
    std::shared_ptr<ZipSource> source_;
    std::unique_ptr<AssetDatabase> assets_;
    // The cache that owns this bundle (set by BundleCache::Add), so it outlives the bundle;
    // none for a bundle made FromBytes.
    BundleCache* cache_ = nullptr;
    bool loaded_ = true;
};

// The opened bundles of an engine, by file: an engine service (engine.Service<BundleCache>(),
// or BundleCache::Main() for the running engine), so the next engine opens its own. Clearing
// it unloads them (objects made from them stay); it never touches the bundle files
// themselves. It is made after, and torn down before, the engine's asset database, which
// its bundles read the application's content through.
class BundleCache {
  public:
    explicit BundleCache(Engine& engine);
    BundleCache(const BundleCache&) = delete;
    BundleCache& operator=(const BundleCache&) = delete;
    // The running engine's cache; throws std::logic_error when no engine is running.
    static BundleCache& Main();

    Ref<Bundle> Find(const std::filesystem::path& file) const;
    Ref<Bundle> Add(std::shared_ptr<Bundle> bundle);
    void Remove(const Bundle& bundle);
    std::vector<Ref<Bundle>> bundles() const;
    void Clear();

  private:
    std::vector<std::shared_ptr<Bundle>> bundles_;
};

// Reads and checks a manifest.json; throws ContentError.
BundleManifest ReadBundleManifest(const std::string& bytes, const std::string& source,
                                  const std::vector<ZipEntry>& entries);

}  // namespace stage
