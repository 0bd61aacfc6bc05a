// stage — the recordings' sound encoder: FFmpeg's AAC, LC profile, float planar.
//
// Fed interleaved float samples in any amount, it cuts them into the encoder's frames and
// hands every packet it makes to the owner's sink (stamped in 1/sampleRate), which writes it
// into its file; Finish() encodes what is left (a short last frame where the encoder takes
// one, padded with silence where not) and drains the encoder. The bit rate is 64 kbit/s per
// channel unless one is given. Every failure throws RecorderError naming `name` (the file)
// and FFmpeg's reason: CannotCreate while opening, EncoderFailed afterwards.
//
// Thread: not thread-safe; one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/ffmpeg/ffmpeg_support.h"

namespace stage {

struct AacSettings {
    int sampleRate = 48000;
    int channelCount = 2;      // 1 or 2
    int bitRate = 0;           // bits per second; 0: 64 kbit/s per channel
    bool globalHeader = true;  // the set-up goes into the container's header (MP4 wants it)
};

class AacEncoder {
  public:
    // Takes each packet; it may keep the packet's data (av_interleaved_write_frame does).
    using PacketSink = std::function<void(AVPacket* packet)>;

    AacEncoder(const AacSettings& settings, std::string name);
    AacEncoder(const AacEncoder&) = delete;
    AacEncoder& operator=(const AacEncoder&) = delete;

    // The encoder's parameters, for the stream that carries its packets.
    const AVCodecContext* context() const { return codec_.get(); }
    AVRational timeBase() const { return codec_->time_base; }

    // `channelCount` values per sample frame; they follow the previous ones without a gap.
    void Write(std::span<const float> interleaved, const PacketSink& sink);
    void Finish(const PacketSink& sink);
    std::int64_t samplesWritten() const { return samples_; }

  private:
    void EncodeFrame(int samples, const PacketSink& sink);
    void Drain(const PacketSink& sink);
    [[noreturn]] void Throw(const std::string& what, int error) const;

    std::string name_;
    int channels_ = 0;
    bool open_ = false;
    ffmpeg::CodecContextPtr codec_;
    ffmpeg::FramePtr frame_;
    ffmpeg::PacketPtr packet_;
    std::vector<std::vector<float>> pending_;  // per channel, less than one encoder frame
    std::int64_t samples_ = 0;
    std::int64_t pts_ = 0;
};

}  // namespace stage
