// A web catalogue as a hostile or careless host may send it: more entries than a row can
// hold, names and texts of megabytes, thumbnails that are devices, FIFOs or huge files. Each
// is bounded and logged, and thumbnails are read off the main thread as the row shows them.
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <nlohmann/json.hpp>

#include "src/catalogue/button_row_layout.h"
#include "src/catalogue/lazy_thumbnail.h"
#include "src/catalogue/thumbnail_loader.h"
#include "src/catalogue/web_catalogue_limits.h"
#include "tests/src/catalogue/catalogue_fixture.h"

namespace {

using cataloguetest::CatalogueRig;

std::string Catalogue(int count, const std::string& thumbnail, const std::string& name = "E") {
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < count; ++i)
        list.push_back({{"Id", 1000 + i},
                        {"BundlePath", "e.bundle"},
                        {"ThumbnailPath", thumbnail},
                        {"Name", name + std::to_string(i)}});
    return list.dump();
}

const LazyThumbnail& ThumbnailOf(const WebEntry& entry) {
    return *entry.button->gameObject().GetComponent<LazyThumbnail>();
}

bool Settled(const LazyThumbnail& thumbnail) {
    return thumbnail.state() == LazyThumbnail::State::Shown ||
           thumbnail.state() == LazyThumbnail::State::Failed;
}

TEST(WebCatalogueBoundsTest, EntriesPastWhatARowHoldsAreLeftOutAndLogged) {
    CatalogueRig rig;
    const std::size_t over = catalogue::kMaxWebEntries + 25;
    rig.buttons->GenerateParticle(Catalogue(static_cast<int>(over), ""));
    EXPECT_EQ(rig.particles->webEntries().size(), catalogue::kMaxWebEntries);
    EXPECT_TRUE(rig.log.Contains("the first 500 are taken and 25 left out"));
    // A later catalogue with new ids finds the row full; one that replaces an entry is taken.
    rig.buttons->GenerateParticle(R"([{"Id": 1, "Name": "new"}, {"Id": 1000, "Name": "again"}])");
    EXPECT_EQ(rig.particles->webEntries().size(), catalogue::kMaxWebEntries);
    EXPECT_TRUE(rig.log.Contains("1 more are left out"));
    EXPECT_NE(rig.particleRow->Find("again"), nullptr);
}

TEST(WebCatalogueBoundsTest, NamesAreCutAndOverlongPathsAndTextsRefused) {
    // A name of a megabyte (in two-byte characters) becomes a label, cut at a character.
    std::string huge;
    for (int i = 0; i < 500'000; ++i) huge += "\xC3\xA9";
    CatalogueRig fresh;
    fresh.buttons->GenerateParticle(Catalogue(1, "", huge));
    ASSERT_EQ(fresh.particles->webEntries().size(), 1u);
    const std::string& name = fresh.particles->webEntries()[0].record.Name;
    EXPECT_LE(name.size(), catalogue::kMaxNameBytes);
    EXPECT_EQ(name, catalogue::CutUtf8(huge, catalogue::kMaxNameBytes));
    EXPECT_EQ(name.size() % 2, 0u) << "no half character";
    EXPECT_TRUE(fresh.log.Contains("its name of 1000001 bytes is cut to"));

    // A path longer than any file's drops its entry; a text over the limit is not read at all.
    fresh.buttons->GenerateParticle(Catalogue(1, std::string(5000, 'p')));
    EXPECT_TRUE(fresh.log.Contains("is left out: a path of it is 5000 bytes long"));
    fresh.buttons->GenerateParticle(
        Catalogue(1, "", std::string(catalogue::kMaxCatalogueTextBytes, 'n')));
    EXPECT_TRUE(fresh.log.Contains("a catalogue may be; it is not read"));
    EXPECT_EQ(fresh.particles->webEntries().size(), 1u);
}

TEST(WebCatalogueBoundsTest, ThumbnailsLoadAsTheirButtonsComeIntoView) {
    CatalogueRig rig;
    // A 400-unit screen over a row of 100-unit buttons laid out side by side.
    rig.buttons->gameObject().rectTransform()->SetSizeDelta({400, 200});
    rig.particleRow->AddComponent<ButtonRowLayout>().spacing = 0;
    rig.buttons->GenerateParticle(Catalogue(60, CatalogueRig::Photo("palette.png")));
    const auto& entries = rig.particles->webEntries();
    ASSERT_EQ(entries.size(), 60u);
    // Web buttons stand in reverse order: the last entry is nearest the row's start.
    ASSERT_TRUE(rig.FramesUntil([&] { return Settled(ThumbnailOf(entries.back())); }));
    rig.Frames(5);
    std::size_t shown = 0;
    for (const WebEntry& entry : entries) shown += Settled(ThumbnailOf(entry));
    EXPECT_GT(shown, 0u);
    EXPECT_LT(shown, 20u) << "only the buttons near the screen";
    EXPECT_EQ(ThumbnailOf(entries.front()).state(), LazyThumbnail::State::Waiting);
    EXPECT_TRUE(entries.back().button->icon->sprite());
    // The picture is decoded at the size a button shows it.
    EXPECT_LE(entries.back().button->icon->sprite()->texture()->width(), catalogue::kThumbnailSize);

    // Scrolled to the far end, the first entries come in.
    rig.particleRow->rectTransform()->SetAnchoredPosition({-5600, 0});
    EXPECT_TRUE(rig.FramesUntil([&] { return Settled(ThumbnailOf(entries.front())); }));
}

TEST(WebCatalogueBoundsTest, AThumbnailThatIsNoRegularFileOrTooLargeCostsOnlyItsIcon) {
    CatalogueRig rig;
    const auto fifo = rig.folder / "thumb-fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = rig.WriteFile("big.png", "");
    std::filesystem::resize_file(big, catalogue::kThumbnailFileLimit + 1);
    struct Case {
        std::string path;
        const char* reason;
    };
    const std::vector<Case> cases = {{"/dev/zero", "is a character device"},
                                     {fifo.string(), "is a FIFO"},
                                     {rig.folder.path().string(), "is a folder"},
                                     {big, "bytes, more than the 8 MB it may be"}};
    nlohmann::json list = nlohmann::json::array();
    for (std::size_t i = 0; i < cases.size(); ++i)
        list.push_back({{"Id", 50 + static_cast<int>(i)},
                        {"BundlePath", rig.Bundle("b" + std::to_string(i))},
                        {"ThumbnailPath", cases[i].path},
                        {"Name", "T" + std::to_string(i)}});
    rig.buttons->GenerateParticle(list.dump());
    const auto& entries = rig.particles->webEntries();
    ASSERT_EQ(entries.size(), cases.size());
    ASSERT_TRUE(rig.FramesUntil([&] {
        return std::all_of(entries.begin(), entries.end(),
                           [](const WebEntry& e) { return Settled(ThumbnailOf(e)); });
    }));
    for (const Case& c : cases) {
        EXPECT_TRUE(rig.log.Contains(c.reason)) << c.path;
    }
    for (const WebEntry& entry : entries) {
        EXPECT_EQ(ThumbnailOf(entry).state(), LazyThumbnail::State::Failed);
        EXPECT_FALSE(entry.button->icon->sprite());
    }
    // The button still loads its effect.
    CatalogueRig::Click(*entries[1].button);
    EXPECT_TRUE(rig.FramesUntil([&] { return rig.particles->lastLoadedParticle == 51; }));
}

}  // namespace
