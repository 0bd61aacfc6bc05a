// stage — how each kind of content file becomes an asset: the loader table.
//
// A JSON file says what it is with its "kind" ("template", "settings", "material", ...); any
// other file is known by its extension (".png"). Modules register loaders for their kinds
// (the renderer for materials, textures and sprites); a later registration replaces an
// earlier one. A JSON file without "kind" and any file whose extension has no loader is a
// TextAsset holding its bytes.
//
// Registration happens at start-up; loaders may then run on any thread unless their kind
// says otherwise (template loaders build objects and run on the main thread). An extension
// registered as WorkerSafety::AnyThread is one a background load makes ahead of time on its
// workers (background_preparation.h).
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/content/read_context.h"
#include "engine/core/asset.h"

namespace stage {

struct AssetLoadRequest {
    const std::string& path;   // normalised content path
    const std::string& bytes;  // the whole file
    const Json* document;      // the parsed file for JSON kinds, else nullptr
    ReadContext& context;      // problems and dependent assets
};
// Returns the asset, or nullptr after reporting problems to the context.
using AssetLoader = std::function<std::shared_ptr<Asset>(const AssetLoadRequest& request)>;

// Whether a background load may make files of an extension on a worker before the main
// thread asks for them. Only files that stand alone qualify (pictures): their loader names no
// other asset and touches nothing that belongs to the main thread.
enum class WorkerSafety { MainThreadOnly, AnyThread };

class AssetLoaders {
  public:
    static AssetLoaders& Global();

    void RegisterKind(std::string kind, AssetLoader loader);
    // `extension` with its dot, any case: ".png".
    void RegisterExtension(std::string extension, AssetLoader loader,
                           WorkerSafety safety = WorkerSafety::MainThreadOnly);
    AssetLoader FindKind(const std::string& kind) const;
    AssetLoader FindExtension(const std::string& extension) const;
    // MainThreadOnly for an extension without a loader.
    WorkerSafety SafetyOfExtension(const std::string& extension) const;
    std::vector<std::string> kinds() const;

  private:
    AssetLoaders();
    mutable std::mutex mutex_;
    std::unordered_map<std::string, AssetLoader> kinds_;
    struct ExtensionLoader {
        AssetLoader loader;
        WorkerSafety safety = WorkerSafety::MainThreadOnly;
    };
    std::unordered_map<std::string, ExtensionLoader> extensions_;
};

// Makes the asset that the file `path` with contents `bytes` holds. Assets it names are
// loaded through `resolver` and added to `dependencies`. Throws ContentError listing every
// problem of the file.
// `parsed`, when given, is the file already parsed as JSON (on a worker, say).
std::shared_ptr<Asset> LoadAssetFromBytes(
    const std::string& path, const std::string& bytes, const ReadContext::AssetResolver& resolver,
    std::vector<std::shared_ptr<Asset>>* dependencies = nullptr, const Json* parsed = nullptr);

// Reports every top-level key of `document` that is not in `allowed`.
void CheckKeys(const Json& document, std::initializer_list<const char*> allowed,
               ReadContext& context);
// The file name without folders and extensions: "templates/snow.json" -> "snow".
std::string ContentStem(const std::string& path);
// The last extension of the file name, with its dot, in lower case: "a/B.PNG" -> ".png"; ""
// when it has none.
std::string ContentExtension(const std::string& path);

}  // namespace stage
