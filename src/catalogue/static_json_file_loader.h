// StaticJsonFileLoader — the off-device feed: without a host app (any platform but Android)
// it sends the built-in sample user data and the sample particle catalogue through the same
// entry points the host would use, 1 s after the scene starts, so the editor plays a preview.
//
// The samples name their media relative to the content folder (sample_paths.h).
//
// It also holds the switch that erases every stored setting whenever the component is created,
// and test hooks bound in the scene. The first live instance is `instance`. Main thread.
#pragma once

#include <string>

#include "engine/core/stage.h"

class StaticJsonFileLoader : public stage::Component {
    STAGE_COMPONENT(StaticJsonFileLoader, stage::Component)

  public:
    static inline stage::PerEngineRef<StaticJsonFileLoader> instance;

    // The resources fed off the device.
    static constexpr const char* kSampleUserData = "OnLoadJson\\OnLoadUserDataTransition";
    static constexpr const char* kSampleParticleCatalogue = "GenerateButton\\ParticleJson";

    bool shoudlClearPrefs = false;
    std::string imgPath;
    std::string musicPath;

    stage::Task ExecuteAfterSomeTimes();
    void ExecuteTransactionMode();
    void GenerateParticleButton();

    // Test hooks.
    void OnLoaduserData();
    void OnImageUpdate();
    void OnChangeMusic();

  protected:
    void Awake() override;
    void Start() override;
};
