// stage — AudioFade: a source's gain over the time it has played since Play.
//
// Silent until `startSeconds`, rising linearly to full over `fadeInSeconds`, full, then
// falling linearly over `fadeOutSeconds` to silence at `endSeconds` and silent after it. An
// end of 0 means no fade out; the default fade is full gain throughout. The gain is never
// above 1, so a fade only ever makes a sound quieter.
#pragma once

namespace stage {

struct AudioFade {
    double startSeconds = 0;
    double fadeInSeconds = 0;
    double endSeconds = 0;  // 0: none
    double fadeOutSeconds = 0;

    float GainAt(double seconds) const {
        if (seconds < startSeconds) return 0;
        double gain = 1;
        if (fadeInSeconds > 0 && seconds < startSeconds + fadeInSeconds)
            gain = (seconds - startSeconds) / fadeInSeconds;
        if (endSeconds > 0) {
            if (seconds >= endSeconds) return 0;
            if (fadeOutSeconds > 0 && seconds > endSeconds - fadeOutSeconds)
                gain = gain < (endSeconds - seconds) / fadeOutSeconds
                           ? gain
                           : (endSeconds - seconds) / fadeOutSeconds;
        }
        return static_cast<float>(gain);
    }
    bool operator==(const AudioFade&) const = default;
};

}  // namespace stage
