#include "src/catalogue/built_in_catalogue.h"

#include <algorithm>
#include <filesystem>

#include "src/catalogue/catalogue_templates.h"

namespace {

constexpr const char* kParticleFolder = "catalogue/particles/";
constexpr const char* kTransitionFolder = "catalogue/transitions/";

bool InFolder(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() + 5 && path.compare(0, folder.size(), folder) == 0 &&
           path.compare(path.size() - 5, 5, ".json") == 0 &&
           path.find('/', folder.size()) == std::string::npos;
}

template <class EntryAsset>
std::vector<BuiltInCatalogue::Entry> EntriesIn(stage::AssetDatabase& assets,
                                               const std::vector<std::string>& paths,
                                               const std::string& folder) {
    std::vector<BuiltInCatalogue::Entry> entries;
    for (const std::string& path : paths) {
        if (!InFolder(path, folder)) continue;
        const auto asset = assets.Load<EntryAsset>(path);
        stage::Template* prefab = asset->prefab.Get();
        if (!prefab) throw stage::ContentError(path, "names no template");
        entries.push_back({asset->templateId,
                           std::filesystem::path(prefab->contentPath()).stem().string(),
                           assets.Load<stage::Template>(prefab->contentPath())});
    }
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.id < b.id; });
    return entries;
}

}  // namespace

BuiltInCatalogue BuiltInCatalogue::Load(stage::AssetDatabase& assets) {
    const std::vector<std::string> paths = assets.source().List();
    BuiltInCatalogue catalogue;
    catalogue.particles_ = EntriesIn<ParticleEffectTemplate>(assets, paths, kParticleFolder);
    catalogue.transitions_ = EntriesIn<TransitionEffectTemplate>(assets, paths, kTransitionFolder);
    return catalogue;
}

const BuiltInCatalogue::Entry* BuiltInCatalogue::Find(const std::vector<Entry>& entries, int id) {
    for (const Entry& entry : entries)
        if (entry.id == id) return &entry;
    return nullptr;
}

const BuiltInCatalogue::Entry* BuiltInCatalogue::Find(const std::vector<Entry>& entries,
                                                      const std::string& name) {
    for (const Entry& entry : entries)
        if (entry.name == name) return &entry;
    return nullptr;
}
