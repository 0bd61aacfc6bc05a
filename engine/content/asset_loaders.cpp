/*
 * Turns the bytes of one content file into an asset. LoadAssetFromBytes picks a loader, by the
 * "kind" property for .json files and by extension for others, and falls back to a plain text
 * asset. Loaders note problems in the shared ReadContext and may carry on, so that one failure can
 * report several; the problems are thrown together after the loader returns. AssetLoaders is the
 * registry behind the choice, guarded by a mutex.
 */
#include "engine/content/asset_loaders.h"

#include <algorithm>
#include <cctype>

#include "engine/content/content_data.h"
#include "engine/content/object_tree_reader.h"
#include "engine/content/settings_asset.h"
#include "engine/content/template.h"
#include "engine/content/text_asset.h"

namespace stage {
namespace {

std::string Lower(std::string text) {
    // The lambda takes unsigned char because tolower is undefined for most negative values, which
    // a plain char can hold for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::shared_ptr<Asset> LoadTemplate(const AssetLoadRequest& request) {
    const Json& document = *request.document;
    ReadContext& context = request.context;
    CheckKeys(document, {"kind", "name", "root"}, context);
    if (!document.contains("root")) {
        context.Problem("a template needs a \"root\" object");
        return nullptr;
    }
    // The file's stem is the default. A name of the wrong type is noted as a problem and reading
    // goes on, so that faults in the root are reported as well.
    std::string name = ContentStem(request.path);
    if (document.contains("name")) {
        auto at = context.At("name");
        if (document["name"].is_string()) {
            name = document["name"].get<std::string>();
        } else {
            context.Expected("a text", document["name"]);
        }
    }
    ObjectTreeReader reader(context);
    std::unique_ptr<GameObject> root;
    {
        auto at = context.At("root");
        root = reader.ReadTree(document["root"]);
    }
    if (!root) return nullptr;
    // Runs while `root` is still owned here, as the next line moves it into the template.
    reader.Finish({root.get()});
    return std::make_shared<Template>(name, std::move(root));
}

std::shared_ptr<Asset> LoadSettings(const AssetLoadRequest& request) {
    const Json& document = *request.document;
    ReadContext& context = request.context;
    CheckKeys(document, {"kind", "type", "name", "fields"}, context);
    if (!document.contains("type") || !document["type"].is_string()) {
        context.Problem("a settings asset needs a \"type\" naming its registered settings type");
        return nullptr;
    }
    auto asset = SettingsTypes::Global().Read(document["type"].get<std::string>(),
                                              document.value("fields", Json::object()), context);
    if (!asset) return nullptr;
    asset->SetName(ContentStem(request.path));
    if (document.contains("name")) {
        auto at = context.At("name");
        if (document["name"].is_string()) {
            asset->SetName(document["name"].get<std::string>());
        } else {
            context.Expected("a text", document["name"]);
        }
    }
    return asset;
}

}  // namespace

std::string ContentExtension(const std::string& path) {
    std::size_t slash = path.rfind('/');
    std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "v1.2/readme" has no extension, while
    // "a/Photo.PNG" gives ".png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return Lower(path.substr(dot));
}

std::string ContentStem(const std::string& path) {
    std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    // Cuts at the first dot, unlike ContentExtension, which looks for the last:
    // "ui/main.scene.json" gives "main". A name that starts with a dot, such as ".hidden", stays
    // whole.
    if (auto dot = name.find('.'); dot != std::string::npos && dot > 0) name = name.substr(0, dot);
    return name;
}

void CheckKeys(const Json& document, std::initializer_list<const char*> allowed,
               ReadContext& context) {
    if (!document.is_object()) return;
    for (auto& [key, value] : document.items()) {
        // The binding is captured through a name of its own: clang before 16 cannot capture a
        // structured binding, and the fuzz build uses clang.
        auto isKey = [&name = key](const char* a) { return name == a; };
        if (std::find_if(allowed.begin(), allowed.end(), isKey) != allowed.end()) continue;
        std::string known;
        for (const char* a : allowed) known += (known.empty() ? "" : ", ") + std::string(a);
        auto at = context.At(key);
        context.Problem("unknown property '" + key + "' (known: " + known + ")");
    }
}

AssetLoaders& AssetLoaders::Global() {
    // Never deleted, so the table stays usable while other static objects are destroyed at exit.
    static AssetLoaders* loaders = new AssetLoaders();
    return *loaders;
}

AssetLoaders::AssetLoaders() {
    kinds_["template"] = LoadTemplate;
    kinds_["settings"] = LoadSettings;
    // Takes this object by reference because Global() is still initialising its static at this
    // point; calling Global() from within would re-enter that initialisation.
    RegisterContentDataKinds(*this);
}

void AssetLoaders::RegisterKind(std::string kind, AssetLoader loader) {
    std::lock_guard lock(mutex_);
    // Registering a kind again replaces the earlier loader, built-in ones included.
    kinds_[std::move(kind)] = std::move(loader);
}

void AssetLoaders::RegisterExtension(std::string extension, AssetLoader loader,
                                     WorkerSafety safety) {
    std::lock_guard lock(mutex_);
    // The extension must include the dot, to match what ContentExtension returns. A loader
    // registered for ".json" is not consulted by LoadAssetFromBytes, which chooses by kind there.
    extensions_[Lower(std::move(extension))] = {std::move(loader), safety};
}

AssetLoader AssetLoaders::FindKind(const std::string& kind) const {
    std::lock_guard lock(mutex_);
    auto found = kinds_.find(kind);
    // Returns a copy, so the caller runs the loader after the lock is released; an empty one means
    // the kind is unknown.
    return found == kinds_.end() ? AssetLoader{} : found->second;
}

AssetLoader AssetLoaders::FindExtension(const std::string& extension) const {
    std::lock_guard lock(mutex_);
    auto found = extensions_.find(Lower(extension));
    return found == extensions_.end() ? AssetLoader{} : found->second.loader;
}

WorkerSafety AssetLoaders::SafetyOfExtension(const std::string& extension) const {
    std::lock_guard lock(mutex_);
    auto found = extensions_.find(Lower(extension));
    // An extension without an entry is kept on the main thread.
    return found == extensions_.end() ? WorkerSafety::MainThreadOnly : found->second.safety;
}

std::vector<std::string> AssetLoaders::kinds() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (auto& [name, loader] : kinds_) names.push_back(name);
    // Sorted so that the list of known kinds in an error message has a fixed order.
    std::sort(names.begin(), names.end());
    return names;
}

std::shared_ptr<Asset> LoadAssetFromBytes(const std::string& path, const std::string& bytes,
                                          const ReadContext::AssetResolver& resolver,
                                          std::vector<std::shared_ptr<Asset>>* dependencies,
                                          const Json* parsed) {
    ReadContext context(path, resolver);
    std::shared_ptr<Asset> asset;
    const std::string extension = ContentExtension(path);
    if (extension == ".json") {
        // Filled only when no worker has parsed the file already. It must outlive the loader call,
        // which gets a pointer to it.
        Json own;
        if (!parsed) own = ParseJson(bytes, path);
        const Json& document = parsed ? *parsed : own;
        if (document.is_object() && document.contains("kind")) {
            const Json& kind = document["kind"];
            // A kind that is not a string yields an empty loader, and so the same error as an
            // unknown one, thrown before that empty loader could be called.
            AssetLoader loader = kind.is_string()
                                     ? AssetLoaders::Global().FindKind(kind.get<std::string>())
                                     : AssetLoader{};
            if (!loader) {
                std::string known;
                for (const std::string& k : AssetLoaders::Global().kinds())
                    known += (known.empty() ? "" : ", ") + k;
                auto at = context.At("kind");
                context.Expected("a known kind (" + known + ")", kind);
                context.ThrowIfProblems();
            }
            asset = loader({path, bytes, &document, context});
        } else {
            asset = std::make_shared<TextAsset>(ContentStem(path), bytes);
        }
    } else if (AssetLoader loader = AssetLoaders::Global().FindExtension(extension)) {
        asset = loader({path, bytes, nullptr, context});
    } else {
        asset = std::make_shared<TextAsset>(ContentStem(path), bytes);
    }
    // Comes before the null test, so a loader that noted a problem and returned null reports that
    // problem instead of the general message.
    context.ThrowIfProblems();
    if (!asset) throw ContentError(path, "the file did not make an asset");
    asset->SetContentPath(path);
    if (asset->name().empty()) asset->SetName(ContentStem(path));
    if (dependencies) *dependencies = context.dependencies();
    return asset;
}

}  // namespace stage
