/*
 * Derives the icon from the time scale and the playback bar after each frame's updates, keeping no
 * state of its own.
 */
#include "src/editor/play_pause_icon.h"

#include "engine/ui/image.h"

STAGE_REGISTER(PlayPauseIcon) {
    type.Field("playbackBar", &PlayPauseIcon::playbackBar)
        .Field("playSprite", &PlayPauseIcon::playSprite)
        .Field("pauseSprite", &PlayPauseIcon::pauseSprite);
}

bool PlayPauseIcon::showsPause() const {
    const UIVideoDuration* bar = playbackBar.Get();
    // An unset bar counts as not ended, so the time scale alone decides.
    return stage::Time::timeScale() != 0 && !(bar && bar->isExecutionFinished);
}

void PlayPauseIcon::LateUpdate() {
    stage::Image* icon = GetComponent<stage::Image>();
    if (!icon) return;
    stage::Ref<stage::Sprite> wanted = showsPause() ? pauseSprite : playSprite;
    if (icon->sprite().Get() != wanted.Get()) icon->SetSprite(wanted);
}
