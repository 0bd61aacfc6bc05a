// The built-in catalogue rows as shipped: every entry in content/catalogue/ loads, names a
// template with the root component its catalogue needs and a thumbnail picture, and the ids of
// each catalogue are distinct, so that an id in the user data picks exactly one entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/content/asset_database.h"
#include "engine/content/template.h"
#include "engine/core/stage.h"
#include "src/catalogue/catalogue_templates.h"
#include "src/slideshow/particle_effect_data.h"
#include "src/slideshow/slide_images.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> EntriesIn(const std::string& catalogue) {
    std::vector<std::string> paths;
    for (const auto& entry :
         fs::directory_iterator(fs::path(PULSEREEL_SOURCE_DIR) / "content/catalogue" / catalogue))
        paths.push_back("catalogue/" + catalogue + "/" + entry.path().filename().string());
    return paths;
}

// Loads every entry of one catalogue; `Root` is the component its templates' roots carry.
template <class Entry, class Root>
void ExpectEveryEntryLoads(const std::string& catalogue) {
    stage::LogCapture log;
    stage::Engine engine(std::make_unique<stage::FixedClock>(1.0 / 30), stage::EngineOptions{1});
    const std::vector<std::string> paths = EntriesIn(catalogue);
    ASSERT_GE(paths.size(), 8u) << catalogue;
    std::set<int> ids;
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        std::shared_ptr<Entry> entry;
        ASSERT_NO_THROW(entry = stage::AssetDatabase::Main().Load<Entry>(path));
        EXPECT_TRUE(ids.insert(entry->templateId).second) << "id " << entry->templateId;
        ASSERT_TRUE(entry->prefab) << "no template";
        EXPECT_NE(entry->prefab->root().template GetComponent<Root>(), nullptr);
        ASSERT_TRUE(entry->thumbnail) << "no thumbnail";
        EXPECT_GT(entry->thumbnail->rect().width, 0);
    }
}

TEST(BuiltInCatalogueEntries, EveryTransitionLoadsWithItsTemplateAndThumbnail) {
    ExpectEveryEntryLoads<TransitionEffectTemplate, SlideImages>("transitions");
}

TEST(BuiltInCatalogueEntries, EveryParticleObjectLoadsWithItsTemplateAndThumbnail) {
    ExpectEveryEntryLoads<ParticleEffectTemplate, ParticleEffectData>("particles");
}

}  // namespace
