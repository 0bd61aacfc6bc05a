/*
 * Turns built-in templates and a host's web catalogue into buttons, and passes each choice to the
 * slideshow player and the export record. Built-in choices go through OnClickTransition and web
 * choices through LoadAssetBundle; both hand over in ApplyTemplate, which also ends random mode.
 * The two paths share selectionGeneration_: a new selection raises it, and a web load that finds
 * it changed after its wait gives up. Lookups by id find nothing until Start has filled
 * transactionDetails.
 */
#include "src/catalogue/transaction_manager.h"

#include <charconv>
#include <exception>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/platform/application.h"
#include "src/catalogue/button_generator.h"
#include "src/catalogue/catalogue_events.h"
#include "src/export/export_controller.h"
#include "src/music/audio_manager.h"
#include "src/shared/app_constant.h"
#include "src/shared/logger_helper.h"
#include "src/shared/utility.h"
#include "src/slideshow/projector.h"
#include "src/slideshow/transition_manager_optimized.h"
#include "src/slideshow/transition_preview_manager.h"

// The text names are the ones callers by name must use. "LoadTransitionById" is bound to
// LoadTransitionByIdText, so a call by that name does not reach the int version, where -1 and -2
// have a meaning of their own.
STAGE_REGISTER(TransactionManager) {
    type.Field("transcations", &TransactionManager::transcations)
        .Field("selectedTransitionBtn", &TransactionManager::selectedTransitionBtn)
        .Field("lastLoadedTransition", &TransactionManager::lastLoadedTransition)
        .Field("randomLoadedTransition", &TransactionManager::randomLoadedTransition)
        .Field("lastLoadedRandomPrefabId", &TransactionManager::lastLoadedRandomPrefabId)
        .Operation("DestroyTransition", &TransactionManager::DestroyTransition)
        .Operation("LoadTransitionById", &TransactionManager::LoadTransitionByIdText)
        .Operation("SetRandomTransition", &TransactionManager::SetRandomTransition)
        .Operation("GenerateParticleButtons", &TransactionManager::GenerateParticleButtons)
        .Operation("OnAssetLoadComplete", &TransactionManager::OnAssetLoadComplete)
        .Operation("EnableRandom", &TransactionManager::EnableRandom)
        .Operation("DiableRandom", &TransactionManager::DiableRandom)
        .Operation("SetUIForRandomeTransition", &TransactionManager::SetUIForRandomeTransition);
}

namespace {

// EnableRandom draws a new plan only when this holds; in another scene it leaves
// lstOfRandomAnimation as it is.
bool InEditorScene() {
    return stage::Engine::Current().scenes().activeScene().name() == AppConstant::PREVIEW;
}

}  // namespace

void TransactionManager::Awake() {
    if (!instance) instance = *this;
}

// Rebuilds the built-in row from `transcations`. Errors are caught inside the loop, so one
// template that fails is logged and the ones after it still get their buttons. Empty references
// are skipped without a log line.
void TransactionManager::Start() {
    transactionDetails.clear();
    webTransitionDetails.clear();
    ButtonGenerator& buttons = *ButtonGenerator::instance;
    for (const stage::Ref<TransitionEffectTemplate>& entry : transcations) {
        TransitionEffectTemplate* transition = entry.Get();
        if (!transition) continue;
        try {
            ThemeButtons& button =
                catalogue::MakeButton(buttons.transitionBtn, buttons.transitionBtnParent);
            catalogue::SetLabel(button,
                                transition->Name + " " + std::to_string(transition->templateId));
            if (stage::Image* icon = button.icon.Get()) icon->SetSprite(transition->thumbnail);
            // Row order matters: LoadTransitionById draws a position in this list for id -2, and
            // FindBuiltIn takes the first match.
            transactionDetails.push_back({transition->templateId, transition->prefab, button});
            // The click handler runs long after this loop, so it captures its own id, template and
            // button reference instead of pointing into `transition` or the list.
            const int id = transition->templateId;
            stage::Ref<stage::Template> prefab = transition->prefab;
            stage::Ref<ThemeButtons> view(button);
            // Buttons may outlive the catalogue: they reach it through a weak reference.
            stage::Ref<TransactionManager> self(*this);
            button.mainButton->onClick.AddListener(
                [self, id, prefab, view](const stage::Argument&) {
                    if (TransactionManager* manager = self.Get())
                        manager->OnClickTransition(id, prefab, view);
                });
        } catch (const std::exception& e) {
            LoggerHelper::Print("Found an error on transition button " + transition->Name + ": " +
                                e.what());
        }
    }
}

// Searches in row order, so the first entry wins when two share an id. The result points into
// transactionDetails and holds only while that list is unchanged; null means no such id.
const BuiltInEntry* TransactionManager::FindBuiltIn(int id) const {
    for (const BuiltInEntry& entry : transactionDetails)
        if (entry.id == id) return &entry;
    return nullptr;
}

void TransactionManager::OnClickTransition(int id, const stage::Ref<stage::Template>& transaction,
                                           const stage::Ref<ThemeButtons>& themeBtn) {
    LoggerHelper::Print("Transition ID - " + std::to_string(id));
    ExportController& record = *ExportController::instance;
    // While random mode is on, the shown transition is a real choice: it ends random mode.
    if (lastLoadedTransition == id && !record.isRandomTransitionEnabled()) {
        LoggerHelper::Print("Stop transition load as it's already loaded...");
        return;
    }
    // From here on a web load still waiting counts as superseded and cannot replace this choice
    // when its bundle arrives.
    ++selectionGeneration_;
    try {
        lastLoadedTransition = id;
        ApplyTemplate(transaction, false);
        // Reached only when ApplyTemplate did not throw, so a failed hand-over does not move the
        // selection border.
        ChangeBorderSprite(themeBtn.Get());
    } catch (const std::exception& e) {
        LoggerHelper::Print(std::string("Found an error on OnClickTransition() ") + e.what());
    }
}

// Applies a template that comes without an id or a button, so lastLoadedTransition and the marked
// button stay as they are. It still counts as a selection and supersedes a waiting web load.
void TransactionManager::GenerateThemeInto(const stage::Ref<stage::Template>& prefab) {
    ++selectionGeneration_;
    try {
        ApplyTemplate(prefab, true);
    } catch (const std::exception& e) {
        LoggerHelper::Print(std::string("Found an error on OnClickTransition() ") + e.what());
    }
}

// Does not catch anything itself: its callers log what it throws, and the steps done before the
// exception stay done. `clearPreviewReel` is true only for GenerateThemeInto; a choice from either
// row leaves the reel alone.
void TransactionManager::ApplyTemplate(const stage::Ref<stage::Template>& transaction,
                                       bool clearPreviewReel) {
    Utility::SetTimeScaleTo1();
    catalogue::events->replayDismissed.Invoke();
    if (clearPreviewReel) {
        if (TransitionPreviewManager* reel = TransitionPreviewManager::instance.Get())
            Utility::DestroyAllChild(*reel->placeToInstiante);
    }
    AudioManager::instance->StopAudio();
    ExportController& record = *ExportController::instance;
    record.exportableTransition = transaction;
    // What the previous transition left under its parent goes before the player starts the new
    // one.
    DestroyTransition();
    TransitionManagerOptimized& player = *TransitionManagerOptimized::instance;
    // Set before StartAnimation, so that the restarted show has the new template.
    player.repeatTranstionPrefab = transaction;
    player.StartAnimation();
    Projector::instance->PlayFadeInOut();
    record.SetRandomTransitionEnabled(false);
    // Raised after the flag is cleared, so a listener that reads it finds random mode off.
    SetUIForRandomeTransition();
}

void TransactionManager::DestroyTransition() {
    if (stage::GameObject* parent = ButtonGenerator::instance->parentOfTransition.Get())
        Utility::DestroyAllChild(parent->transform());
}

// Null is allowed: a button may be destroyed while its bundle loads, and then no selection event
// is raised.
void TransactionManager::ChangeBorderSprite(ThemeButtons* themeBtn) {
    if (!themeBtn) return;
    catalogue::events->transitionSelected.Invoke(*themeBtn);
}

// Two ids are commands: -1 turns random mode on, -2 applies one drawn built-in transition. Any
// other id is looked up, and one that is not found falls back to id 1.
void TransactionManager::LoadTransitionById(int id) {
    if (id == -1) {
        EnableRandom();
    } else if (id == -2) {
        // The last built-in transition is never drawn.
        if (transactionDetails.empty()) {
            LoggerHelper::Print("No built-in transition to pick at random: nothing applied");
        } else {
            const int count = static_cast<int>(transactionDetails.size());
            // Range leaves out its upper bound: with 5 entries Range(0, 4) gives positions 0 to 3.
            // A single entry skips the draw and takes position 0.
            const int position = count > 1 ? stage::Random::Range(0, count - 1) : 0;
            const BuiltInEntry& entry = transactionDetails.at(position);
            OnClickTransition(entry.id, entry.prefab, entry.button);
        }
    } else if (const BuiltInEntry* entry = FindBuiltIn(id)) {
        OnClickTransition(entry->id, entry->prefab, entry->button);
    } else {
        // Id 1 is the fallback; when it is missing too there is nothing to fall back on.
        if (id != 1 && FindBuiltIn(1)) {
            // FindBuiltIn(1) has just succeeded, so the inner call finds its entry and the
            // recursion goes one level deep.
            LoadTransitionById(1);
        } else {
            LoggerHelper::Print(
                "No built-in transition with id 1 to fall back on: nothing applied");
        }
        LoggerHelper::Print("Not found transition as per given id, ID Is :-  " +
                            std::to_string(id) + " LOADING RANDOM NOW---->>>>");
    }
    // Needed for the paths that do not reach ApplyTemplate's own refresh, such as an id that is
    // already shown or an empty list.
    SetUIForRandomeTransition();
}

// Unlike the int version it has no fallback and no commands: "-1" parses, but is then looked up as
// an ordinary id. A number that no entry carries is only logged, while text that is no number
// throws.
void TransactionManager::LoadTransitionByIdText(const std::string& did) {
    short id = 0;
    const char* end = did.data() + did.size();
    // The type of `id` sets the range, so "40000" gives an error. "12a" parses as 12 but stops
    // before the end, and the check of `stop` refuses it.
    auto [stop, error] = std::from_chars(did.data(), end, id);
    if (error != std::errc{} || stop != end || did.empty())
        throw std::invalid_argument("LoadTransitionById: '" + did +
                                    "' is not a decimal number from -32768 to 32767");
    if (const BuiltInEntry* entry = FindBuiltIn(id)) {
        OnClickTransition(entry->id, entry->prefab, entry->button);
    } else {
        LoggerHelper::Print("Not found transition as per given id, ID Is :-  " +
                            std::to_string(id));
    }
}

// Replaces the whole plan: the old one is cleared first, so it is gone even when nothing new can
// be drawn.
void TransactionManager::SetRandomTransition() {
    ExportController& record = *ExportController::instance;
    record.lstOfRandomAnimation.clear();
    // Five photos have four changes between them. The size becomes an int before the subtraction,
    // so no photos give -1 and the loop does not run, where an unsigned size would wrap round.
    const int changes = static_cast<int>(record.selectedImagesSprites.size()) - 1;
    const int count = static_cast<int>(transactionDetails.size());
    if (count == 0 && changes > 0) {
        LoggerHelper::Print("No built-in transition for random mode: the plan stays empty");
        return;
    }
    for (int change = 0; change < changes; ++change) {
        // Ids from 1 up to the count minus 1; with a single transition always 1.
        const int drawn = count > 2 ? stage::Random::Range(1, count) : 1;
        // The number drawn is an id here, not a position as in LoadTransitionById; a number that
        // no entry carries adds nothing to the plan.
        if (const BuiltInEntry* entry = FindBuiltIn(drawn))
            record.lstOfRandomAnimation.emplace_back(entry->id, entry->prefab);
    }
}

void TransactionManager::EnableRandom() {
    ExportController::instance->SetRandomTransitionEnabled(true);
    // The plan is drawn before StartAnimation, so it is in the record when the show restarts.
    if (InEditorScene()) SetRandomTransition();
    TransitionManagerOptimized::instance->StartAnimation();
}

void TransactionManager::DiableRandom() {
    ExportController& record = *ExportController::instance;
    record.SetRandomTransitionEnabled(false);
    // The preview shows what the export will record, not the last template random mode drew.
    TransitionManagerOptimized& player = *TransitionManagerOptimized::instance;
    // When no template has been recorded for the export yet, the player keeps the one it has.
    if (record.exportableTransition) player.repeatTranstionPrefab = record.exportableTransition;
    player.StartAnimation();
    if (InEditorScene()) LoadTransitionById(lastLoadedTransition);
}

void TransactionManager::SetUIForRandomeTransition() {
    // The editor screen owns the display of random mode; the catalogue tells it to refresh.
    catalogue::events->randomModeChanged.Invoke();
}

// Takes in the host's catalogue and gives each web entry a click handler that starts
// LoadAssetBundle as a task of this manager.
void TransactionManager::GenerateParticleButtons(const std::string& json) {
    ButtonGenerator& buttons = *ButtonGenerator::instance;
    catalogue::TakeInWebCatalogue(
        json, {"Web Transition json is :- ", "Removing Transition... "}, webTransitionDetails,
        buttons.particleBtn, buttons.particleBtnParent, [this](WebEntry& entry) {
            // Copies, so the handler does not depend on `entry` staying where it is.
            WebBundle record = entry.record;
            stage::Ref<ThemeButtons> view = entry.button;
            stage::Ref<TransactionManager> self(*this);
            view->mainButton->onClick.AddListener([self, record, view](const stage::Argument&) {
                TransactionManager* manager = self.Get();
                if (!manager) return;
                manager->StartTask(manager->LoadAssetBundle(
                    record, view, [manager] { manager->OnAssetLoadComplete(); }));
            });
        });
}

// A coroutine that ends in one of five ways: already shown, file missing, superseded, failed or
// applied. Its parameters are taken by value because they must outlive the wait, when the caller's
// own objects may be gone.
stage::Task TransactionManager::LoadAssetBundle(WebBundle webTransition,
                                                stage::Ref<ThemeButtons> themeButton,
                                                std::function<void()> onComplete) {
    // Taken before the checks, so even a tap that ends early supersedes an older web load.
    const std::uint64_t generation = ++selectionGeneration_;
    catalogue::ResumePausedPreview();
    if (lastLoadedTransition == webTransition.Id) {
        LoggerHelper::Print("Stop loading as this transition is already loaded.!");
        onComplete();
        co_return;
    }
    std::error_code missing;
    // The overload with an error code does not throw for a path that cannot be examined; it
    // returns false, and the path is treated as missing.
    if (!std::filesystem::is_regular_file(webTransition.BundlePath, missing)) {
        LoggerHelper::Print("Not File Found...");
        if (ThemeButtons* button = themeButton.Get()) catalogue::FlashMissingFile(*button);
        // This call has not raised the cover yet, so it ends without onComplete.
        co_return;
    }
    catalogue::SetPreviewCover(true);
    // Recorded only by a load that raised the cover. One that stopped at the checks above leaves
    // the number alone, so the older load still takes its own cover down.
    webLoadGeneration_ = generation;

    catalogue::BundleLoad load;
    // Other clicks can run during this wait. The lambda compares the number kept here with the
    // current one, which tells the loader whether a later selection was made.
    co_await catalogue::LoadTemplateFromBundle(
        webTransition.BundlePath, catalogue::TemplateNameOf(webTransition),
        [this, generation] { return generation != selectionGeneration_; }, load);
    ButtonGenerator& buttons = *ButtonGenerator::instance;
    if (load.superseded) {
        // The bundle in use is passed as the one to keep, since this load may have been for the
        // same bundle.
        catalogue::UnloadUnless(load.bundle, buttons.transitionAsset);
        // Superseded by a built-in choice, no newer web load will take the cover down.
        if (webLoadGeneration_ == generation) catalogue::SetPreviewCover(false);
        co_return;
    }
    if (!load.prefab) {
        LoggerHelper::Print("Found an error on LoadAssetBundle() " + load.error);
        catalogue::UnloadUnless(load.bundle, buttons.transitionAsset);
        // No later selection has been made at this point, so the cover is still this load's to
        // take down.
        onComplete();
        co_return;
    }

    // Set only once the template is there. After a failed or superseded load the old id remains,
    // so another tap on that button is not mistaken for a repeat.
    lastLoadedTransition = webTransition.Id;
    // The old bundle goes unless it is the one just loaded, whose template is about to be applied.
    catalogue::UnloadUnless(buttons.transitionAsset, load.bundle);
    if (!stage::Application::isAndroid()) Utility::ReShaderMapping(*load.bundle);
    // A web transition plays in the preview as a built-in one does: through the slideshow
    // player, one slide per photo, so the preview shows what the export will record.
    try {
        ApplyTemplate(load.prefab, false);
    } catch (const std::exception& e) {
        LoggerHelper::Print(std::string("Found an error on LoadAssetBundle() ") + e.what());
    }
    onComplete();
    buttons.transitionAsset = load.bundle;
    ChangeBorderSprite(themeButton.Get());
}

void TransactionManager::OnAssetLoadComplete() {
    catalogue::SetPreviewCover(false);
}
