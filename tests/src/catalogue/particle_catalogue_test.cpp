// The particle catalogue: the built-in row, web catalogues with their bad entries, web loads
// from content bundles with their failures, and the newest selection winning over a web load
// still under way.
#include <nlohmann/json.hpp>

#include "src/catalogue/lazy_thumbnail.h"
#include "src/slideshow/particle_effect_data.h"
#include "tests/src/catalogue/catalogue_fixture.h"

namespace {

using cataloguetest::CatalogueRig;

// Turns the entries into the JSON text that GenerateParticle takes. The boolean that the tests
// pass between thumbnail path and name is not written, so its value has no effect on the
// catalogue. An empty list gives "[]".
std::string Catalogue(const std::vector<WebBundle>& entries) {
    nlohmann::json list = nlohmann::json::array();
    for (const WebBundle& e : entries)
        list.push_back({{"Id", e.Id},
                        {"BundlePath", e.BundlePath},
                        {"Prefab_Name", e.Prefab_Name},
                        {"ThumbnailPath", e.ThumbnailPath},
                        {"Name", e.Name}});
    return list.dump();
}

// The name of the template the live particle object was made from.
std::string LiveParticleName(const CatalogueRig& rig) {
    // With no live object or several, the count is returned in place of a name, such as "(2
    // objects)". A comparison with a template name then fails and shows what was there.
    auto live = rig.LiveParticles();
    return live.size() == 1 ? live[0]->name() : "(" + std::to_string(live.size()) + " objects)";
}

// Whether every web button's thumbnail has been shown or has failed.
bool ThumbnailsSettled(const CatalogueRig& rig) {
    // A button without a LazyThumbnail counts as settled, and so does an empty catalogue. Call
    // this only after GenerateParticle, or it is true at once.
    for (const WebEntry& entry : rig.particles->webEntries()) {
        const LazyThumbnail* thumbnail = entry.button->gameObject().GetComponent<LazyThumbnail>();
        if (thumbnail && (thumbnail->state() == LazyThumbnail::State::Waiting ||
                          thumbnail->state() == LazyThumbnail::State::Loading))
            return false;
    }
    return true;
}

// Ids and positions differ here: id 2 is the second entry, made from "particle_b", and its button
// is child 2 because the row's own child takes place 0.
TEST(ParticleCatalogueTest, ABuiltInSelectionRebuildsTheObjectRecordsItAndMovesTheMark) {
    CatalogueRig rig;
    ASSERT_EQ(rig.particleRow->childCount(), 3u);  // the row's own first child, then P0, P1
    ThemeButtons& first = *rig.ParticleButton(1);
    EXPECT_EQ(first.themeName->text(), "P0");

    // Selecting by id must have the same effects as a click: the live object, the export record
    // and the mark are all checked against the same entry.
    rig.particles->LoadParticleById(2);
    rig.Frames(1);
    EXPECT_EQ(LiveParticleName(rig), "ParticleB");
    EXPECT_EQ(rig.record->exportableParticle, rig.particleEntries[1]->prefab);
    EXPECT_EQ(rig.ui->selectedParticleBtn.Get(), rig.ParticleButton(2));
    ASSERT_NE(rig.buttons->sceneParticlePlugin(), nullptr);

    // Selecting it again rebuilds it: still exactly one object, a new one.
    stage::GameObject* before = rig.LiveParticles().at(0);
    CatalogueRig::Click(*rig.ParticleButton(2));
    rig.Frames(1);
    ASSERT_EQ(rig.LiveParticles().size(), 1u);
    EXPECT_NE(rig.LiveParticles()[0], before);

    // The registry belongs to the object: once it is gone the reference reads as none.
    rig.particles->DestroyParticle();
    rig.Frames(1);
    EXPECT_EQ(rig.buttons->sceneParticlePlugin(), nullptr);
}

// Ids 10 and 11 are new and add buttons; the later catalogue repeats 10, which must replace a
// button and not add one.
TEST(ParticleCatalogueTest, WebButtonsGoInAfterTheFirstChildAndARepeatedIdReplacesItsButton) {
    CatalogueRig rig;
    const std::string thumb = CatalogueRig::Photo("palette.png");
    rig.buttons->GenerateParticle(Catalogue(
        {{10, "a.bundle", "", thumb, false, "Ten"}, {11, "b.bundle", "", thumb, false, "Eleven"}}));
    // The three children from the start plus two web buttons.
    ASSERT_EQ(rig.particleRow->childCount(), 5u);
    // Each web button goes in at place 1. "Ten" goes in first and is pushed to 2 when "Eleven"
    // arrives, so the latest entry stands foremost.
    EXPECT_EQ(rig.particleRow->GetChild(1).name(), "Eleven");
    EXPECT_EQ(rig.particleRow->GetChild(2).name(), "Ten");
    // The thumbnail comes a few frames later, decoded on the workers.
    EXPECT_TRUE(
        rig.FramesUntil([&] { return static_cast<bool>(rig.ParticleButton(1)->icon->sprite()); }));

    // Mark the old "Ten", then replace it: the scene's reference reads as none, not freed memory.
    ThemeButtons* oldTen = rig.ParticleButton(2);
    // The mark is set by hand, without loading anything, so that only the removal of the button
    // can clear it.
    rig.ui->selectedParticleBtn = *oldTen;
    rig.buttons->GenerateParticle(Catalogue({{10, "c.bundle", "", thumb, false, "Ten again"}}));
    // The row is counted after a frame, so that the old button has left it: 5 - 1 + 1 = 5.
    rig.Frames(1);
    EXPECT_TRUE(rig.log.Contains("Removing particle... 10"));
    EXPECT_EQ(rig.particleRow->childCount(), 5u);
    EXPECT_EQ(rig.particleRow->GetChild(1).name(), "Ten again");
    // The mark does not pass to the new button, even though the id is the same.
    EXPECT_FALSE(rig.ui->selectedParticleBtn);
    // Id 11 and the new id 10 remain; the old record of 10 must be gone as well as its button.
    EXPECT_EQ(rig.particles->webEntries().size(), 2u);
}

// Two different thumbnail failures stand between good entries: a file that exists but is no
// picture, and a path that was never written. The good entry after them shows that the rest of the
// list is still handled.
TEST(ParticleCatalogueTest, ABadEntryDropsOnlyItsIconAndATextThatIsNoCatalogueChangesNothing) {
    CatalogueRig rig;
    const std::string good = CatalogueRig::Photo("palette.png");
    const std::string broken = rig.WriteFile("broken.png", "not a picture");
    rig.buttons->GenerateParticle(
        Catalogue({{20, rig.Bundle("first"), "", good, false, "Good one"},
                   {21, rig.Bundle("middle"), "", broken, false, "Broken"},
                   {22, "x.bundle", "", rig.WriteFile("none", "") + "-missing.png", false, "Gone"},
                   {23, "y.bundle", "", good, false, "Good two"}}));
    // All four entries are accepted at once, before any thumbnail has been read, so a bad picture
    // cannot cost an entry its button.
    ASSERT_EQ(rig.particles->webEntries().size(), 4u);
    // Icons may only be checked once each load has ended. Before that, a missing icon could simply
    // mean one still being decoded.
    ASSERT_TRUE(rig.FramesUntil([&] { return ThumbnailsSettled(rig); }));
    for (const char* name : {"Good one", "Broken", "Gone", "Good two"}) {
        stage::GameObject* button = rig.particleRow->Find(name);
        ASSERT_NE(button, nullptr) << name;
        const bool hasIcon =
            static_cast<bool>(button->GetComponent<ThemeButtons>()->icon->sprite());
        EXPECT_EQ(hasIcon, std::string(name).starts_with("Good")) << name;
    }
    // The entry without a thumbnail still loads its effect.
    CatalogueRig::Click(*rig.particleRow->Find("Broken")->GetComponent<ThemeButtons>());
    // The entry names no prefab, yet its effect is found: the bundle holds a single template,
    // "middle".
    ASSERT_TRUE(rig.FramesUntil([&] { return rig.particles->lastLoadedParticle == 21; }));
    EXPECT_EQ(LiveParticleName(rig), "middle");

    const std::size_t children = rig.particleRow->childCount();
    // Each text fails in its own way: no valid JSON, an object where a list is needed, a bare
    // number, and a list whose entry has a text as its id. The entries from before must survive
    // each one.
    for (const char* text : {"{not json", R"({"Id": 3})", "42", R"([{"Id": "three"}])"}) {
        rig.buttons->GenerateParticle(text);
        EXPECT_EQ(rig.particleRow->childCount(), children) << text;
        EXPECT_EQ(rig.particles->webEntries().size(), 4u) << text;
    }
    // One message for each of the four texts. The count is taken before "null" and "[]" are tried,
    // so it says nothing about those two.
    EXPECT_EQ(rig.log.Count("The web catalogue is not a list of entries"), 4u);
    rig.buttons->GenerateParticle("null");
    rig.buttons->GenerateParticle("[]");
    EXPECT_EQ(rig.particleRow->childCount(), children);
}

// "Rain" leaves the prefab name empty and "Snow" gives it, so both ways of finding the template in
// a bundle are used.
TEST(ParticleCatalogueTest, AWebEffectLoadsFromItsBundleAndReplacesTheBundleBefore) {
    CatalogueRig rig;
    const std::string rain = rig.Bundle("rain");
    const std::string snow = rig.Bundle("snow");
    rig.buttons->GenerateParticle(
        Catalogue({{30, rain, "", "", false, "Rain"}, {31, snow, "snow", "", false, "Snow"}}));
    rig.particles->LoadParticleById(30);
    // The cover is up as soon as the call returns, before any frame has run.
    EXPECT_TRUE(rig.ui->previewLoadingPanel->activeSelf());
    // The wait ends when the generator holds the bundle; the object, the record, the mark and the
    // cover must all be up to date by then.
    ASSERT_TRUE(rig.FramesUntil([&] { return rig.buttons->particleAsset.Get() != nullptr; }));
    EXPECT_EQ(LiveParticleName(rig), "rain");
    EXPECT_FALSE(rig.ui->previewLoadingPanel->activeSelf());
    EXPECT_EQ(rig.record->exportableParticle->name(), "rain");
    EXPECT_EQ(rig.ui->selectedParticleBtn.Get(),
              rig.particleRow->Find("Rain")->GetComponent<ThemeButtons>());
    // This second reference is taken while Rain is loaded. It does not keep the bundle alive, so
    // it reads as none once Snow has replaced it.
    stage::Ref<stage::Bundle> rainBundle = rig.buttons->particleAsset;

    CatalogueRig::Click(*rig.particleRow->Find("Snow")->GetComponent<ThemeButtons>());
    ASSERT_TRUE(rig.FramesUntil([&] { return rig.particles->lastLoadedParticle == 31; }));
    // One more frame lets the replaced object go before the live ones are counted.
    rig.Frames(1);
    EXPECT_EQ(LiveParticleName(rig), "snow");
    EXPECT_FALSE(rainBundle) << "the previous web bundle is unloaded";

    // Clicking the effect already shown only takes the cover down.
    rig.ui->previewLoadingPanel->SetActive(true);
    // The cover was raised by hand just before, so finding it down proves that this early exit
    // lowers it too.
    CatalogueRig::Click(*rig.particleRow->Find("Snow")->GetComponent<ThemeButtons>());
    EXPECT_TRUE(rig.log.Contains("Stop loading as this particle is already loaded.!"));
    EXPECT_FALSE(rig.ui->previewLoadingPanel->activeSelf());
}

// A built-in effect is selected first, so that there is a known object, record and mark which each
// failure must leave as they were.
TEST(ParticleCatalogueTest, ABundleThatFailsLeavesThePreviousEffectPlayingSelectedAndRetryable) {
    CatalogueRig rig;
    rig.particles->LoadParticleById(1);
    rig.Frames(1);
    ThemeButtons* selected = rig.ui->selectedParticleBtn.Get();
    // Three ways to fail: a file that is no bundle, a proper bundle without the named template,
    // and a path where no file exists.
    const std::string notBundle = rig.WriteFile("fake.bundle", "PK not a zip at all");
    const std::string rain = rig.Bundle("rain");
    rig.buttons->GenerateParticle(
        Catalogue({{40, notBundle, "", "", false, "Fake"},
                   {41, rain, "no_such_template", "", false, "Wrong"},
                   {42, rig.WriteFile("m", "") + ".gone", "", "", false, "Missing"}}));
    struct Case {
        const char* button;
        const char* logged;
    } cases[] = {{"Fake", "Found an error on LoadAssetBundle()"},
                 {"Wrong", "no_such_template"},
                 {"Missing", "Not File Found..."}};
    for (const Case& c : cases) {
        // Without this, a message from the case before could end the wait below too early.
        rig.log.Clear();
        CatalogueRig::Click(*rig.particleRow->Find(c.button)->GetComponent<ThemeButtons>());
        rig.Frames(3);
        ASSERT_TRUE(rig.FramesUntil([&] { return rig.log.Contains(c.logged); })) << c.button;
        // The message may be logged before the clean-up is finished, so one more frame runs before
        // the state is checked.
        rig.Frames(1);
        EXPECT_FALSE(rig.ui->previewLoadingPanel->activeSelf()) << c.button;
        EXPECT_EQ(LiveParticleName(rig), "ParticleA") << c.button;
        EXPECT_EQ(rig.record->exportableParticle, rig.particleEntries[0]->prefab) << c.button;
        EXPECT_EQ(rig.ui->selectedParticleBtn.Get(), selected) << c.button;
        // Clicking the effect recorded here stops early as already loaded. If a failed id were
        // recorded, a second click on its button would do nothing.
        EXPECT_EQ(rig.particles->lastLoadedParticle, 1) << c.button << ": can be retried";
    }
    // This also covers "Wrong", whose bundle is good in itself but must not be kept.
    EXPECT_FALSE(rig.buttons->particleAsset);
}

// First a built-in choice overtakes a web load, then one web load overtakes another. In both parts
// the late result must change nothing and leave no bundle behind.
TEST(ParticleCatalogueTest, TheNewestSelectionWinsOverAWebLoadStillUnderWay) {
    CatalogueRig rig;
    const std::string rain = rig.Bundle("rain");
    const std::string snow = rig.Bundle("snow");
    rig.buttons->GenerateParticle(
        Catalogue({{50, rain, "", "", false, "Rain"}, {51, snow, "", "", false, "Snow"}}));

    // A web load, then a built-in choice before the bundle is open.
    CatalogueRig::Click(*rig.particleRow->Find("Rain")->GetComponent<ThemeButtons>());
    // The web buttons went in near the front, so the built-in ones are at the end: First, Snow,
    // Rain, P0, P1. The last of the five, index 4, is P1 with id 2.
    CatalogueRig::Click(*rig.ParticleButton(rig.particleRow->childCount() - 1));
    // A stale load gives no sign when it ends, so there is nothing to wait for but time. Checking
    // at once could pass before the bundle had even opened.
    rig.FramesFor(std::chrono::milliseconds(400));
    EXPECT_EQ(LiveParticleName(rig), "ParticleB");
    EXPECT_EQ(rig.particles->lastLoadedParticle, 2);
    EXPECT_EQ(rig.record->exportableParticle, rig.particleEntries[1]->prefab);
    EXPECT_FALSE(rig.buttons->particleAsset);
    EXPECT_TRUE(stage::BundleCache::Main().bundles().empty())
        << "the stale load unloads its bundle";
    EXPECT_FALSE(rig.ui->previewLoadingPanel->activeSelf());

    // Two web loads: the second wins, and only its bundle stays.
    int completions = 0;
    auto startLoads = [&] {
        // Entry 1 is Snow and entry 0 is Rain, so Rain is started last and must win. The loads are
        // started directly, not by clicks, because only this way can the test pass its own
        // completion callback.
        rig.particles->StartTask(rig.particles->LoadAssetBundle(
            rig.particles->webEntries().at(1).record, rig.particles->webEntries().at(1).button,
            [&] { ++completions; }));
        rig.particles->StartTask(rig.particles->LoadAssetBundle(
            rig.particles->webEntries().at(0).record, rig.particles->webEntries().at(0).button,
            [&] { ++completions; }));
    };
    startLoads();
    ASSERT_TRUE(rig.FramesUntil([&] { return rig.particles->lastLoadedParticle == 50; }));
    // Rain may finish first, so the other load gets time to end as well; otherwise the checks
    // below could pass before it had a chance to interfere.
    rig.FramesFor(std::chrono::milliseconds(300));
    // Only the winner reports completion; a caller waiting on the overtaken load is not called
    // back.
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(LiveParticleName(rig), "rain");
    ASSERT_EQ(stage::BundleCache::Main().bundles().size(), 1u);
    EXPECT_EQ(stage::BundleCache::Main().bundles()[0], rig.buttons->particleAsset);
}

// The buttons hang under the generator's object, so destroying the catalogues leaves them in place
// with their handlers still attached.
TEST(ParticleCatalogueTest, ButtonsThatOutliveTheirCatalogueDoNothing) {
    CatalogueRig rig;
    // The entry has neither a prefab name nor a thumbnail path, and it still gets a button, which
    // is looked up by name below.
    rig.buttons->GenerateParticle(
        nlohmann::json::array({{{"Id", 9}, {"BundlePath", "x.bundle"}, {"Name", "Web"}}}).dump());
    stage::Engine::Destroy(rig.particles->gameObject());
    rig.Frames(1);
    // The web button took place 1 and moved P0 to place 2, so this line and the next two press a
    // built-in particle, a web particle and a transition.
    CatalogueRig::Click(*rig.ParticleButton(2));
    CatalogueRig::Click(*rig.particleRow->Find("Web")->GetComponent<ThemeButtons>());
    CatalogueRig::Click(*rig.TransitionButton(0));
    rig.Frames(2);
    // No object and no export record: nothing was selected before, so either one could only come
    // from these clicks.
    EXPECT_TRUE(rig.LiveParticles().empty());
    EXPECT_FALSE(rig.record->exportableParticle);
}

// The button is looked up by its place, the last in the row, and only then by name. With the two
// built-in particles that is index 3, after First, P0 and P1.
TEST(ParticleCatalogueTest, TheMoreButtonGoesLastAndOpensTheStore) {
    CatalogueRig rig;
    rig.particles->GenerateMoreBtn();
    stage::GameObject& more = rig.particleRow->GetChild(rig.particleRow->childCount() - 1);
    EXPECT_EQ(more.name(), "More?");
    ThemeButtons& button = *more.GetComponent<ThemeButtons>();
    EXPECT_EQ(button.themeName->text(), "More?");
    CatalogueRig::Click(button);
    EXPECT_TRUE(rig.log.Contains("Opening particle store..."));
}

}  // namespace
