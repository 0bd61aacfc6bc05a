/*
 * Turns the settings assets of the two catalogue folders into id-sorted lists of entries. Load
 * lists the content paths once, and EntriesIn filters that list by folder and has ReadEntry parse
 * and check each match; a failed check throws and ends the whole load. Templates stay unloaded
 * until TemplateOf asks the same asset database for one.
 */
#include "src/catalogue/built_in_catalogue.h"

#include <algorithm>
#include <filesystem>

#include "engine/content/content_error.h"
#include "engine/content/read_context.h"

namespace {

constexpr const char* kParticleFolder = "catalogue/particles/";
constexpr const char* kTransitionFolder = "catalogue/transitions/";

// Accepts only files directly in the folder, since a further slash means a subfolder. The size
// test comes first, so the subtraction below cannot wrap, and it demands a name before the
// extension: with the 20-character particle folder, "a.json" gives 26 > 25 and passes, while a
// bare ".json" gives 25 and fails.
bool InFolder(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() + 5 && path.compare(0, folder.size(), folder) == 0 &&
           path.compare(path.size() - 5, 5, ".json") == 0 &&
           path.find('/', folder.size()) == std::string::npos;
}

// One entry as content writes it: a settings asset of `type` whose fields hold the catalogue
// id and the template's path.
BuiltInCatalogue::Entry ReadEntry(stage::AssetDatabase& assets, const std::string& path,
                                  const std::string& type) {
    const stage::Json document = stage::ParseJson(assets.source().Read(path), path);
    // The object test runs first, so the type is only looked up in a document that has keys.
    if (!document.is_object() || document.value("type", "") != type)
        throw stage::ContentError(path, "is not a " + type);
    const auto fields = document.find("fields");
    if (fields == document.end() || !fields->is_object())
        throw stage::ContentError(path, "has no fields");
    const auto id = fields->find("id");
    if (id == fields->end() || !id->is_number_integer())
        throw stage::ContentError(path, "has no catalogue id");
    const auto prefab = fields->find("prefab");
    if (prefab == fields->end() || !prefab->is_string() || prefab->get<std::string>().empty())
        throw stage::ContentError(path, "names no template");
    const std::string prefabPath = prefab->get<std::string>();
    return {id->get<int>(), std::filesystem::path(prefabPath).stem().string(), prefabPath};
}

std::vector<BuiltInCatalogue::Entry> EntriesIn(stage::AssetDatabase& assets,
                                               const std::vector<std::string>& paths,
                                               const std::string& folder, const std::string& type) {
    std::vector<BuiltInCatalogue::Entry> entries;
    for (const std::string& path : paths)
        if (InFolder(path, folder)) entries.push_back(ReadEntry(assets, path, type));
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.id < b.id; });
    return entries;
}

}  // namespace

BuiltInCatalogue BuiltInCatalogue::Load(stage::AssetDatabase& assets) {
    const std::vector<std::string> paths = assets.source().List();
    BuiltInCatalogue catalogue;
    // Kept as a plain pointer, not owned: the database must outlive the catalogue, because
    // TemplateOf loads through it.
    catalogue.assets_ = &assets;
    catalogue.particles_ = EntriesIn(assets, paths, kParticleFolder, "ParticleEffectTemplate");
    catalogue.transitions_ =
        EntriesIn(assets, paths, kTransitionFolder, "TransitionEffectTemplate");
    return catalogue;
}

std::shared_ptr<stage::Template> BuiltInCatalogue::TemplateOf(const Entry& entry) const {
    return assets_->Load<stage::Template>(entry.prefabPath);
}

// The result points into the given vector, so it is valid only while that vector lives and keeps
// its elements in place.
const BuiltInCatalogue::Entry* BuiltInCatalogue::Find(const std::vector<Entry>& entries, int id) {
    for (const Entry& entry : entries)
        if (entry.id == id) return &entry;
    return nullptr;
}

// Names come from file stems, so templates in different folders can share one; the entry with the
// lowest id is then found, as the lists are sorted by id.
const BuiltInCatalogue::Entry* BuiltInCatalogue::Find(const std::vector<Entry>& entries,
                                                      const std::string& name) {
    for (const Entry& entry : entries)
        if (entry.name == name) return &entry;
    return nullptr;
}
