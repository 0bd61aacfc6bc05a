/*
 * Runs the particle row and swaps the chosen effect into the preview. Built-in choices are applied
 * at once, while web choices wait for a bundle to load; both remove the old effect, place the new
 * one and record its template for the export. The two kinds are kept in order by a selection
 * counter: a web load remembers its value and gives up when the counter has moved on. The live
 * object, its data and the open bundle are kept on ButtonGenerator, which must therefore exist
 * before Start and before any selection.
 */
#include "src/catalogue/particle_manager.h"

#include <exception>
#include <filesystem>

#include "engine/core/random.h"
#include "engine/platform/application.h"
#include "src/app/package_manager.h"
#include "src/catalogue/button_generator.h"
#include "src/catalogue/catalogue_events.h"
#include "src/export/export_controller.h"
#include "src/shared/logger_helper.h"
#include "src/shared/utility.h"
#include "src/slideshow/particle_effect_data.h"
#include "src/slideshow/transition_manager_optimized.h"

STAGE_REGISTER(ParticleManager) {
    type.Field("particles", &ParticleManager::particles)
        .Field("lastLoadedParticle", &ParticleManager::lastLoadedParticle)
        .Operation("GenerateParticleButtons", &ParticleManager::GenerateParticleButtons)
        .Operation("OnParticleAssetLoadComplete", &ParticleManager::OnParticleAssetLoadComplete)
        .Operation("DestroyParticle", &ParticleManager::DestroyParticle)
        .Operation("GenerateMoreBtn", &ParticleManager::GenerateMoreBtn);
}

void ParticleManager::Awake() {
    // A later component leaves a live instance in place.
    if (!instance) instance = *this;
}

// Both lists are emptied here, so a web catalogue has to be taken in after Start for its entries
// to be found by id.
void ParticleManager::Start() {
    particleDetails.clear();
    webParticleDetails.clear();
    ButtonGenerator& buttons = *ButtonGenerator::instance;
    for (const stage::Ref<ParticleEffectTemplate>& entry : particles) {
        ParticleEffectTemplate* particle = entry.Get();
        if (!particle) continue;
        try {
            ThemeButtons& button =
                catalogue::MakeButton(buttons.particleBtn, buttons.particleBtnParent);
            catalogue::SetLabel(button, particle->name());
            if (stage::Image* icon = button.icon.Get()) icon->SetSprite(particle->thumbnail);
            particleDetails.push_back({particle->templateId, particle->prefab, button});
            const int id = particle->templateId;
            stage::Ref<stage::Template> prefab = particle->prefab;
            stage::Ref<ThemeButtons> view(button);
            // Buttons may outlive the catalogue: they reach it through a weak reference.
            stage::Ref<ParticleManager> self(*this);
            button.mainButton->onClick.AddListener(
                [self, id, prefab, view](const stage::Argument&) {
                    if (ParticleManager* manager = self.Get())
                        manager->OnClickParticle(id, prefab, view);
                });
        } catch (const std::exception& e) {
            LoggerHelper::Print("Found an error on particle button " + particle->name() + ": " +
                                e.what());
        }
    }
}

// The listener copies the record and the button reference, because `entry` refers into a vector
// that later changes may move.
void ParticleManager::GenerateParticleButtons(const std::string& json) {
    ButtonGenerator& buttons = *ButtonGenerator::instance;
    catalogue::TakeInWebCatalogue(
        json, {"Web Particle json is :- ", "Removing particle... "}, webParticleDetails,
        buttons.particleBtn, buttons.particleBtnParent, [this](WebEntry& entry) {
            WebBundle record = entry.record;
            stage::Ref<ThemeButtons> view = entry.button;
            stage::Ref<ParticleManager> self(*this);
            view->mainButton->onClick.AddListener([self, record, view](const stage::Argument&) {
                ParticleManager* manager = self.Get();
                if (!manager) return;
                manager->StartTask(manager->LoadAssetBundle(
                    record, view, [manager] { manager->OnParticleAssetLoadComplete(); }));
            });
        });
}

void ParticleManager::LoadParticleById(int id) {
    if (id == -1) {
        if (particles.empty()) {
            LoggerHelper::Print("No built-in particle to pick at random: nothing applied");
            return;
        }
        const int position = stage::Random::Range(0, static_cast<int>(particles.size()));
        // The random pick only supplies an id; the lookup below then applies it like any other.
        id = particles.at(position)->templateId;
    }
    // Built-in entries are searched first, so one of them hides a web entry with the same id.
    for (const BuiltInEntry& entry : particleDetails) {
        if (entry.id == id) {
            OnClickParticle(entry.id, entry.prefab, entry.button);
            return;
        }
    }
    LoadWebParticleById(id);
    LoggerHelper::Print("Not found particle as per given id, ID Is :-  " + std::to_string(id));
}

void ParticleManager::LoadWebParticleById(int id) {
    LoggerHelper::Print("WEb Count is : " + std::to_string(webParticleDetails.size()));
    for (const WebEntry& entry : webParticleDetails) {
        if (entry.id == id) {
            StartTask(LoadAssetBundle(entry.record, entry.button,
                                      [this] { OnParticleAssetLoadComplete(); }));
            return;
        }
    }
    LoggerHelper::Print("Found an error on Web LoadWebParticleById() no web particle has the id " +
                        std::to_string(id));
}

void ParticleManager::OnClickParticle(int id, const stage::Ref<stage::Template>& particle,
                                      const stage::Ref<ThemeButtons>& themeBtn) {
    // A built-in selection is immediate: any web load still waiting is now stale.
    ++selectionGeneration_;
    try {
        // Recording built-in ids as well lets a web effect be chosen again later: after web 7 and
        // then built-in 3, a click on 7 no longer matches and loads.
        lastLoadedParticle = id;
        if (stage::Time::timeScale() == 0) {
            Utility::SetTimeScaleTo1();
            catalogue::events->replayDismissed.Invoke();
            TransitionManagerOptimized::instance->StartAnimation();
        }
        ExportController::instance->exportableParticle = particle;
        // Must come before PlaceParticle: it clears all children of the particle parent, and the
        // new object becomes one of them.
        DestroyParticle();
        stage::GameObject& made = PlaceParticle(*particle);
        ButtonGenerator::instance->sceneParticle = made;
        ChangeBorderSprite(themeBtn.Get());
    } catch (const std::exception& e) {
        LoggerHelper::Print(std::string("Found an error on OnClickParticle() ") + e.what());
    }
}

stage::GameObject& ParticleManager::PlaceParticle(stage::Template& prefab) {
    ButtonGenerator& buttons = *ButtonGenerator::instance;
    stage::GameObject& made = prefab.Instantiate(&*buttons.parentOfParticle);
    made.transform().SetLocalPosition({0, 0, 0});
    made.transform().SetLocalRotation(stage::Quaternion::identity());
    // Becomes empty when the template's root has no ParticleEffectData, so the data of the
    // previous effect is not kept.
    buttons.sceneParticleData = made.GetComponent<ParticleEffectData>();
    if (stage::RectTransform* rect = made.rectTransform()) Utility::SetDefaultSettingToGo(*rect);
    return made;
}

// The record, button reference and callback are taken by value because the coroutine outlives the
// click or lookup that started it.
stage::Task ParticleManager::LoadAssetBundle(WebBundle webParticle,
                                             stage::Ref<ThemeButtons> themeButton,
                                             std::function<void()> onComplete) {
    // Counted before the early exits, so choosing the current effect again, or one whose file is
    // missing, also cancels a load still waiting.
    const std::uint64_t generation = ++selectionGeneration_;
    catalogue::ResumePausedPreview();
    if (lastLoadedParticle == webParticle.Id) {
        LoggerHelper::Print("Stop loading as this particle is already loaded.!");
        onComplete();
        co_return;
    }
    std::error_code missing;
    // The error_code overload does not throw on a file system error; a missing path, a folder and
    // an unreadable one all end in the red flash.
    if (!std::filesystem::is_regular_file(webParticle.BundlePath, missing)) {
        LoggerHelper::Print("Not File Found...");
        if (ThemeButtons* button = themeButton.Get()) catalogue::FlashMissingFile(*button);
        co_return;
    }
    catalogue::SetPreviewCover(true);
    // Tells a stale load whether the cover is still its own. Load 5 overtaken by built-in choice 6
    // finds 5 here and lowers the cover; overtaken by web load 6 that raised the cover again, it
    // finds 6 and leaves the cover to that load.
    webLoadGeneration_ = generation;

    // The old effect stays until the new template is in hand, so a bundle that fails to load
    // leaves the preview as it was.
    catalogue::BundleLoad load;
    co_await catalogue::LoadTemplateFromBundle(
        webParticle.BundlePath, catalogue::TemplateNameOf(webParticle),
        [this, generation] { return generation != selectionGeneration_; }, load);
    ButtonGenerator& buttons = *ButtonGenerator::instance;
    if (load.superseded) {
        // The bundle in use is spared, since unloading also removes what was made from it,
        // including the effect now playing.
        catalogue::UnloadUnless(load.bundle, buttons.particleAsset);
        // Superseded by a built-in choice, no newer web load will take the cover down.
        if (webLoadGeneration_ == generation) catalogue::SetPreviewCover(false);
        co_return;
    }
    // lastLoadedParticle has not been touched yet, so another click on this button tries the load
    // again.
    if (!load.prefab) {
        LoggerHelper::Print("Found an error on LoadAssetBundle() " + load.error);
        catalogue::UnloadUnless(load.bundle, buttons.particleAsset);
        onComplete();
        co_return;
    }

    // There is no wait from here to the end, so no other selection can come between removing the
    // old effect and recording the new one.
    lastLoadedParticle = webParticle.Id;
    DestroyParticle();
    // Cleared before the old bundle is unloaded, so the export is not left pointing at a template
    // from it.
    ExportController::instance->exportableParticle = nullptr;
    // When the same bundle was opened again it is kept, because the new template comes from it.
    catalogue::UnloadUnless(buttons.particleAsset, load.bundle);
    if (!stage::Application::isAndroid()) Utility::ReShaderMapping(*load.bundle);
    ExportController::instance->exportableParticle = load.prefab;
    PlaceParticle(*load.prefab);
    onComplete();
    // Recorded only now, because the unload above needed the previous value to find the old
    // bundle.
    buttons.particleAsset = load.bundle;
    ChangeBorderSprite(themeButton.Get());
}

// Web loads call this when they succeed, when they fail and when the effect is already loaded; a
// superseded load decides about the cover itself.
void ParticleManager::OnParticleAssetLoadComplete() {
    catalogue::SetPreviewCover(false);
}

// Web effects are reached only as children of the particle parent, because LoadAssetBundle does
// not set sceneParticle; built-in ones are recorded there as well.
void ParticleManager::DestroyParticle() {
    ButtonGenerator& buttons = *ButtonGenerator::instance;
    if (stage::GameObject* parent = buttons.parentOfParticle.Get())
        Utility::DestroyAllChild(parent->transform());
    if (stage::GameObject* particle = buttons.sceneParticle.Get())
        stage::Engine::Destroy(*particle);
}

// Changes no sprite itself: the event's listeners move the mark. A null button means it went away
// while its bundle loaded, and the effect then stays without a mark change.
void ParticleManager::ChangeBorderSprite(ThemeButtons* themeBtn) {
    if (!themeBtn) return;
    catalogue::events->particleSelected.Invoke(*themeBtn);
}

// The button is entered in neither list, so lookups by id and web replacements pass it by.
void ParticleManager::GenerateMoreBtn() {
    ButtonGenerator& buttons = *ButtonGenerator::instance;
    ThemeButtons& button =
        catalogue::MakeButton(buttons.particleMoreBtn, buttons.particleBtnParent);
    catalogue::SetLabel(button, "More?");
    button.gameObject().SetName("More?");
    button.mainButton->onClick.AddListener([](const stage::Argument&) {
        LoggerHelper::Print("Opening particle store...");
        // Off the device there is no host, and no PackageManager to call it.
        if (PackageManager* host = PackageManager::instance.Get())
            host->CallByRunOnUiThreadStaticWithContext("CallParticleStore");
    });
}
