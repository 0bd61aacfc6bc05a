// The content services belong to the engine: what one engine loaded or opened is gone with
// it, and the next engine starts from nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/content/asset_database.h"
#include "engine/content/bundle.h"
#include "engine/content/bundle_writer.h"
#include "engine/content/content_source.h"
#include "engine/content/template.h"
#include "engine/content/text_asset.h"
#include "engine/core/stage.h"
#include "tests/engine/content/content_fixture.h"

namespace stage::testing {
namespace {

class Signpost : public Component {
    STAGE_COMPONENT(Signpost, Component)

  public:
    Ref<TextAsset> note;
};
STAGE_REGISTER(Signpost) {
    type.Field("note", &Signpost::note);
}

std::unique_ptr<Engine> NewEngine() {
    return std::make_unique<Engine>(std::make_unique<FixedClock>(1.0 / 30.0), EngineOptions{1});
}

TEST(EngineServices, EachEngineGetsFreshContentAndNoneOutlivesIt) {
    ScratchFolder content;
    content.Write("notes/first.txt", "first");
    Ref<Asset> note;
    {
        auto engine = NewEngine();
        AssetDatabase& database = AssetDatabase::Main();
        EXPECT_EQ(&database, &engine->Service<AssetDatabase>());
        database.UseSource(std::make_shared<DirectorySource>(content.path()));
        note = Ref<Asset>(database.Load("notes/first.txt").get());
        EXPECT_EQ(dynamic_cast<TextAsset&>(*note).text(), "first");
    }
    EXPECT_TRUE(note.IsEmpty());
    try {
        AssetDatabase::Main();
        ADD_FAILURE() << "a database without an engine";
    } catch (const std::logic_error& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("no engine is running"));
    }

    auto engine = NewEngine();
    AssetDatabase& fresh = AssetDatabase::Main();
    EXPECT_EQ(fresh.loadedCount(), 0u);
    EXPECT_FALSE(fresh.IsLoaded("notes/first.txt"));
    EXPECT_EQ(fresh.source().Describe(),
              "content folder " + AssetDatabase::FindContentFolder().string());
}

// A bundle whose template names a note of the application's content is opened and made into
// an object; its engine goes with all of it still in use, and the next engine has no bundle.
TEST(EngineServices, EachEngineOpensItsOwnBundles) {
    ScratchFolder content, pack, files;
    content.Write("notes/shared.txt", "from the application");
    pack.Write("templates/sign.json", R"({"kind": "template", "name": "Sign",
        "root": {"name": "Sign", "components": [{"type": "Signpost", "fields": {"note": "notes/shared.txt"}}]}})");
    const std::filesystem::path file = files.path() / "sign.bundle";

    Ref<Bundle> first;
    Ref<Template> sign;
    {
        auto engine = NewEngine();
        // The cache is asked for before the database on purpose: it still goes first.
        BundleCache& cache = BundleCache::Main();
        AssetDatabase::Main().UseSource(std::make_shared<DirectorySource>(content.path()));
        PackBundle(pack.path(), file);
        first = Bundle::Open(file);
        EXPECT_EQ(cache.Find(file), first);
        sign = first->LoadTemplate("Sign");
        GameObject& made = sign->Instantiate();
        EXPECT_EQ(made.GetComponent<Signpost>()->note->text(), "from the application");
    }
    EXPECT_TRUE(first.IsEmpty());
    EXPECT_TRUE(sign.IsEmpty());
    EXPECT_THROW(BundleCache::Main(), std::logic_error);

    auto engine = NewEngine();
    BundleCache& fresh = BundleCache::Main();
    EXPECT_TRUE(fresh.bundles().empty());
    EXPECT_TRUE(fresh.Find(file).IsEmpty());
    Ref<Bundle> again = Bundle::Open(file);
    EXPECT_TRUE(IsAlive(again));
    EXPECT_EQ(fresh.bundles().size(), 1u);
}

}  // namespace
}  // namespace stage::testing
