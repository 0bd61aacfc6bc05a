/*
 * Lays out the song's fade and starts it at the chosen point.
 */
#include "src/music/song_playback.h"

stage::AudioFade SongPlayback::FadeFor(double videoSeconds, double fadeOutSeconds) {
    stage::AudioFade fade;
    fade.startSeconds = kFrameSeconds;
    fade.fadeInSeconds = kFadeInSeconds;
    if (videoSeconds > 0) {
        // A 10 s video ends at about 10.033 s; without a length, no end is set.
        fade.endSeconds = videoSeconds + kFrameSeconds;
        fade.fadeOutSeconds = fadeOutSeconds > 0 ? fadeOutSeconds : 0;
    }
    return fade;
}

void SongPlayback::Play(stage::AudioSource& source, double songStart) {
    source.Play();
    if (songStart > 0) source.SetTime(static_cast<float>(songStart));
}
