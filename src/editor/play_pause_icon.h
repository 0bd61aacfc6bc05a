// PlayPauseIcon — the picture of the playback bar's play control: the pause bars while the
// preview plays, the play triangle while it is paused (time scale 0) or has reached its end.
// It only shows the state; the control's tap (UIManager::Play_Press) changes it.
//
// It sits on the icon's object and draws through the Image there. It looks at the state after
// the frame's input and updates, so the icon drawn in a frame matches the state of that frame.
// Main thread.
#pragma once

#include "engine/core/stage.h"
#include "engine/render/sprite.h"
#include "src/editor/ui_video_duration.h"

class PlayPauseIcon : public stage::Component {
    STAGE_COMPONENT(PlayPauseIcon, stage::Component)

  public:
    stage::Ref<UIVideoDuration> playbackBar;  // tells whether the preview has ended
    stage::Ref<stage::Sprite> playSprite;
    stage::Ref<stage::Sprite> pauseSprite;

    // True while the preview plays: the time runs and the bar has not reached its end.
    bool showsPause() const;

  protected:
    void LateUpdate() override;
};
