// BassRise — turns the bass level of each frame into the value the beat sources compare with
// `bias`: how far the level rose above what was just heard, as a share of the song's own bass
// level.
//
//     rise  = max(0, level − max(last frame's level, held peak))
//     value = max(0, rise − last frame's rise) / max(songLevel, kQuietestSong)
//
// The held peak is the loudest recent level, falling back with a time constant of
// kHoldSeconds. A kick lifts the level above both for one frame; a held or fading note gives
// exactly 0, and a slow swell (a side-chained bass coming back) hardly anything, since only a
// rise steeper than the frame before's counts (which also ends the pulse of a kick caught early
// in its attack, rising on into the next frame). So the value is a pulse one frame wide on each
// kick and 0 in between, however long the kick rings, and the crossing rule sees it go up and
// come down within two frames. `songLevel` is the loudest level of the last seconds (it follows
// a louder level at once and lets go with a time constant of kSongSeconds): the same song
// mastered 20 dB quieter gives the same values. Below kQuietestSong (−40 dBFS) a song counts as
// silence, so hiss and hum do not beat. The value is never above 1.
//
// Plain arithmetic on floats, no allocation.
#pragma once

class BassRise {
  public:
    static constexpr float kHoldSeconds = 0.2f;
    static constexpr float kSongSeconds = 4.0f;
    static constexpr float kQuietestSong = 0.01f;

    // The value for a frame whose bass level is `level`, `seconds` after the previous frame.
    float Next(float level, float seconds);

    float songLevel() const { return songLevel_; }
    float held() const { return held_; }

  private:
    float held_ = 0;
    float previous_ = 0;
    float previousRise_ = 0;
    float songLevel_ = 0;
};
