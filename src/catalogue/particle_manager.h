// ParticleManager — the particle catalogue: the row of built-in and web particle buttons, and
// the selection that puts one effect into the preview under ButtonGenerator.parentOfParticle
// and records its template for the export.
//
// Built-in effects (`particles`, settings assets in content) have their buttons from the
// start; a web catalogue from the host adds one button per entry, each loading its template
// from the content bundle file the entry names. Selection by id (the user data) looks at the
// built-in effects first, then the web ones; -1 picks a random built-in effect.
//
// Newest wins: every selection supersedes a web load that is still waiting. The stale load
// stops at its next step without touching the preview, the record or the selection mark,
// unloads a bundle it opened, and only the newest hides the loading cover. A bundle that does
// not load (missing file, not a bundle, no such template) is logged, the cover comes down,
// the previous effect stays playing and selected, and the button can be clicked again.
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

class ParticleManager : public stage::Component {
    STAGE_COMPONENT(ParticleManager, stage::Component)

  public:
    static inline stage::PerEngineRef<ParticleManager> instance;

    std::vector<stage::Ref<ParticleEffectTemplate>> particles;
    int lastLoadedParticle = 0;

    void GenerateParticleButtons(const std::string& json);
    void LoadParticleById(int id);
    void LoadWebParticleById(int id);
    stage::Task LoadAssetBundle(WebBundle webParticle, stage::Ref<ThemeButtons> themeButton,
                                std::function<void()> onComplete);
    void OnParticleAssetLoadComplete();
    void DestroyParticle();
    void GenerateMoreBtn();

    const std::vector<BuiltInEntry>& builtInEntries() const { return particleDetails; }
    const std::vector<WebEntry>& webEntries() const { return webParticleDetails; }

  protected:
    void Awake() override;
    void Start() override;

  private:
    void OnClickParticle(int id, const stage::Ref<stage::Template>& particle,
                         const stage::Ref<ThemeButtons>& themeBtn);
    void ChangeBorderSprite(ThemeButtons* themeBtn);
    // Makes the live particle object from `prefab` and records its registry.
    stage::GameObject& PlaceParticle(stage::Template& prefab);

    std::vector<BuiltInEntry> particleDetails;
    std::vector<WebEntry> webParticleDetails;
    std::uint64_t selectionGeneration_ = 0;  // every selection; a web load checks it
    std::uint64_t webLoadGeneration_ = 0;    // the newest web load that showed the cover
};
