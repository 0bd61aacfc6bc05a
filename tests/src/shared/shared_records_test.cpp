// The user data and web catalogue records as the host app writes them, and the button view
// record as a template names its parts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/content/asset_database.h"
#include "engine/content/content_source.h"
#include "engine/content/template.h"
#include "engine/core/stage.h"
#include "src/shared/shared_records.h"
#include "src/shared/view_records.h"

namespace {

// "SONG" stands before "song" in the text and still loses, so an exact key wins whatever the
// order. The keys with no exact match, such as "ImagePath" for imagepath, are then taken without
// regard to case.
TEST(ThemeDataTest, KeysMatchExactlyThenIgnoringCaseAndTheRestIsLeftAlone) {
    ThemeData data = ReadThemeData(R"({
        "SONG": "/music/wrong-case-loses.mp3", "song": "/music/a.mp3",
        "ImagePath": "/p/1.jpg?/p/2.jpg", "canvasmode": "S",
        "particleId": -1, "TRANSITIONID": 3.0, "unknown": {"deep": [1, 2]}
    })");
    EXPECT_EQ(data.song, "/music/a.mp3");
    EXPECT_EQ(data.imagepath, "/p/1.jpg?/p/2.jpg");
    EXPECT_EQ(data.canvasMode, "S");
    EXPECT_EQ(data.particleId, -1);
    // 3.0 counts as a whole number because it has no fraction; 2.5 is refused in the next test.
    EXPECT_EQ(data.transitionId, 3);
    EXPECT_FALSE(data.BGParticle) << "a missing text has no value";

    // An explicit null reads like an absent text, with no value, while absent numbers become 0. A
    // reader of the ids therefore can't tell a missing one from a stored 0.
    ThemeData empty = ReadThemeData(R"({"song": null})");
    EXPECT_FALSE(empty.song);
    EXPECT_EQ(empty.particleId, 0);
    EXPECT_EQ(empty.transitionId, 0);
}

TEST(ThemeDataTest, TextThatIsNotTheRecordIsRefusedWithWhatWasWrong) {
    struct Case {
        const char* json;
        const char* message;
    };
    // Each message is a fragment searched for within what(), so the wording around it may change
    // but the key, the expected type and the found type may not. 4294967296 is 2 to the power 32,
    // which a plain narrowing to 32 bits would turn into 0, a valid-looking id.
    for (const Case& c : {
             Case{"", "not JSON"},
             Case{"{\"song\": ", "not JSON"},
             // Valid JSON syntax whose number no double holds: the parser's overflow is refused
             // too.
             Case{R"({"particleId": 1e309})", "not JSON"},
             Case{"[1, 2]", "expected a JSON object, found array"},
             Case{R"({"particleId": "3"})",
                  "\"particleId\": expected a whole number, found string"},
             Case{R"({"transitionId": 2.5})", "\"transitionId\": expected a whole number"},
             Case{R"({"particleId": 4294967296})", "fits 32 bits"},
             // Above the signed 64-bit range: it must not wrap round to -1 (a random effect).
             Case{R"({"particleId": 18446744073709551615})", "fits 32 bits"},
             Case{R"({"song": 7})", "\"song\": expected a text, found number"},
         }) {
        try {
            ReadThemeData(c.json);
            // Reached only when nothing was thrown. An exception of another type isn't caught here
            // and fails the test as well.
            ADD_FAILURE() << c.json << " was read";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.json << ": " << e.what();
        }
    }
}

// The second entry spells its keys in lower case and has a member the record lacks, so the case
// rule and the tolerance for unknown members hold for the catalogue too.
TEST(WebCatalogueTest, EntriesKeepTheirOrderAndMissingMembersTheirDefaults) {
    auto entries = ReadWebCatalogue(R"([
        {"Id": 7, "BundlePath": "/data/snow.bundle", "Prefab_Name": "Snow", "ThumbnailPath": "https://x/snow.png",
         "IsNew": true, "Name": "Snow"},
        {"id": 2, "name": "Hearts", "extra": 1}
    ])");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Id, 7);
    EXPECT_EQ(entries[0].BundlePath, "/data/snow.bundle");
    EXPECT_EQ(entries[0].Prefab_Name, "Snow");
    EXPECT_EQ(entries[0].ThumbnailPath, "https://x/snow.png");
    EXPECT_TRUE(entries[0].IsNew);
    EXPECT_EQ(entries[1].Id, 2);
    EXPECT_EQ(entries[1].Name, "Hearts");
    EXPECT_EQ(entries[1].BundlePath, "");
    EXPECT_FALSE(entries[1].IsNew);

    // A bare null is an empty catalogue just as [] is, but a single object is refused rather than
    // read as a list of one.
    EXPECT_TRUE(ReadWebCatalogue("null").empty());
    EXPECT_TRUE(ReadWebCatalogue("[]").empty());
    EXPECT_THROW(ReadWebCatalogue(R"({"Id": 1})"), std::invalid_argument);
    EXPECT_THROW(ReadWebCatalogue(R"([{"Id": 1e309}])"), std::invalid_argument);
    try {
        // Entries are counted from zero in the message, so the fault in the second one is reported
        // as "entry 1".
        ReadWebCatalogue(R"([{"Id": 1}, {"IsNew": "yes"}])");
        ADD_FAILURE() << "a wrong member was read";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(
            std::string(e.what()).find("entry 1: WebBundle \"IsNew\": expected true or false"),
            std::string::npos)
            << e.what();
    }
}

// A member nested 100k levels deep would overflow the stack wherever the record is written
// back (the render command edits the user data): both records refuse it as they are read.
TEST(RecordDepthTest, DeeplyNestedRecordsAreRefusedAsTheyAreRead) {
    // The brackets balance, so the text is well-formed JSON and depth is the only reason for the
    // parser to refuse it.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // Each pair holds the start of the expected message and the reader to call. The order must
    // match that of texts below, as one index picks from both.
    const std::pair<std::string, std::function<void(const std::string&)>> records[] = {
        {"the user data is not JSON", [](const std::string& t) { ReadThemeData(t); }},
        {"the web catalogue is not JSON", [](const std::string& t) { ReadWebCatalogue(t); }},
    };
    // The deep value sits in an unknown member of the user data but in the known text "Name" of
    // the catalogue. Both must fail on depth, so the limit has to act before members are matched
    // or their types checked.
    const std::string texts[] = {R"({"song": "s.mp3", "extra": )" + deep + "}",
                                 R"([{"Id": 1, "Name": )" + deep + "}]"};
    for (int i = 0; i < 2; ++i) {
        try {
            records[i].second(texts[i]);
            ADD_FAILURE() << records[i].first << ": read";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(records[i].first), std::string::npos);
            EXPECT_NE(std::string(e.what()).find("nested more than 1024 levels deep"),
                      std::string::npos)
                << e.what();
        }
    }
}

TEST(ThemeButtonsTest, ATemplateNamesItsButtonParts) {
    stage::Engine engine(std::make_unique<stage::FixedClock>(1.0 / 30.0), stage::EngineOptions{1});
    // The process id in the name keeps test runs going on at the same time out of each other's
    // folder.
    const auto folder =
        std::filesystem::temp_directory_path() / ("theme-buttons-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "templates");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the database reads it. Part paths begin with the root's own name: "Snow" is the root
    // itself and "Snow/Icon" its child.
    std::ofstream(folder / "templates/button.json") << R"({
      "kind": "template",
      "root": {
        "name": "Snow",
        "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}, {"type": "ThemeButtons", "fields": {
          "mainButton": "Snow", "icon": "Snow/Icon", "themeName": "Snow/Label", "borderImage": "Snow/Border"}}],
        "children": [
          {"name": "Icon", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
          {"name": "Label", "components": [{"type": "RectTransform"}, {"type": "Text", "fields": {"text": "Snow"}}]},
          {"name": "Border", "components": [{"type": "RectTransform"}, {"type": "Image"}]}
        ]
      }
    })";
    {
        // The inner block ends the database's life before the folder it reads from is removed.
        stage::AssetDatabase database(std::make_shared<stage::DirectorySource>(folder));
        auto& root = database.Load<stage::Template>("templates/button.json")->Instantiate();
        auto* view = root.GetComponent<ThemeButtons>();
        ASSERT_TRUE(view);
        // The path names an object, and the field's type picks the component on it: "Snow" also
        // has an Image, yet mainButton gets the Button.
        EXPECT_EQ(view->mainButton.Get(), root.GetComponent<stage::Button>());
        EXPECT_EQ(view->icon->gameObject().name(), "Icon");
        EXPECT_EQ(view->themeName->text(), "Snow");
        EXPECT_EQ(view->borderImage->gameObject().name(), "Border");
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
