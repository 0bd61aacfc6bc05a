// stage — the facts of the audio output that every part of the engine agrees on.
//
// Clips are decoded to this format, the mixer produces it, the device plays it and the
// recorder's audio input receives it. They are constants: the engine runs one output format
// on every platform, so that decoded songs never need converting at play time.
// Thread: any (constants only).
#pragma once

namespace stage {

enum class SpeakerMode { Mono = 1, Stereo = 2 };

class AudioSettings {
  public:
    static constexpr int kOutputSampleRate = 48000;
    static constexpr SpeakerMode kSpeakerMode = SpeakerMode::Stereo;
    static constexpr int kOutputChannels = static_cast<int>(kSpeakerMode);

    static constexpr int outputSampleRate() { return kOutputSampleRate; }
    static constexpr SpeakerMode speakerMode() { return kSpeakerMode; }
    // The number of channels of a speaker mode (1 mono, 2 stereo).
    static constexpr int ChannelCount(SpeakerMode mode) { return static_cast<int>(mode); }
};

}  // namespace stage
