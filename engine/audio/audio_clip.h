// stage — an audio clip: a sound as float PCM, held in memory or decoded as it plays.
//
// A clip gives interleaved float samples in [-1, 1] at a fixed rate and channel count. Clips
// made in code hold their samples. Clips loaded from files are streamed: they keep only the
// file's bytes (a path, or the downloaded bytes) and each reader (AudioClipReader, one per
// playing source) decodes the part that plays, a packet ahead, so a three-hour song costs
// what a three-second one does. Streamed clips are always at the engine's output format
// (AudioSettings: 48 kHz stereo), so the mixer copies them without converting; the file's own
// rate and channel count are kept as `sourceFrequency` and `sourceChannels`. A streamed
// clip's length is the stream's, measured when it loaded from the packets without decoding.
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

#include "engine/audio/audio_stream_decoder.h"
#include "engine/core/asset.h"
#include "engine/core/async_operation.h"

namespace stage {

class AudioClip final : public Asset {
  public:
    // A clip over `samples` (interleaved, `channels` per frame). Throws std::invalid_argument
    // for a channel count other than 1 or 2, a rate that is not positive, or a sample count
    // that is not a whole number of frames.
    AudioClip(std::string name, std::vector<float> samples, int channels, int frequency);
    // A streamed clip over `bytes`, `frames` long, at the output format.
    AudioClip(std::string name, AudioBytes bytes, std::int64_t frames);
    std::string_view TypeName() const override { return "AudioClip"; }

    // A clip made in code, shared the way loaded clips are.
    static std::shared_ptr<AudioClip> Create(std::string name, std::vector<float> samples,
                                             int channels, int frequency);

    // Opens a file (MP3, AAC/M4A, OGG, WAV, FLAC, ...) as a streamed clip on the engine's
    // worker pool (AudioDecoder::OpenFile). The operation completes on the main thread; it fails
    // with a message that names the file and the reason (missing, empty, not audio, truncated).
    // Needs a running Engine. `co_await` the result in a task, then take `result()`.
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

    // True for a clip that decodes its file as it plays; its bytes are `streamBytes`.
    bool isStreamed() const { return streamed_; }
    const AudioBytes& streamBytes() const { return bytes_; }

    // All samples, interleaved, of a clip held in memory (empty for a streamed clip).
    std::span<const float> data() const { return samples_; }
    // Copies frames from `offsetFrames` into `out` (interleaved, as many frames as fit and the
    // clip has); returns the number of frames copied. A streamed clip decodes from its start
    // for each call: playback goes through an AudioClipReader instead.
    std::int64_t GetData(std::span<float> out, std::int64_t offsetFrames) const;

  private:
    std::vector<float> samples_;
    AudioBytes bytes_;
    bool streamed_ = false;
    std::int64_t frames_ = 0;
    int channels_ = 0;
    int frequency_ = 0;
    int sourceChannels_ = 0;
    int sourceFrequency_ = 0;
};

}  // namespace stage
