/*
 * Builds clips either from interleaved samples held in memory or from compressed bytes decoded on
 * demand, and copies frames out of both. Each constructor settles the frame count, which then
 * bounds what GetData returns. GetData copies from memory itself and passes streamed clips to a
 * temporary reader. The LoadAsync overloads run the decoder's opening step on the worker pool,
 * handing it the operation for progress and cancellation.
 */
#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <stdexcept>

#include "engine/audio/audio_clip_reader.h"
#include "engine/audio/audio_decoder.h"
#include "engine/audio/audio_settings.h"
#include "engine/core/engine.h"

namespace stage {

AudioClip::AudioClip(std::string name, std::vector<float> samples, int channels, int frequency)
    : Asset(std::move(name)),
      samples_(std::move(samples)),
      channels_(channels),
      frequency_(frequency) {
    // The name parameter has already been moved from, so the messages read this->name(). This
    // check must also precede the modulo below, where zero channels would divide by zero.
    if (channels != 1 && channels != 2) {
        throw std::invalid_argument("audio clip '" + this->name() + "': " +
                                    std::to_string(channels) + " channels (1 or 2 are supported)");
    }
    if (frequency <= 0) {
        throw std::invalid_argument("audio clip '" + this->name() + "': sample rate " +
                                    std::to_string(frequency));
    }
    if (samples_.size() % static_cast<std::size_t>(channels) != 0) {
        throw std::invalid_argument(
            "audio clip '" + this->name() + "': " + std::to_string(samples_.size()) +
            " samples is not a whole number of " + std::to_string(channels) + "-channel frames");
    }
    // The division is exact by now: eight stereo samples give four frames, while seven were
    // refused above.
    frames_ = static_cast<std::int64_t>(samples_.size() / static_cast<std::size_t>(channels));
    sourceChannels_ = channels;
    sourceFrequency_ = frequency;
}

AudioClip::AudioClip(std::string name, AudioBytes bytes, std::int64_t frames)
    : Asset(std::move(name)),
      bytes_(std::move(bytes)),
      streamed_(true),
      frames_(frames),
      channels_(AudioSettings::kOutputChannels),
      frequency_(AudioSettings::kOutputSampleRate),
      sourceChannels_(channels_),
      sourceFrequency_(frequency_) {
    if (frames < 0) throw std::invalid_argument("audio clip '" + this->name() + "': no length");
}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, std::vector<float> samples,
                                             int channels, int frequency) {
    return std::make_shared<AudioClip>(std::move(name), std::move(samples), channels, frequency);
}

std::int64_t AudioClip::GetData(std::span<float> out, std::int64_t offsetFrames) const {
    if (offsetFrames < 0 || offsetFrames >= frames_) return 0;
    // The reader sends clips that are not streamed back here, so testing streamed_ on both sides
    // keeps the two from calling each other forever.
    if (streamed_) return AudioClipReader().Read(*this, out, offsetFrames);
    // Counted in whole frames: stereo output with room for five floats takes two frames, and the
    // fifth float is left untouched.
    const std::int64_t room = static_cast<std::int64_t>(out.size()) / channels_;
    const std::int64_t count = std::min(room, frames_ - offsetFrames);
    std::copy_n(samples_.begin() + offsetFrames * channels_, count * channels_, out.begin());
    return count;
}

AsyncResult<std::shared_ptr<AudioClip>> AudioClip::LoadAsync(std::string path) {
    return Engine::Current().workers().Run([path = std::move(path)](AsyncOperation& operation) {
        return AudioDecoder::OpenFile(path, &operation);
    });
}

AsyncResult<std::shared_ptr<AudioClip>> AudioClip::LoadAsync(std::vector<std::uint8_t> bytes,
                                                             std::string name) {
    // Mutable, so that the captured bytes can be moved into the shared vector; from a const
    // capture the same line would copy the whole file.
    return Engine::Current().workers().Run([bytes = std::move(bytes), name = std::move(name)](
                                               AsyncOperation& operation) mutable {
        return AudioDecoder::OpenMemory(
            std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)), name, &operation);
    });
}

}  // namespace stage
