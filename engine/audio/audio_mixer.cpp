#include "engine/audio/audio_mixer.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace stage {

AudioMixer::AudioMixer(int channels, int sampleRate, std::size_t historyFrames)
    : channels_(channels),
      sampleRate_(sampleRate),
      historyFrames_(historyFrames),
      history_(historyFrames * static_cast<std::size_t>(channels), 0.0f) {}

void AudioMixer::Mix(std::span<float> out) {
    std::fill(out.begin(), out.end(), 0.0f);
    const std::int64_t frames = static_cast<std::int64_t>(out.size()) / channels_;
    if (frames == 0) return;
    if (sourceBlock_.size() < out.size()) sourceBlock_.resize(out.size());
    std::span<float> block(sourceBlock_.data(), out.size());

    // Taps run user code that may create or destroy sources: walk a copy of the list and
    // resolve each handle at its turn.
    sources_.assign(AudioSource::AwakeSources().begin(), AudioSource::AwakeSources().end());
    for (const Ref<AudioSource>& ref : sources_) {
        AudioSource* source = ref.Get();
        if (!source) continue;
        const bool sounding = source->Render(block, channels_);
        if (sounding) {
            for (std::size_t i = 0; i < out.size(); ++i) out[i] += block[i];
        }
        if (source->hasTaps()) source->DeliverTaps({block, channels_, sampleRate_, framesMixed_});
    }

    for (float& sample : out) sample = std::clamp(sample, -1.0f, 1.0f);

    // Into the history ring, split where it wraps.
    const auto ring = static_cast<std::int64_t>(historyFrames_);
    const std::int64_t keep = std::min(frames, ring);
    const std::int64_t firstKept = framesMixed_ + frames - keep;
    for (std::int64_t f = 0; f < keep;) {
        const std::int64_t slot = (firstKept + f) % ring;
        const std::int64_t run = std::min(keep - f, ring - slot);
        std::copy_n(out.begin() + (frames - keep + f) * channels_, run * channels_,
                    history_.begin() + slot * channels_);
        f += run;
    }

    const std::int64_t first = framesMixed_;
    framesMixed_ += frames;
    if (!taps_.empty()) taps_.Deliver({out, channels_, sampleRate_, first}, "the mixed output");
}

void AudioMixer::CopyHistory(int channel, std::int64_t endFrame, std::span<float> out) const {
    if (channel < 0 || channel >= channels_) {
        throw std::out_of_range("audio: channel " + std::to_string(channel) +
                                " does not exist (the output has " + std::to_string(channels_) +
                                ")");
    }
    const auto count = static_cast<std::int64_t>(out.size());
    const std::int64_t oldest =
        std::max<std::int64_t>(0, framesMixed_ - static_cast<std::int64_t>(historyFrames_));
    endFrame = std::min(endFrame, framesMixed_);
    // Frames before the oldest kept one read 0; the rest are copied in at most two runs, up
    // to the end of the ring and on from its start (one division per query, not per sample).
    const std::int64_t first = endFrame - count;
    const std::int64_t silent = std::clamp<std::int64_t>(oldest - first, 0, count);
    std::fill(out.begin(), out.begin() + silent, 0.0f);
    const auto ring = static_cast<std::int64_t>(historyFrames_);
    std::int64_t slot = (first + silent) % ring;
    std::int64_t i = silent;
    while (i < count) {
        const std::int64_t run = std::min(count - i, ring - slot);
        const float* from = history_.data() + slot * channels_ + channel;
        for (std::int64_t n = 0; n < run; ++n) out[i + n] = from[n * channels_];
        i += run;
        slot = 0;
    }
}

}  // namespace stage
