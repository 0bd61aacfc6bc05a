#include "engine/media/recorder_audio_input.h"

#include "engine/audio/audio_settings.h"
#include "engine/media/mp4_recorder.h"
#include "engine/media/recorder_error.h"
#include "engine/media/recording_clock.h"

namespace stage {

RecorderAudioInput::RecorderAudioInput(Mp4Recorder& recorder, RecordingClock& clock,
                                       AudioSource& source)
    : recorder_(recorder), clock_(clock), source_(&source) {
    // The mixer's blocks are taken as they are: a recording at another rate would play its
    // sound too fast or too slow and drift from the picture.
    const int rate = recorder.settings().sampleRate;
    if (rate != AudioSettings::outputSampleRate())
        throw RecorderError(RecorderStopReason::CannotCreate,
                            "the recording's audio is at " + std::to_string(rate) +
                                " Hz, but the engine mixes at " +
                                std::to_string(AudioSettings::outputSampleRate()) +
                                " Hz: make the recorder at the engine's output rate");
    tap_ = source.AddTap([this](const AudioBlock& block) { Take(block); });
}

RecorderAudioInput::~RecorderAudioInput() {
    Dispose();
}

void RecorderAudioInput::Dispose() {
    if (!tap_) return;
    if (AudioSource* source = source_.Get()) source->RemoveTap(tap_);
    tap_ = {};
}

void RecorderAudioInput::Take(const AudioBlock& block) {
    const int channels = recorder_.settings().channelCount;
    // A recording without sound takes none.
    if (!tap_ || block.frames() == 0 || channels <= 0) return;
    // The block has just been mixed: it ends now on the recording's clock.
    const double start =
        clock_.Timestamp() - static_cast<double>(block.frames()) / block.sampleRate;
    if (channels == block.channels) {
        recorder_.CommitSamples(block.samples, start);
        return;
    }
    const std::int64_t frames = block.frames();
    converted_.resize(static_cast<std::size_t>(frames) * channels);
    for (std::int64_t i = 0; i < frames; ++i) {
        if (channels == 1) {  // stereo to mono: the average of both sides
            converted_[i] = 0.5f * (block.samples[i * 2] + block.samples[i * 2 + 1]);
        } else {  // mono to stereo: the same on both sides
            converted_[i * 2] = converted_[i * 2 + 1] = block.samples[i];
        }
    }
    recorder_.CommitSamples(converted_, start);
}

}  // namespace stage
