// stage — the recorder's audio input: the output of one audio source, fed to a recording.
//
// It puts a tap on the source (the source stays audible: a tap only copies) and commits
// every block the mixer makes for it, stamped with the recording clock at the block's
// start. Blocks in another channel count than the recording's are mixed down or doubled; a
// recording at another sample rate than the engine's output is refused (RecorderError).
// Dispose() (or destruction) removes the tap and stops the feed; a destroyed source simply
// stops feeding. Main thread.
#pragma once

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_tap.h"
#include "engine/core/ref.h"

namespace stage {

class Mp4Recorder;
class RecordingClock;

class RecorderAudioInput {
  public:
    // `recorder` and `clock` must outlive the input (or its Dispose).
    RecorderAudioInput(Mp4Recorder& recorder, RecordingClock& clock, AudioSource& source);
    ~RecorderAudioInput();
    RecorderAudioInput(const RecorderAudioInput&) = delete;
    RecorderAudioInput& operator=(const RecorderAudioInput&) = delete;

    void Dispose();
    bool disposed() const { return !tap_; }

  private:
    void Take(const AudioBlock& block);

    Mp4Recorder& recorder_;
    RecordingClock& clock_;
    Ref<AudioSource> source_;
    AudioTapId tap_;
    std::vector<float> converted_;
};

}  // namespace stage
