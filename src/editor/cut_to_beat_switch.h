// CutToBeatSwitch — the "Cut to beat" switch of the Transitions panel: photo changes on the
// song's strong beats, or on the even clock.
//
// The choice is stored like the resolution (the stored setting CUTTOBEAT, 1 for on) and read
// when the editor starts, so it carries from one visit to the next; it lives in
// ExportController's cut mode, which the slideshow plans from and the render scene takes
// over. Every change restarts the preview from its first photo with the new plan.
//
// The switch sits on an object of its own that is always active (the host addresses it by
// name whether the Transitions panel is open or not); `state` is the dot of the panel's chip.
// Operations callable by name: Toggle (the chip's tap) and SetCutToBeat(text), the host
// message: "true"/"on"/"beat"/"1" or "false"/"off"/"even"/"0"; any other text is logged and
// changes nothing. `state` shows `onOffSprite` [0] when on and [1] when off. Main thread.
#pragma once

#include <string>
#include <vector>

#include "engine/core/stage.h"
#include "engine/render/sprite.h"
#include "engine/ui/image.h"

class CutToBeatSwitch : public stage::Component {
    STAGE_COMPONENT(CutToBeatSwitch, stage::Component)

  public:
    stage::Ref<stage::Image> state;
    std::vector<stage::Ref<stage::Sprite>> onOffSprite;  // [0] on, [1] off

    void Toggle();
    void SetCutToBeat(const std::string& value);
    bool isOn() const;

  protected:
    // Puts the stored choice into the record.
    void Start() override;

  private:
    void Apply(bool on);
    void ShowState();
};
