// ButtonGenerator — the user-data intake, and the scene references both catalogue rows build
// into.
//
// The host hands the user's choices in one JSON text (`OnLoadUserData`): the screen is
// quieted at once, and 0.4 s later the photos go to ImageController, the song to AudioManager
// and the canvas shape to the Projector. When the last photo has loaded, the transition is
// selected (TransactionManager) and then the particle effect (ParticleManager), by id.
//
// Newest wins: an intake that arrives while an earlier one is still waiting supersedes it;
// the earlier one dispatches nothing. User data that is not JSON is logged, the loading
// overlay comes down and the previous record stays.
//
// It also holds the live particle object, the two content bundles currently loaded and the
// button templates and rows; every cross-reference is weak, so a destroyed button, object or
// registry reads as none. The first live instance is `instance`. Main thread.
#pragma once

#include <cstdint>
#include <string>

#include "engine/content/bundle.h"
#include "engine/content/template.h"
#include "engine/core/stage.h"
#include "src/beat/synchronizable_plugins.h"
#include "src/shared/shared_records.h"

class ParticleEffectData;

class ButtonGenerator : public stage::Component {
    STAGE_COMPONENT(ButtonGenerator, stage::Component)

  public:
    static inline stage::PerEngineRef<ButtonGenerator> instance;

    stage::Ref<stage::GameObject> sceneParticle;
    stage::Ref<stage::Bundle> transitionAsset;
    stage::Ref<stage::Bundle> particleAsset;
    stage::Ref<stage::GameObject> parentOfTransition;
    stage::Ref<stage::Template> transitionBtn;
    stage::Ref<stage::GameObject> transitionBtnParent;
    stage::Ref<stage::Transform> tempStorage;
    stage::Ref<stage::Template> BgBtn;
    stage::Ref<stage::GameObject> categoryParent;
    stage::Ref<stage::Template> categoryButton;
    stage::Ref<stage::GameObject> bgParticleParent;
    stage::Ref<stage::GameObject> parentOfParticle;
    stage::Ref<stage::Template> particleBtn;
    stage::Ref<stage::Template> particleMoreBtn;
    stage::Ref<stage::GameObject> particleBtnParent;
    // The root component of the live particle object; its registry is sceneParticlePlugin().
    stage::Ref<ParticleEffectData> sceneParticleData;
    ThemeData userThemeData;
    bool isImageLoaded = false;
    bool isMusicLoaded = false;

    // The beat-effect registry of the live particle object, or none once it is gone.
    SynchronizablePlugins* sceneParticlePlugin() const;

    // Host messages.
    void OnLoadUserData(const std::string& json);
    void GenerateParticle(const std::string& json);

    stage::Task LoadUserData(std::string json, std::uint64_t generation);
    void OnImageSpriteLoaded();
    void CleanAllCurrenlyLoadedAsset();

  protected:
    void Awake() override;

  private:
    std::uint64_t intakeGeneration_ = 0;
};
