/*
 * Opens zip files as bundles of templates and assets, keeps them open for the running engine and
 * frees them again. Bytes pass through one check, which unpacks the entries and validates the
 * manifest against them, before a Bundle is made. The bundle hands its entries to an asset
 * database of its own, and template and asset loads go through that database. Open and OpenAsync
 * ask the cache first and add what they make to it, so opening a file twice gives the same bundle.
 * Unloading ends by taking the bundle out of the cache, which may destroy it.
 */
#include "engine/content/bundle.h"

#include <algorithm>
#include <stdexcept>

#include "engine/content/asset_loaders.h"
#include "engine/content/background_preparation.h"
#include "engine/content/regular_file.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace stage {

// The entries of an opened bundle, as a content source for its own asset database.
class ZipSource final : public ContentSource {
  public:
    ZipSource(std::string name, std::vector<ZipEntry> entries)
        : name_(std::move(name)), entries_(std::move(entries)) {}

    std::string Describe() const override { return "bundle " + name_; }
    bool Exists(const std::string& path) const override {
        // Entry paths are compared exactly, so the request is normalised here and in Read before
        // the search.
        return Find(NormalizeContentPath(path)) != nullptr;
    }
    std::string Read(const std::string& path) const override {
        const std::string normal = NormalizeContentPath(path);
        if (const ZipEntry* entry = Find(normal)) return entry->bytes;
        throw ContentError(normal, "no such entry in the " + Describe());
    }
    std::vector<std::string> List() const override {
        std::vector<std::string> paths;
        for (const ZipEntry& entry : entries_) paths.push_back(entry.path);
        return paths;
    }

  private:
    // Linear search in archive order; if two entries share a path, the first one answers. The
    // pointer refers into entries_ and stays valid as long as the source does, because the vector
    // is not changed after construction.
    const ZipEntry* Find(const std::string& path) const {
        for (const ZipEntry& entry : entries_)
            if (entry.path == path) return &entry;
        return nullptr;
    }
    std::string name_;
    // Not modified after construction, so the const methods can run on several workers at once, as
    // they do while a template's pictures are being prepared.
    std::vector<ZipEntry> entries_;
};

namespace {

constexpr const char* kManifest = "manifest.json";

struct CheckedBundle {
    std::vector<ZipEntry> entries;
    BundleManifest manifest;
};

// Shared by Open, OpenAsync and FromBytes. It touches neither the cache nor any bundle, which lets
// OpenAsync run it on a worker.
CheckedBundle Check(const std::string& bytes, const std::string& source, const ZipLimits& limits) {
    CheckedBundle checked;
    checked.entries = ReadZip(bytes, source, limits);
    auto manifest = std::find_if(checked.entries.begin(), checked.entries.end(),
                                 [](const ZipEntry& e) { return e.path == kManifest; });
    if (manifest == checked.entries.end())
        throw ContentError(source, "it has no manifest.json, so it is no bundle");
    // The entries are passed along so that template paths can be checked against what the archive
    // really holds.
    checked.manifest =
        ReadBundleManifest(manifest->bytes, source + ": manifest.json", checked.entries);
    return checked;
}

}  // namespace

// Reports a wrong kind at once, since the other checks mean little for a foreign document. Later
// problems are noted and the loop goes on, so a single error at the end can cover several bad
// templates.
BundleManifest ReadBundleManifest(const std::string& bytes, const std::string& source,
                                  const std::vector<ZipEntry>& entries) {
    Json document = ParseJson(bytes, source);
    ReadContext context(source);
    BundleManifest manifest;
    // The object test must come first, because value() throws on JSON that is not an object.
    if (!document.is_object() || document.value("kind", Json()) != "bundle") {
        context.Problem("a manifest is an object with \"kind\": \"bundle\"");
        context.ThrowIfProblems();
    }
    CheckKeys(document, {"kind", "format", "name", "templates"}, context);
    // A missing format is accepted; one that is present must equal 1.
    if (document.contains("format") && document["format"] != 1) {
        auto at = context.At("format");
        context.Expected("format 1", document["format"]);
    }
    // Without a string here the name stays empty, and the Bundle constructor falls back to the
    // file's stem.
    if (document.contains("name") && document["name"].is_string())
        manifest.name = document["name"].get<std::string>();
    auto at = context.At("templates");
    // A manifest without "templates" counts as one with an empty object: a valid bundle that
    // offers no templates.
    const Json& templates = document.value("templates", Json::object());
    if (!templates.is_object()) {
        context.Expected("an object of template names and entry paths", templates);
    } else {
        for (auto& [name, path] : templates.items()) {
            auto item = context.At(name);
            if (!path.is_string()) {
                context.Expected("an entry path", path);
                continue;
            }
            // The comparison is exact, without normalising: "./a.json" does not match an entry
            // "a.json". The init-capture gives the structured binding a name the lambda may
            // capture.
            bool present =
                std::any_of(entries.begin(), entries.end(), [&entryPath = path](const ZipEntry& e) {
                    return e.path == entryPath.get<std::string>();
                });
            if (!present) {
                context.Problem("the bundle has no entry '" + path.get<std::string>() + "'");
                continue;
            }
            manifest.templates.emplace_back(name, path.get<std::string>());
        }
    }
    context.ThrowIfProblems();
    return manifest;
}

// The base class reads the name and file before either is moved from; later initialisers must use
// the members, not the emptied parameters. With an empty manifest name, "packs/ui.zip" is named
// "ui".
Bundle::Bundle(std::filesystem::path file, std::vector<ZipEntry> entries, BundleManifest manifest)
    : Asset(manifest.name.empty() ? file.stem().string() : manifest.name),
      file_(std::move(file)),
      manifest_(std::move(manifest)),
      source_(std::make_shared<ZipSource>(file_.filename().string(), std::move(entries))),
      assets_(std::make_unique<AssetDatabase>(source_)) {
    assets_->SetFallback(AssetDatabase::Fallback::MainContent);
    SetContentPath(file_.string());
}

Bundle::~Bundle() = default;

std::string Bundle::Describe() const {
    return "bundle " + file_.filename().string();
}

Ref<Bundle> Bundle::Open(const std::filesystem::path& file, const ZipLimits& limits) {
    if (Ref<Bundle> open = BundleCache::Main().Find(file)) return open;
    // The archive limit is handed to the read itself, so it applies before Check sees the bytes.
    std::string bytes = ReadRegularFile(file, limits.maxArchiveBytes);
    CheckedBundle checked = Check(bytes, "bundle " + file.filename().string(), limits);
    return BundleCache::Main().Add(
        std::make_shared<Bundle>(file, std::move(checked.entries), std::move(checked.manifest)));
}

AsyncResult<Ref<Bundle>> Bundle::OpenAsync(const std::filesystem::path& file,
                                           const ZipLimits& limits) {
    AsyncResult<Ref<Bundle>> result;
    if (Ref<Bundle> open = BundleCache::Main().Find(file)) {
        // Completion is posted rather than done here, so the caller receives the result and can
        // attach its handler first.
        Engine::Current().inbox().Post([result, open]() mutable { result.Complete(open); },
                                       "bundle already open");
        return result;
    }
    // File and limits are captured by value because the job can outlive this call.
    auto checking = Engine::Current().workers().Run([file, limits](AsyncOperation&) {
        std::string bytes = ReadRegularFile(file, limits.maxArchiveBytes);
        return std::make_shared<CheckedBundle>(
            Check(bytes, "bundle " + file.filename().string(), limits));
    });
    checking.OnCompleted([result, checking, file]() mutable {
        if (checking.failed()) {
            result.Fail(checking.error());
            return;
        }
        // Two opens of one file may race; the first to finish is the bundle.
        if (Ref<Bundle> open = BundleCache::Main().Find(file)) {
            result.Complete(open);
            return;
        }
        // The entries are moved out of the worker's result, which saves copying the unpacked bytes
        // but leaves that result emptied.
        auto& checked = *checking.result();
        result.Complete(BundleCache::Main().Add(std::make_shared<Bundle>(
            file, std::move(checked.entries), std::move(checked.manifest))));
    });
    return result;
}

// The bundle is not added to the cache, so the caller's shared_ptr owns it and Unload does not
// free the object. The source text also serves as its file path.
std::shared_ptr<Bundle> Bundle::FromBytes(const std::string& bytes, const std::string& source,
                                          const ZipLimits& limits) {
    CheckedBundle checked = Check(bytes, source, limits);
    return std::make_shared<Bundle>(source, std::move(checked.entries),
                                    std::move(checked.manifest));
}

std::vector<std::string> Bundle::templateNames() const {
    std::vector<std::string> names;
    for (auto& [name, path] : manifest_.templates) names.push_back(name);
    return names;
}

std::vector<std::string> Bundle::entryPaths() const {
    return source_->List();
}

// Null when the manifest has no such name. The pointer refers into manifest_, so code that runs
// later must copy the path, as LoadTemplateAsync does.
const std::string* Bundle::TemplatePath(const std::string& name) const {
    for (auto& [templateName, path] : manifest_.templates)
        if (templateName == name) return &path;
    return nullptr;
}

Ref<Template> Bundle::LoadTemplate(const std::string& name) {
    if (!loaded_) throw ContentError(Describe(), "is unloaded");
    const std::string* path = TemplatePath(name);
    if (!path) throw ContentError(Describe(), "holds no template named '" + name + "'");
    // The manifest check proves that the entry exists, not what kind it is, hence the cast and the
    // test after it.
    auto asset = std::dynamic_pointer_cast<Template>(assets_->Load(*path));
    if (!asset) throw ContentError(Describe(), "entry '" + *path + "' is not a template");
    return Ref<Template>(asset.get());
}

AsyncResult<Ref<Template>> Bundle::LoadTemplateAsync(const std::string& name) {
    AsyncResult<Ref<Template>> result;
    Inbox& inbox = Engine::Current().inbox();
    const std::string* path = TemplatePath(name);
    if (!loaded_ || !path) {
        std::string error =
            Describe() + (loaded_ ? ": holds no template named '" + name + "'" : ": is unloaded");
        inbox.Post([result, error]() mutable { result.Fail(error); }, "template load");
        return result;
    }
    std::string entry = *path;
    if (assets_->IsLoaded(entry)) {
        Ref<Template> loaded = LoadTemplate(name);
        inbox.Post([result, loaded]() mutable { result.Complete(loaded); }, "template load");
        return result;
    }
    // Parsing and picture decoding are the slow parts of a large template and need no
    // objects, so they run on workers; the tree itself is built on the main thread.
    auto preparing =
        PrepareContentFile(source_, entry, Describe() + ": " + entry, assets_->loadedPaths());
    // The bundle may be unloaded while the workers run, so the callback holds a Ref, which then
    // reads empty, instead of a raw this. The workers share ownership of source_, so the entry
    // bytes outlast the bundle.
    Ref<Bundle> self(this);
    preparing.OnCompleted([result, preparing, self, entry, name]() mutable {
        Bundle* bundle = self.Get();
        if (preparing.failed()) {
            result.Fail(preparing.error());
            return;
        }
        // Both tests are needed: the Ref is empty once the bundle is destroyed, while a bundle
        // still owned elsewhere can be alive but unloaded.
        if (!bundle || !bundle->loaded_) {
            result.Fail("the bundle was unloaded before template '" + name + "' was loaded");
            return;
        }
        try {
            PreparedContentFile& prepared = *preparing.result();
            // The pictures must be offered before the tree is built. The returned object is kept
            // in a named variable so that it lives past LoadParsed, which is when the pictures are
            // asked for.
            auto offered = bundle->assets_->UsePrepared(std::move(prepared.assets));
            auto asset = std::dynamic_pointer_cast<Template>(
                bundle->assets_->LoadParsed(entry, *prepared.document));
            if (!asset)
                throw ContentError(bundle->Describe(), "entry '" + entry + "' is not a template");
            result.Complete(Ref<Template>(asset.get()));
        } catch (const std::exception& e) {
            result.Fail(e.what());
        }
    });
    return result;
}

std::shared_ptr<Asset> Bundle::LoadAsset(const std::string& path) {
    if (!loaded_) throw ContentError(Describe(), "is unloaded");
    return assets_->Load(path);
}

// Backs LoadAllAssets. An unloaded bundle gives an empty list here, where LoadAsset would throw.
std::vector<std::shared_ptr<Asset>> Bundle::LoadEveryEntry() {
    std::vector<std::shared_ptr<Asset>> assets;
    if (!loaded_) return assets;
    for (const std::string& path : source_->List()) {
        // The manifest describes the bundle and is not an asset, so loading it would just log an
        // error.
        if (path == kManifest) continue;
        try {
            assets.push_back(assets_->Load(path));
        } catch (const std::exception& e) {
            Log::Error(Describe() + ": " + e.what());
        }
    }
    return assets;
}

void Bundle::Unload(bool unloadAllLoadedObjects) {
    if (!loaded_) return;
    // Cleared before anything is torn down, so a load or second Unload reached from the teardown
    // finds the bundle already unloaded. The code below therefore calls assets_ directly, as
    // LoadAsset would now throw.
    loaded_ = false;
    if (unloadAllLoadedObjects) {
        // Must run before UnloadAll, while the loaded templates can still be reached to destroy
        // their instances. Entries that were not loaded are passed over rather than loaded just
        // for this.
        for (const std::string& path : source_->List()) {
            if (!assets_->IsLoaded(path)) continue;
            try {
                if (auto made = std::dynamic_pointer_cast<Template>(assets_->Load(path)))
                    made->DestroyInstances();
            } catch (const std::exception&) {
                // Only loaded entries are looked at, and those load from the cache.
            }
        }
    }
    assets_->UnloadAll();
    // Last: this may free the bundle itself.
    if (cache_) cache_->Remove(*this);
}

BundleCache::BundleCache(Engine& engine) {
    // Asked for first, so that the database is made before the cache and goes after it.
    engine.Service<AssetDatabase>();
}

BundleCache& BundleCache::Main() {
    if (!Engine::Exists())
        throw std::logic_error(
            "BundleCache::Main(): no engine is running (opened bundles belong to one)");
    return Engine::Current().Service<BundleCache>();
}

Ref<Bundle> BundleCache::Find(const std::filesystem::path& file) const {
    std::error_code error;
    // Resolving both sides lets different spellings of one file match, such as "mods/../ui.zip"
    // and "ui.zip" when mods is a plain folder.
    auto wanted = std::filesystem::weakly_canonical(file, error);
    for (const auto& bundle : bundles_) {
        if (bundle->file() == file ||
            std::filesystem::weakly_canonical(bundle->file(), error) == wanted)
            return Ref<Bundle>(bundle.get());
    }
    return {};
}

// Does not look for duplicates; Open and OpenAsync call Find first. The Ref is taken before the
// move, which leaves the parameter null. Setting cache_ is what lets Unload remove the bundle
// later.
Ref<Bundle> BundleCache::Add(std::shared_ptr<Bundle> bundle) {
    Ref<Bundle> ref(bundle.get());
    bundle->cache_ = this;
    bundles_.push_back(std::move(bundle));
    return ref;
}

void BundleCache::Remove(const Bundle& bundle) {
    // Moved out first: erasing runs the bundle's destructor, which must not run while the
    // vector is being changed.
    std::shared_ptr<Bundle> keep;
    for (auto it = bundles_.begin(); it != bundles_.end(); ++it) {
        if (it->get() == &bundle) {
            // If this was the last owner, the bundle is destroyed when keep leaves scope, after
            // the vector is whole again; the caller must not touch the bundle after that.
            keep = std::move(*it);
            bundles_.erase(it);
            break;
        }
    }
}

std::vector<Ref<Bundle>> BundleCache::bundles() const {
    std::vector<Ref<Bundle>> list;
    for (const auto& bundle : bundles_) list.emplace_back(bundle.get());
    return list;
}

void BundleCache::Clear() {
    // Each Unload calls Remove, which erases from bundles_, so the loop walks a copy. The copy
    // also keeps the bundles alive until all are unloaded.
    std::vector<std::shared_ptr<Bundle>> all = bundles_;
    for (const auto& bundle : all) bundle->Unload(false);
    bundles_.clear();
}

}  // namespace stage
