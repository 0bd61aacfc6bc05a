// The content services belong to the engine: what one engine loaded or opened is gone with
// it, and the next engine starts from nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/content/asset_database.h"
#include "engine/content/content_source.h"
#include "engine/content/text_asset.h"
#include "engine/core/stage.h"
#include "tests/engine/content/content_fixture.h"

namespace stage::testing {
namespace {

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

}  // namespace
}  // namespace stage::testing
