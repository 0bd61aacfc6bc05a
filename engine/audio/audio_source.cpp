/*
 * Plays one clip per component by copying its samples, scaled and faded, into blocks the mixer
 * asks for. Play only records which clip playback belongs to and resets the counters; the work
 * happens in Render, which reads through the clip reader, matches channels, applies gain and fade,
 * and advances the position. Almost every query and control goes through ActiveClip, which checks
 * that the `clip` field still names the clip Play started. Awake and Unregister keep the shared
 * list the mixer walks, so a source must wake before it can be heard.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>

#include "engine/audio/audio_settings.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace stage {
namespace {

// Every awake source, in wake order, for the mixer. Main thread; sources leave it when they
// are destroyed, so the handles only read empty between a destruction and its removal.
std::vector<Ref<AudioSource>>& AwakeList() {
    // Built on first use, so it exists whenever the first source wakes.
    static std::vector<Ref<AudioSource>> sources;
    return sources;
}

// Names the source in log messages and tap delivery; a source with no object yet reads as "?".
std::string SourceLabel(const AudioSource& source) {
    return "AudioSource on '" +
           (source.IsAttached() ? source.gameObject().name() : std::string("?")) + "'";
}

}  // namespace

// The strings are the names that content and by-name callers use, so renaming a C++ member must
// not change its string here.
STAGE_REGISTER(AudioSource) {
    type.Field("clip", &AudioSource::clip)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Field("loop", &AudioSource::loop)
        .Field("mute", &AudioSource::mute)
        .Field("volume", &AudioSource::volume)
        .Operation("Play", &AudioSource::Play)
        .Operation("Pause", &AudioSource::Pause)
        .Operation("UnPause", &AudioSource::UnPause)
        .Operation("Stop", &AudioSource::Stop)
        .Operation("SetMute", &AudioSource::SetMute)
        .Operation("SetLoop", &AudioSource::SetLoop)
        .Operation("SetVolume", &AudioSource::SetVolume);
}

AudioSource::~AudioSource() {
    Unregister();
}

const std::vector<Ref<AudioSource>>& AudioSource::AwakeSources() {
    return AwakeList();
}

void AudioSource::Awake() {
    // The flag keeps the list to one entry per source; a second entry would mix the source twice
    // and advance it twice per block.
    if (!registered_) {
        AwakeList().emplace_back(this);
        registered_ = true;
    }
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::OnDestroy() {
    Unregister();
}

// Runs from both OnDestroy and the destructor; the flag turns the second call into a no-op. The
// sweep also drops handles that have gone empty.
void AudioSource::Unregister() {
    if (!registered_) return;
    registered_ = false;
    const ObjectId me = id();
    std::erase_if(AwakeList(),
                  [me](const Ref<AudioSource>& ref) { return ref.id() == me || ref.IsEmpty(); });
}

// Compares ids instead of changing state: after another clip is assigned, the source reads as
// stopped at once, yet state_ and the reader stay as they are until the next Render calls Stop.
// Putting the first clip back before then lets playback go on.
const AudioClip* AudioSource::ActiveClip() const {
    if (state_ == PlayState::Stopped || clip.id() != playingClip_) return nullptr;
    return clip.Get();
}

void AudioSource::Play() {
    const AudioClip* current = clip.Get();
    if (!current) {
        Log::Warning(SourceLabel(*this) + ": Play() with no audio clip");
        return;
    }
    // Render writes one output frame per clip frame and never resamples, so a 44100 Hz clip would
    // run 48000 / 44100, about 1.09 times, too fast.
    if (current->frequency() != AudioSettings::kOutputSampleRate) {
        Log::Error(SourceLabel(*this) + ": clip '" + current->name() + "' is at " +
                   std::to_string(current->frequency()) + " Hz; only clips at the output rate of " +
                   std::to_string(AudioSettings::kOutputSampleRate) + " Hz can play");
        return;
    }
    // From here on playback is tied to this id; the clip is looked up again at each use, so no
    // pointer is kept across calls.
    playingClip_ = clip.id();
    position_ = 0;
    playedFrames_ = 0;
    state_ = PlayState::Playing;
}

void AudioSource::Pause() {
    if (ActiveClip() && state_ == PlayState::Playing) state_ = PlayState::Paused;
}

void AudioSource::UnPause() {
    if (ActiveClip() && state_ == PlayState::Paused) state_ = PlayState::Playing;
}

// playedFrames_ keeps its value, but playedSeconds reads 0 while stopped and Play resets the
// count.
void AudioSource::Stop() {
    state_ = PlayState::Stopped;
    position_ = 0;
    reader_.Close();  // a stopped source keeps no file open and no samples
}

bool AudioSource::isPlaying() const {
    return state_ == PlayState::Playing && ActiveClip() != nullptr;
}

bool AudioSource::isPaused() const {
    return state_ == PlayState::Paused && ActiveClip() != nullptr;
}

std::int64_t AudioSource::timeSamples() const {
    return ActiveClip() ? static_cast<std::int64_t>(position_) : 0;
}

// Seeking applies to a playing or paused source; a stopped one starts from 0 at Play anyway.
void AudioSource::SetTimeSamples(std::int64_t frames) {
    const AudioClip* current = ActiveClip();
    if (!current) return;
    // The end itself is allowed: a source sought there stops or wraps in its next Render.
    // playedFrames_ is left alone, so a seek does not move the fade.
    position_ = std::clamp<std::int64_t>(frames, 0, current->samples());
}

double AudioSource::playedSeconds() const {
    const AudioClip* current = ActiveClip();
    return current && state_ != PlayState::Stopped
               ? static_cast<double>(playedFrames_) / current->frequency()
               : 0.0;
}

float AudioSource::time() const {
    const AudioClip* current = ActiveClip();
    return current ? static_cast<float>(static_cast<double>(position_) / current->frequency())
                   : 0.0f;
}

void AudioSource::SetTime(float seconds) {
    const AudioClip* current = ActiveClip();
    if (!current) return;
    // Multiplied in double because a float holds whole frames exactly only up to 16777216, about
    // 350 seconds at 48 kHz. For example, 1.5 s becomes frame 72000.
    SetTimeSamples(static_cast<std::int64_t>(static_cast<double>(seconds) * current->frequency()));
}

bool AudioSource::Render(std::span<float> out, int channels) {
    std::fill(out.begin(), out.end(), 0.0f);
    const AudioClip* current = ActiveClip();
    if (!current) {
        // The clip was replaced or unloaded: playback of the old one is over.
        if (state_ != PlayState::Stopped) Stop();
        return false;
    }
    // A paused or disabled source leaves its position and played time untouched.
    if (state_ != PlayState::Playing || !isActiveAndEnabled()) return false;

    const std::int64_t frames = static_cast<std::int64_t>(out.size()) / channels;
    const std::int64_t clipFrames = current->samples();
    const int clipChannels = current->channels();
    // Mute only zeroes the gain, so the loop below still reads and advances.
    const float gain = mute ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    AudioClipReader& reader = reader_;

    std::int64_t written = 0;
    bool wrappedEmpty = false;  // a wrap that found no sound at the start either
    while (written < frames) {
        if (position_ >= clipFrames) {
            if (!loop || clipFrames == 0 || wrappedEmpty) {
                Stop();
                break;
            }
            position_ = 0;
        }
        // Limited by both the block and the clip, so a loop point can fall inside a block: with
        // 512 frames wanted and 100 left, one pass copies 100 and the next copies 412 from the
        // start.
        const std::int64_t wanted = std::min(frames - written, clipFrames - position_);
        scratch_.resize(static_cast<std::size_t>(wanted * clipChannels));
        const std::int64_t count =
            reader.Read(*current, std::span<float>(scratch_.data(), scratch_.size()), position_);
        if (count == 0) {
            // The stream ended before the length it measured: that is where the clip ends.
            wrappedEmpty = position_ == 0;
            // Jumping to the end hands the decision to the check above. If 1000 frames were
            // measured but sound ends at 900, the read at 900 gives 0 and the clip wraps or stops.
            // An empty read at 0 stops even a looping source, which would otherwise spin here
            // forever.
            position_ = clipFrames;
            continue;
        }
        float* target = out.data() + written * channels;
        const float* from = scratch_.data();
        if (clipChannels == channels) {
            for (std::int64_t i = 0; i < count * channels; ++i) target[i] = from[i] * gain;
        } else if (clipChannels == 1) {
            for (std::int64_t f = 0; f < count; ++f)
                for (int c = 0; c < channels; ++c) target[f * channels + c] = from[f] * gain;
        } else {
            // A stereo clip into a mono output: the average of both sides.
            for (std::int64_t f = 0; f < count; ++f)
                target[f] = (from[f * 2] + from[f * 2 + 1]) * 0.5f * gain;
        }
        // Called once per run, not per block, so the fade's clock runs on across a wrap.
        ApplyFade(target, count, channels, current->frequency());
        written += count;
        position_ += count;
    }
    // A clip that ends exactly at the block's end stops (or wraps) now, not a block late.
    if (position_ >= clipFrames && state_ == PlayState::Playing) {
        if (loop) {
            position_ = 0;
        } else {
            Stop();
        }
    }
    return written > 0;
}

void AudioSource::ApplyFade(float* samples, std::int64_t frames, int channels, int rate) {
    const std::int64_t first = playedFrames_;
    // Counted before the early return, so a fade set in mid-play starts from the true played time;
    // 96000 frames at 48 kHz is 2 s.
    playedFrames_ = first + frames;
    if (fade == AudioFade{}) return;
    for (std::int64_t f = 0; f < frames; ++f) {
        const float gain = fade.GainAt(static_cast<double>(first + f) / rate);
        for (int c = 0; c < channels; ++c) samples[f * channels + c] *= gain;
    }
}

void AudioSource::DeliverTaps(const AudioBlock& block) {
    taps_.Deliver(block, SourceLabel(*this));
}

}  // namespace stage
