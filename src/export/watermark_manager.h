// WatermarkManager — the editor's side of the watermark switch: the three preview watermarks
// and the stored flag "WatermarkStatus" that the render scene reads.
//
// Every start of the editor stores the flag on, so a removal lasts for the exports of that
// one visit. The first one made is `instance`. Main thread.
#pragma once

#include "engine/core/stage.h"

class WatermarkManager : public stage::Component {
    STAGE_COMPONENT(WatermarkManager, stage::Component)

  public:
    static inline stage::PerEngineRef<WatermarkManager> instance;

    stage::Ref<stage::GameObject> portaitWaterMark;
    stage::Ref<stage::GameObject> squareWaterMark;
    stage::Ref<stage::GameObject> landscapeWaterMark;
    bool isWatermarkEnable = true;

    void ManageWatermark();
    void DisableWatermarkLogo();

  protected:
    void Awake() override;
    void Start() override;

  private:
    void ShowAll(bool shown);
};

// Where a watermark may sit; no operation uses it.
enum class WaterMarkPosition {
    TopRandom = 0,
    BottomRandom = 1,
    Random = 2,
    TopLeft = 3,
    TopRight = 4,
    BottomLeft = 5,
    BottomRight = 6,
};
