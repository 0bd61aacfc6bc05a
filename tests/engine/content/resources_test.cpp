// Built-in resources: found by path under resources/, with or without an extension and with
// backslashes as separators; missing, mistyped and broken ones give nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/content/content_data.h"
#include "engine/content/resources.h"
#include "engine/content/template.h"
#include "tests/engine/content/content_fixture.h"

namespace stage::testing {
namespace {

// Files written to a scratch folder become the source of the main asset database, and the tests
// then ask Resources for them by path. Resources is given no database in these calls, so SetUp has
// to point the main one at the folder first. Good files, a broken one and one outside resources/
// lie side by side, so each refusal has a real cause to meet.
class ResourcesTest : public ContentTest {
  protected:
    void SetUp() override {
        folder.Write("resources/OnLoadJson/SampleData.txt", R"({"photos": []})");
        folder.Write("resources/Templates/Badge.json",
                     R"({"kind": "template", "root": {"name": "Badge"}})");
        folder.Write("resources/Materials/Glow.json",
                     R"({"kind": "material", "name": "Glow", "shader": "UI/Default"})");
        // The key "colour" is what breaks this template; the log must name it as root.colour.
        folder.Write("resources/Broken.json",
                     R"({"kind": "template", "root": {"name": "B", "colour": 1}})");
        folder.Write("outside.txt", "not a resource");
        AssetDatabase::Main().UseSource(std::make_shared<DirectorySource>(folder.path()));
    }
};

TEST_F(ResourcesTest, FoundByPathWithoutExtensionAndWithBackslashes) {
    // The answer has the resources/ prefix, forward slashes and the extension that was found, none
    // of which the request gave.
    EXPECT_EQ(Resources::Locate("OnLoadJson\\SampleData"), "resources/OnLoadJson/SampleData.txt");
    EXPECT_EQ(Resources::LoadText("OnLoadJson/SampleData.txt"), R"({"photos": []})");
    auto badge = Resources::Load<Template>("Templates\\Badge");
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->root().name(), "Badge");
    // Loaded once and shared, like any asset.
    EXPECT_EQ(Resources::Load<Template>("Templates/Badge.json"), badge);
    auto glow = Resources::Load<MaterialDescription>("Materials/Glow");
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->data().shader, "UI/Default");
}

TEST_F(ResourcesTest, MissingMistypedBrokenAndEscapingPathsGiveNothing) {
    EXPECT_EQ(Resources::Load("Templates/Absent"), nullptr);
    EXPECT_EQ(Resources::LoadText("Absent"), std::nullopt);
    // The file exists and is sound, but it holds a material, so asking for a template gives null.
    EXPECT_EQ(Resources::Load<Template>("Materials/Glow"), nullptr);
    EXPECT_EQ(Resources::Load("Broken"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "resource 'Broken' could not be loaded"))
        << log.Text();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "root.colour")) << log.Text();
    // With .txt added, this path would lead to the outside.txt that SetUp wrote, so the empty
    // result comes from the refusal to climb and not from an absent file.
    EXPECT_EQ(Resources::LoadText("../outside"), std::nullopt);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "climbs out of its folder")) << log.Text();
}

}  // namespace
}  // namespace stage::testing
