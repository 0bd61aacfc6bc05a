// SongPlayback — how the slideshow's song plays for one video: from the chosen point of the
// song, rising from silence over 30 ms so the first sample makes no click, and falling to
// silence over the fade-out seconds at the video's end.
//
// The recording hears the song from one video frame after it starts (the first frame's block
// of sound ends at the first picture), so the fade is laid out from there: silent for that
// frame, the rise, and the end one frame after the video's length in played time. The preview
// plays the same fade; its first frame of silence is too short to hear. Main thread.
#pragma once

#include "engine/audio/audio_fade.h"
#include "engine/audio/audio_source.h"

struct SongPlayback {
    static constexpr double kFadeInSeconds = 0.03;
    // The video's frame time: the sound the recording leaves out before its first picture.
    static constexpr double kFrameSeconds = 1.0 / 30.0;

    // The fade of a video `videoSeconds` long; a fade-out of 0 ends the sound with the video
    // but fades nothing.
    static stage::AudioFade FadeFor(double videoSeconds, double fadeOutSeconds);
    // Plays `source` from its start and moves it to `songStart` seconds into the song.
    static void Play(stage::AudioSource& source, double songStart);
};
