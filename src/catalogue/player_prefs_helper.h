// PlayerPrefsHelper — typed access to the values that outlive a run: the watermark switch,
// the last video resolution and the marks of downloaded content bundles. Every value is an
// integer in the stored settings; a missing key reads as 0, except the resolution, whose first
// read stores and yields full HD. Main thread.
#pragma once

#include <string>

#include "engine/core/stage.h"
#include "src/shared/shared_types.h"

class PlayerPrefsHelper : public stage::Component {
    STAGE_COMPONENT(PlayerPrefsHelper, stage::Component)

  public:
    static inline stage::PerEngineRef<PlayerPrefsHelper> instance;

    void WatermarkEnable();
    void WatermarkDisable();
    bool GetWatermarkSetting();
    // Stores `id` as given; callers pass the resolution's value plus one (1, 2 or 3).
    void SetVideoResolution(int id);
    VideoResolution GetVideoResolution();
    void DoDownloadMarkBG(int num);

    // The stored-setting key that marks bundle `id` as downloaded ("TRANS12", "TRANS-3").
    static std::string DownloadMarkKey(int id);

  protected:
    void Awake() override;
};
