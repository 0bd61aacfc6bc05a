// TransactionManager — the transition catalogue: the row of built-in transition buttons, the
// web transitions, selection by id and random-transition mode with its queue.
//
// Applying a built-in transition hands its template to the slideshow player, restarts the
// show, fades the preview in and records the template for the export; it also ends random
// mode. Applying the transition already shown does nothing, except while random mode is on:
// then it is a real choice and turns random mode off. Random mode draws one built-in
// transition per photo change into ExportController.lstOfRandomAnimation.
//
// Web transitions (a catalogue from the host) get buttons in the particle row and load their
// template from a content bundle; once loaded, the slideshow player plays it like a built-in
// one, and the export takes it from the record. Web loads follow the particle catalogue: newest
// wins, and a bundle that fails to load leaves the previous transition playing and selected.
//
// The first live instance is `instance`. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/stage.h"
#include "src/catalogue/catalogue_row.h"
#include "src/catalogue/catalogue_templates.h"

class TransactionManager : public stage::Component {
    STAGE_COMPONENT(TransactionManager, stage::Component)

  public:
    static inline stage::PerEngineRef<TransactionManager> instance;

    std::vector<stage::Ref<TransitionEffectTemplate>> transcations;
    stage::Ref<ThemeButtons> selectedTransitionBtn;
    int lastLoadedTransition = 0;
    int randomLoadedTransition = 1;
    int lastLoadedRandomPrefabId = 0;

    void DestroyTransition();
    void ChangeBorderSprite(ThemeButtons* themeBtn);
    void LoadTransitionById(int id);
    // Host message: an id as decimal text in the signed 16-bit range; anything else is refused.
    void LoadTransitionByIdText(const std::string& did);
    void SetRandomTransition();
    void GenerateParticleButtons(const std::string& json);
    stage::Task LoadAssetBundle(WebBundle webTransition, stage::Ref<ThemeButtons> themeButton,
                                std::function<void()> onComplete);
    void OnAssetLoadComplete();
    void GenerateThemeInto(const stage::Ref<stage::Template>& prefab);

    // Random mode on: the plan is drawn (in the editor scene) and the show restarts.
    void EnableRandom();
    // Random mode off: the show restarts with the transition the export will use, and the
    // last chosen one is marked again.
    void DiableRandom();
    // The toggle and the random button show whether random mode is on: the editor's
    // UIManager::SetUIForRandomeTransition, when an editor is there.
    void SetUIForRandomeTransition();

    const std::vector<BuiltInEntry>& builtInEntries() const { return transactionDetails; }
    const std::vector<WebEntry>& webEntries() const { return webTransitionDetails; }

  protected:
    void Awake() override;
    void Start() override;

  private:
    void OnClickTransition(int id, const stage::Ref<stage::Template>& transaction,
                           const stage::Ref<ThemeButtons>& themeBtn);
    // Steps shared by a chosen and a given transition: hand-over, restart, fade, random off.
    void ApplyTemplate(const stage::Ref<stage::Template>& transaction, bool clearPreviewReel);
    const BuiltInEntry* FindBuiltIn(int id) const;

    std::vector<BuiltInEntry> transactionDetails;
    std::vector<WebEntry> webTransitionDetails;
    std::uint64_t selectionGeneration_ = 0;  // every selection; a web load checks it
    std::uint64_t webLoadGeneration_ = 0;    // the newest web load that showed the cover
};
