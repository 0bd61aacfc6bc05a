// stage — a sound track encoded ahead of the file it goes into: AAC packets kept in memory.
//
// The join of a video rendered in segments needs its sound encoded once over the whole
// length; made while the segments are still rendering, the join only interleaves it with the
// copied picture. The packets are stamped in 1/sampleRate from 0; the encoder's parameters
// (with its set-up in the extradata, for MP4) go with them into the stream that carries them.
//
// Errors: RecorderError from the AAC encoder, naming `name`. A value: any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/ffmpeg/ffmpeg_support.h"
#include "engine/media/aac_encoder.h"

namespace stage {

class EncodedSound {
  public:
    // `interleaved` holds settings.channelCount values per sample frame.
    static EncodedSound Encode(const AacSettings& settings, std::span<const float> interleaved,
                               const std::string& name);

    EncodedSound(EncodedSound&&) = default;
    EncodedSound& operator=(EncodedSound&&) = default;

    const AVCodecParameters* parameters() const { return parameters_.get(); }
    AVRational timeBase() const { return timeBase_; }
    const std::vector<ffmpeg::PacketPtr>& packets() const { return packets_; }
    std::int64_t samples() const { return samples_; }

  private:
    struct ParametersCloser {
        void operator()(AVCodecParameters* p) const { avcodec_parameters_free(&p); }
    };
    EncodedSound() = default;

    std::unique_ptr<AVCodecParameters, ParametersCloser> parameters_;
    AVRational timeBase_{1, 48000};
    std::vector<ffmpeg::PacketPtr> packets_;
    std::int64_t samples_ = 0;
};

}  // namespace stage
