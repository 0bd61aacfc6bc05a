// stage — the audio service: the mixer, its output, and the queries on the mixed sound.
//
// Create one AudioSystem after the Engine and destroy it before; while it lives it is
// AudioSystem::Current(), which is how sources and content reach it. Only one exists at a
// time (a second throws std::logic_error). It plugs into the
// capture phase of every frame (FramePhase::Capture), where it mixes the frame's sound:
//
// - AudioOutputKind::Offline: exactly the frames of the time the engine's clock has advanced
//   since the system was made, floor(elapsed unscaled seconds × rate) in total, so the
//   fraction carries from frame to frame and sound and picture never drift apart: 10 s at
//   30 fps is 480,000 frames, 1,600 per frame. Blocks go to the taps (the recorder).
// - AudioOutputKind::Null: the same pull, with nothing played; for headless real-time runs,
//   where sources must still advance and the spectrum must still follow the music.
// - AudioOutputKind::Device: the SDL2 audio device. Each frame tops up the device's queue to
//   `deviceQueueFrames` (or 1.5 frames' worth after a slow frame), so sources run that far
//   ahead of what is heard. If no device can be opened, the system logs a warning and runs
//   as Null.
//
// Time scale does not affect audio: it follows unscaled time, as music does while the game
// is paused.
//
// Thread: main thread, except the device callback (audio_device.h). Sources, clips, taps and
// queries are main-thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_settings.h"
#include "engine/audio/audio_tap.h"
#include "engine/audio/spectrum_analyzer.h"
#include "engine/core/engine.h"

namespace stage {

class AudioDevice;
class AudioRingBuffer;

enum class AudioOutputKind { Offline, Null, Device };

struct AudioSystemOptions {
    AudioOutputKind output = AudioOutputKind::Offline;
    int deviceBufferFrames = 1024;  // frames per device callback
    int deviceQueueFrames = 4096;   // frames kept queued ahead of the device (about 85 ms)
};

class AudioSystem {
  public:
    explicit AudioSystem(Engine& engine, AudioSystemOptions options = {});
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // The living audio system, or nullptr when there is none.
    static AudioSystem* Current();

    // The output that is running (Null when a Device could not be opened).
    AudioOutputKind outputKind() const { return kind_; }
    int sampleRate() const { return AudioSettings::kOutputSampleRate; }
    int channels() const { return AudioSettings::kOutputChannels; }
    SpeakerMode speakerMode() const { return AudioSettings::kSpeakerMode; }

    // The magnitude spectrum of the mixed output (everything that plays), of `channel`, with
    // `window`, into out.size() bins evenly spaced from 0 Hz to half the sample rate. The
    // analysis covers the newest 2 × out.size() frames: the last mixed ones, or with a device
    // the last ones handed to it. Magnitudes are scaled as SpectrumAnalyzer documents: a sine
    // of amplitude A centred on a bin reads A there; silence reads 0. Throws
    // std::invalid_argument unless out.size() is a power of two from 64 to 8192, and
    // std::out_of_range for a channel the output does not have.
    void GetSpectrumData(std::span<float> out, int channel, FftWindow window);
    // The newest out.size() samples of the mixed output of `channel`, oldest first.
    void GetOutputData(std::span<float> out, int channel) const;

    // Forgets the output mixed so far: the spectrum and the output data read silence until new
    // frames are mixed. A part of the app that must not hear what played before it (a
    // recording that starts afresh) begins with this.
    void ClearOutputHistory() { mixer_.ClearHistory(); }

    // Frames mixed so far (the offline pull's running total).
    std::int64_t framesMixed() const { return mixer_.framesMixed(); }
    // Callbacks that found the device's queue short (0 without a device).
    std::uint64_t deviceUnderruns() const;

    // Taps on the mixed output; see audio_tap.h. Taps on one source: AudioSource::AddTap.
    AudioTapId AddOutputTap(AudioTapCallback callback) {
        return mixer_.AddTap(std::move(callback));
    }
    bool RemoveOutputTap(AudioTapId id) { return mixer_.RemoveTap(id); }

    // Mixes `frames` frames now, outside the frame pull (tools and tests); with a device they
    // are queued to it as far as there is room.
    void MixFrames(std::int64_t frames);

  private:
    void OnCapture();
    void MixAndSend(std::int64_t frames);
    std::int64_t SpectrumEndFrame() const;

    Engine& engine_;
    AudioSystemOptions options_;
    AudioOutputKind kind_;
    AudioMixer mixer_;
    SpectrumAnalyzer analyzer_;
    std::vector<float> block_;
    std::vector<float> spectrumInput_;
    std::unique_ptr<AudioRingBuffer> ring_;
    std::unique_ptr<AudioDevice> device_;
    double startTime_ = 0;           // the engine's unscaled time when the system was made
    std::int64_t pulledFrames_ = 0;  // frames the frame pull has mixed
    std::int64_t deviceBase_ = 0;    // mixer frame at which the device's queue began
    Engine::PhaseHandlerId captureHandler_ = 0;
};

}  // namespace stage
