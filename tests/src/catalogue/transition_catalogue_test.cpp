// The transition catalogue: the built-in row, selection by id with its fallbacks, the host's
// text form, random mode and its queue.
#include <nlohmann/json.hpp>
#include <set>

#include "tests/src/catalogue/catalogue_fixture.h"

namespace {

using cataloguetest::CatalogueIds;
using cataloguetest::CatalogueRig;

// The rig's default catalogue has three built-in transitions. One click must reach four places:
// the last loaded id, the export record, the slideshow player and the marked button.
TEST(TransitionCatalogueTest, TheBuiltInRowIsLabelledNameSpaceIdAndAClickAppliesAndMarks) {
    CatalogueRig rig;
    ASSERT_EQ(rig.transitionRow->childCount(), 3u);
    // Button indexes count from 0 while ids count from 1, so index 1 is the entry with id 2,
    // labelled "T1 2".
    ThemeButtons& second = *rig.TransitionButton(1);
    EXPECT_EQ(second.themeName->text(), "T1 2");
    EXPECT_EQ(second.icon->sprite().Get(), rig.transitionEntries[1]->thumbnail.Get());

    CatalogueRig::Click(second);
    EXPECT_EQ(rig.transitions->lastLoadedTransition, 2);
    EXPECT_EQ(rig.record->exportableTransition, rig.transitionEntries[1]->prefab);
    // The player gets the same prefab as the record, so the preview shows what an export would
    // contain.
    EXPECT_EQ(rig.player->repeatTranstionPrefab, rig.transitionEntries[1]->prefab);
    EXPECT_EQ(rig.ui->selectedTransitionBtn.Get(), &second);
    EXPECT_EQ(second.borderImage->sprite().Get(), rig.selectedMark.get());

    // The one already shown: logged, nothing rebuilt, the mark stays.
    CatalogueRig::Click(*rig.TransitionButton(0));
    // The first click moved the choice from id 2 to id 1. This second one asks for the id already
    // loaded, which is why the stop message is counted once and not twice.
    CatalogueRig::Click(*rig.TransitionButton(0));
    EXPECT_EQ(rig.log.Count("Stop transition load as it's already loaded..."), 1u);
    EXPECT_EQ(second.borderImage->sprite().Get(), rig.unselectedMark.get());
    EXPECT_EQ(rig.ui->selectedTransitionBtn.Get(), rig.TransitionButton(0));
}

// The three cases sit in their own scopes, so one rig is destroyed before the next is built with a
// different catalogue.
TEST(TransitionCatalogueTest, UnknownIdsFallBackToOneAndAMissingFallbackAppliesNothing) {
    {
        CatalogueRig rig;
        rig.transitions->LoadTransitionById(99);
        EXPECT_EQ(rig.transitions->lastLoadedTransition, 1);
        EXPECT_TRUE(rig.log.Contains(
            "Not found transition as per given id, ID Is :-  99 LOADING RANDOM NOW---->>>>"));
    }
    {
        // The built-in transitions here are 2 and 3, with no id 1. Id 99 is missing and falls back
        // to 1, which is missing too; asking for 1 directly ends the same way. That gives two log
        // lines, a last id still at 0 and an empty record.
        CatalogueRig rig(CatalogueIds{{2, 3}, {1}});
        rig.transitions->LoadTransitionById(99);
        rig.transitions->LoadTransitionById(1);
        EXPECT_EQ(rig.transitions->lastLoadedTransition, 0);
        EXPECT_FALSE(rig.record->exportableTransition);
        EXPECT_EQ(rig.log.Count("No built-in transition with id 1 to fall back on"), 2u);
    }
    {
        CatalogueRig rig(CatalogueIds{{}, {}});
        // With empty catalogues, -2 for a transition and -1 for a particle both ask for a random
        // pick. There is nothing to draw from, so both calls must log and return without applying
        // anything.
        rig.transitions->LoadTransitionById(-2);
        rig.particles->LoadParticleById(-1);
        EXPECT_EQ(rig.log.Count("No built-in transition to pick at random"), 1u);
        EXPECT_EQ(rig.log.Count("No built-in particle to pick at random"), 1u);
        EXPECT_FALSE(rig.record->exportableTransition);
        EXPECT_TRUE(rig.LiveParticles().empty());
    }
}

TEST(TransitionCatalogueTest, MinusTwoNeverDrawsTheLastBuiltInTransition) {
    CatalogueRig rig;
    std::set<int> drawn;
    for (int i = 0; i < 60; ++i) {
        // Resetting to 0 ties the recorded id to this round's draw. A draw that applied nothing
        // would leave 0 in the set and fail the comparison below.
        rig.transitions->lastLoadedTransition = 0;
        rig.transitions->LoadTransitionById(-2);
        drawn.insert(rig.transitions->lastLoadedTransition);
    }
    // Of the ids 1, 2 and 3, the last one stays out of the draw. Sixty rounds make it very
    // unlikely that either of the other two is missed by chance.
    EXPECT_EQ(drawn, (std::set<int>{1, 2}));

    // A single entry is the edge case: leaving out the last one would leave nothing, yet id 5 must
    // still be picked.
    CatalogueRig single(CatalogueIds{{5}, {1}});
    single.transitions->LoadTransitionById(-2);
    EXPECT_EQ(single.transitions->lastLoadedTransition, 5);
}

TEST(TransitionCatalogueTest, TheHostsTextFormTakesSigned16BitDecimalsOnly) {
    CatalogueRig rig;
    rig.transitions->LoadTransitionByIdText("3");
    EXPECT_EQ(rig.transitions->lastLoadedTransition, 3);
    // The refused texts cover an empty string, letters, a trailing letter, a number above 32767, a
    // leading space and a decimal point. The out-of-range 70000 raises the same exception type as
    // the malformed ones, and a refusal leaves the loaded id at 3.
    for (const char* bad : {"", "abc", "3x", "70000", " 2", "2.0"}) {
        EXPECT_THROW(rig.transitions->LoadTransitionByIdText(bad), std::invalid_argument) << bad;
        EXPECT_EQ(rig.transitions->lastLoadedTransition, 3) << bad;
    }
    // A negative number is well formed, so nothing is thrown. The lookup fails and is logged, but
    // id 3 stays, whereas LoadTransitionById would go on to id 1.
    rig.transitions->LoadTransitionByIdText("-7");
    EXPECT_TRUE(rig.log.Contains("Not found transition as per given id, ID Is :-  -7"));
    EXPECT_EQ(rig.transitions->lastLoadedTransition, 3) << "no fallback for the host's form";
}

TEST(TransitionCatalogueTest, RandomModeQueuesOneDrawPerPhotoChangeBoundedByCountMinusOne) {
    CatalogueRig rig(CatalogueIds{{1, 2, 3, 4}, {1}});
    rig.record->selectedImagesSprites.assign(5, rig.Picture("photo"));
    // Id -1 switches random mode on and fills the queue at once. The photos must be in the record
    // first, because their number sets the queue's length: 5 photos have 4 changes between them,
    // so 4 draws.
    rig.transitions->LoadTransitionById(-1);
    EXPECT_TRUE(rig.record->isRandomTransitionEnabled());
    EXPECT_TRUE(rig.ui->randomToggle->isOn());
    EXPECT_EQ(rig.ui->selectedTransitionBtn.Get(), rig.randomButton);
    ASSERT_EQ(rig.record->lstOfRandomAnimation.size(), 4u);
    for (const auto& [id, prefab] : rig.record->lstOfRandomAnimation) {
        EXPECT_GE(id, 1);
        // There are four transitions, but the draw stops at 3, the count minus one, so id 4 is not
        // queued.
        EXPECT_LE(id, 3);
        // The ids run from 1 without gaps, so id - 1 is the index of the entry whose prefab must
        // be queued.
        EXPECT_EQ(prefab, rig.transitionEntries[id - 1]->prefab);
    }

    // One photo: no photo change, an empty plan.
    rig.record->selectedImagesSprites.resize(1);
    // The plan is rebuilt and not added to: the four draws from before are gone.
    rig.transitions->SetRandomTransition();
    EXPECT_TRUE(rig.record->lstOfRandomAnimation.empty());
}

TEST(TransitionCatalogueTest, ChoosingTheShownTransitionInRandomModeEndsRandomMode) {
    CatalogueRig rig;
    rig.record->selectedImagesSprites.assign(3, rig.Picture("photo"));
    // Id 2 is loaded before random mode starts, so the later click on the same button asks for the
    // id that is already the last one loaded.
    CatalogueRig::Click(*rig.TransitionButton(1));
    rig.transitions->EnableRandom();
    ASSERT_TRUE(rig.record->isRandomTransitionEnabled());

    // Outside random mode this click would be stopped as already loaded. Here it must still end
    // random mode, switch the toggle off and move the mark from the random button back to this
    // one.
    CatalogueRig::Click(*rig.TransitionButton(1));
    EXPECT_FALSE(rig.record->isRandomTransitionEnabled());
    EXPECT_FALSE(rig.ui->randomToggle->isOn());
    EXPECT_EQ(rig.ui->selectedTransitionBtn.Get(), rig.TransitionButton(1));
    EXPECT_EQ(rig.randomButton->borderImage->sprite().Get(), rig.unselectedMark.get());
}

TEST(TransitionCatalogueTest, TurningRandomModeOffPreviewsTheTransitionTheExportWillUse) {
    CatalogueRig rig;
    rig.record->selectedImagesSprites.assign(4, rig.Picture("photo"));
    // Index 2 is id 3, which becomes the exported transition and must survive the random mode that
    // follows.
    CatalogueRig::Click(*rig.TransitionButton(2));
    rig.transitions->EnableRandom();
    // Random mode hands the player templates of its own as the show goes on.
    rig.player->repeatTranstionPrefab = rig.transitionEntries[0]->prefab;

    // The player was left with the first entry's prefab, so turning random mode off has to hand it
    // the third one again, matching the record.
    rig.transitions->DiableRandom();
    EXPECT_FALSE(rig.record->isRandomTransitionEnabled());
    EXPECT_EQ(rig.player->repeatTranstionPrefab, rig.record->exportableTransition);
    EXPECT_EQ(rig.record->exportableTransition, rig.transitionEntries[2]->prefab);
    EXPECT_EQ(rig.ui->selectedTransitionBtn.Get(), rig.TransitionButton(2));

    // After an intake reset the last id to 0, turning random off falls back to id 1.
    rig.transitions->EnableRandom();
    // No transition has id 0, so restoring the last choice takes the fallback to id 1, whose
    // prefab is entry 0.
    rig.transitions->lastLoadedTransition = 0;
    rig.transitions->DiableRandom();
    EXPECT_EQ(rig.transitions->lastLoadedTransition, 1);
    EXPECT_EQ(rig.player->repeatTranstionPrefab, rig.transitionEntries[0]->prefab);
}

TEST(TransitionCatalogueTest, AWebTransitionLoadsItsBundleAndAFailedOrStaleOneChangesNothing) {
    CatalogueRig rig;
    rig.record->selectedImagesSprites.assign(2, rig.Picture("photo"));
    CatalogueRig::Click(*rig.TransitionButton(0));
    const std::string rain = rig.Bundle("rain");
    const std::string fake = rig.WriteFile("fake.bundle", "not a bundle");
    // Two web entries are made, one with a real bundle and one with a file that merely has a
    // bundle's name. Their buttons are found in the particle row under their "Name" values.
    rig.transitions->GenerateParticleButtons(
        nlohmann::json::array({{{"Id", 60}, {"BundlePath", rain}, {"Name", "Web rain"}},
                               {{"Id", 61}, {"BundlePath", fake}, {"Name", "Web fake"}}})
            .dump());
    ASSERT_EQ(rig.transitions->webEntries().size(), 2u);
    ThemeButtons& good = *rig.particleRow->Find("Web rain")->GetComponent<ThemeButtons>();
    ThemeButtons& bad = *rig.particleRow->Find("Web fake")->GetComponent<ThemeButtons>();

    // A bundle that does not load: the built-in transition stays applied and marked.
    CatalogueRig::Click(bad);
    // The load finishes some frames after the click, so the test runs frames until the error is
    // logged before checking that id 1 is untouched.
    ASSERT_TRUE(
        rig.FramesUntil([&] { return rig.log.Contains("Found an error on LoadAssetBundle()"); }));
    EXPECT_EQ(rig.transitions->lastLoadedTransition, 1);
    EXPECT_EQ(rig.record->exportableTransition, rig.transitionEntries[0]->prefab);
    EXPECT_EQ(rig.ui->selectedTransitionBtn.Get(), rig.TransitionButton(0));
    EXPECT_FALSE(rig.ui->previewLoadingPanel->activeSelf());

    // A web load overtaken by a built-in choice writes nothing and unloads its bundle.
    CatalogueRig::Click(good);
    // No frame runs between the two clicks, so the built-in choice arrives while the web load is
    // still pending.
    CatalogueRig::Click(*rig.TransitionButton(2));
    // A dropped load gives no signal to wait for. The fixed 300 ms lets the overtaken one finish,
    // so that a late write or a bundle left in the cache would show.
    rig.FramesFor(std::chrono::milliseconds(300));
    EXPECT_EQ(rig.transitions->lastLoadedTransition, 3);
    EXPECT_EQ(rig.record->exportableTransition, rig.transitionEntries[2]->prefab);
    EXPECT_TRUE(stage::BundleCache::Main().bundles().empty());
    EXPECT_TRUE(rig.LiveParticles().empty());
    EXPECT_FALSE(rig.ui->previewLoadingPanel->activeSelf());

    CatalogueRig::Click(good);
    // The asset being set marks the end of the web load; the id, record, player and mark are
    // checked after that.
    ASSERT_TRUE(rig.FramesUntil([&] { return rig.buttons->transitionAsset.Get() != nullptr; }));
    EXPECT_EQ(rig.transitions->lastLoadedTransition, 60);
    EXPECT_EQ(rig.record->exportableTransition->name(), "rain");
    EXPECT_EQ(rig.player->repeatTranstionPrefab, rig.record->exportableTransition)
        << "the preview plays it through the slideshow player";
    EXPECT_TRUE(rig.LiveParticles().empty());
    EXPECT_EQ(rig.ui->selectedTransitionBtn.Get(), &good);
}

}  // namespace
