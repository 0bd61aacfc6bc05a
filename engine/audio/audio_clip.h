// stage — an audio clip: a whole sound decoded into memory as float PCM.
//
// A clip holds interleaved float samples in [-1, 1] at a fixed rate and channel count. Clips
// decoded from files are always at the engine's output format (AudioSettings: 48 kHz
// stereo), so the mixer copies them without converting; the file's own rate and channel
// count are kept as `sourceFrequency` and `sourceChannels`. A 5-minute song costs about
// 115 MB (300 s × 48,000 × 2 × 4 bytes) and is held exactly once.
//
// Ownership: clips are assets, owned through std::shared_ptr by whoever loaded them (the
// music player, the asset database); audio sources name them with Ref<AudioClip>. A clip's
// samples never change after it is built, so it may be built on a worker and read on the
// main thread afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/async_operation.h"

namespace stage {

class AudioClip final : public Asset {
  public:
    // A clip over `samples` (interleaved, `channels` per frame). Throws std::invalid_argument
    // for a channel count other than 1 or 2, a rate that is not positive, or a sample count
    // that is not a whole number of frames.
    AudioClip(std::string name, std::vector<float> samples, int channels, int frequency);
    std::string_view TypeName() const override { return "AudioClip"; }

    // A clip made in code, shared the way loaded clips are.
    static std::shared_ptr<AudioClip> Create(std::string name, std::vector<float> samples,
                                             int channels, int frequency);

    // Decodes a file (MP3, AAC/M4A, OGG, WAV, FLAC, ...) on the engine's worker pool into the
    // output format. The operation completes on the main thread; it fails with a message that
    // names the file and the reason (missing, empty, not audio, truncated). Needs a running
    // Engine. `co_await` the result in a task, then take `result()`.
    static AsyncResult<std::shared_ptr<AudioClip>> LoadAsync(std::string path);
    // The same for a file held in memory (a download); `name` is used in messages.
    static AsyncResult<std::shared_ptr<AudioClip>> LoadAsync(std::vector<std::uint8_t> bytes,
                                                             std::string name);

    // Frames (one sample per channel each).
    std::int64_t samples() const { return frames_; }
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    // Seconds.
    float length() const { return static_cast<float>(static_cast<double>(frames_) / frequency_); }

    // The decoded file's own format; for clips made in code, the clip's format.
    int sourceChannels() const { return sourceChannels_; }
    int sourceFrequency() const { return sourceFrequency_; }
    void SetSourceFormat(int channels, int frequency) {
        sourceChannels_ = channels;
        sourceFrequency_ = frequency;
    }

    // All samples, interleaved.
    std::span<const float> data() const { return samples_; }
    // Copies frames from `offsetFrames` into `out` (interleaved, as many frames as fit and the
    // clip has); returns the number of frames copied.
    std::int64_t GetData(std::span<float> out, std::int64_t offsetFrames) const;

  private:
    std::vector<float> samples_;
    std::int64_t frames_ = 0;
    int channels_ = 0;
    int frequency_ = 0;
    int sourceChannels_ = 0;
    int sourceFrequency_ = 0;
};

}  // namespace stage
