// stage — AudioSource: a component that plays one clip into the mixer.
//
// Fields (registered for content): clip, playOnAwake, loop, mute, volume. Operations callable
// by name: Play, Pause, UnPause, Stop, SetMute(bool), SetLoop(bool), SetVolume(float).
//
// Behaviour:
// - Play starts the clip from its beginning, whatever the state (a restart when playing or
//   paused). With no clip it does nothing and logs a warning.
// - Pause keeps the position; UnPause resumes a paused source from there (it does nothing
//   otherwise). Stop ends playback and rewinds to 0. isPlaying is false while paused.
// - A source that reaches the end of its clip rewinds to 0 and stops, or wraps to 0 and goes
//   on when `loop` is set. A muted source goes on playing in silence (its position
//   advances); `volume` (0..1) scales its output, and `fade` (an AudioFade over the time
//   played since Play, loops and seeks included) scales it again.
// - playOnAwake plays the clip whenever the source becomes enabled on an active object,
//   if it has a clip. Disabling the source, or deactivating its object, stops it.
// - Assigning another clip stops the source.
// - A streamed clip is decoded as it plays, a packet ahead; Play and every seek back open its
//   file again, so a restart replays the very samples of the first pass. A stream that ends
//   before its measured length ends the clip there (stop, or wrap when looping).
// - The position only advances while an AudioSystem mixes: with no audio system, a source
//   keeps its whole state (playing, position) and resumes producing sound when one exists.
//
// Thread: main thread only. The source owns nothing but its taps: `clip` is a weak handle
// to a clip owned elsewhere (an unloaded clip stops the source).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_clip_reader.h"
#include "engine/audio/audio_fade.h"
#include "engine/audio/audio_tap_list.h"
#include "engine/core/component.h"
#include "engine/core/per_instance.h"

namespace stage {

class AudioSource : public Component {
    STAGE_COMPONENT(AudioSource, Component)

  public:
    AudioSource() = default;
    ~AudioSource() override;

    Ref<AudioClip> clip;
    bool playOnAwake = true;
    bool loop = false;
    bool mute = false;
    float volume = 1;
    AudioFade fade;

    void Play();
    void Pause();
    void UnPause();
    void Stop();
    bool isPlaying() const;
    bool isPaused() const;

    void SetClip(Ref<AudioClip> newClip) { clip = newClip; }
    void SetMute(bool value) { mute = value; }
    void SetLoop(bool value) { loop = value; }
    void SetVolume(float value) { volume = value; }
    void SetFade(const AudioFade& value) { fade = value; }
    // Seconds of sound made since Play (what the fade follows); 0 when stopped.
    double playedSeconds() const;

    // Playback position in frames of the clip, and in seconds (0 when stopped). Setting it
    // seeks a playing or paused source, clamped to the clip; a stopped source ignores it.
    std::int64_t timeSamples() const;
    void SetTimeSamples(std::int64_t frames);
    float time() const;
    void SetTime(float seconds);

    // Taps on this source's own output (see audio_tap.h for the contract).
    AudioTapId AddTap(AudioTapCallback callback) { return taps_.Add(std::move(callback)); }
    bool RemoveTap(AudioTapId id) { return taps_.Remove(id); }
    bool hasTaps() const { return !taps_.empty(); }

    // --- the mixer's side (main thread)
    // Writes this source's next out.size() / channels frames (interleaved at the output
    // format, overwriting `out`) and advances. Returns false, with `out` zeroed, when the
    // source produced nothing (not playing).
    bool Render(std::span<float> out, int channels);
    void DeliverTaps(const AudioBlock& block);
    // The sources that are awake, in the order they woke.
    static const std::vector<Ref<AudioSource>>& AwakeSources();

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    enum class PlayState { Stopped, Playing, Paused };

    // The clip that playback belongs to, or nullptr when the source is not attached to a
    // live clip any more (it then counts as stopped).
    const AudioClip* ActiveClip() const;
    void Unregister();
    // Scales `frames` frames just written by the fade and counts them as played.
    void ApplyFade(float* samples, std::int64_t frames, int channels, int rate);

    // Playback belongs to this source alone: a copy has the settings above and starts
    // stopped, with no taps.
    PerInstance<PlayState> state_;       // Stopped
    PerInstance<ObjectId> playingClip_;  // the clip Play started; another in `clip` stops it
    PerInstance<std::int64_t> position_;
    PerInstance<std::int64_t> playedFrames_;  // frames made since Play
    // Where the clip is read: a streamed clip's decoder, opened again at every restart.
    PerInstance<AudioClipReader> reader_;
    PerInstance<std::vector<float>> scratch_;  // one block of the clip's samples
    PerInstance<AudioTapList> taps_;
    PerInstance<bool> registered_;
};

}  // namespace stage
