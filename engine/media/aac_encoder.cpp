/*
 * Turns interleaved float sound into AAC packets through FFmpeg. Write() splits the samples into
 * one buffer per channel, and each time these hold a full encoder frame, EncodeFrame() stamps and
 * sends it, after which Drain() passes the finished packets to the sink. The constructor must
 * succeed first; Finish() comes last, because it puts the encoder into its draining state, in
 * which it takes no more frames.
 */
#include "engine/media/aac_encoder.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <cstring>

#include "engine/media/recorder_error.h"

namespace stage {

// The stop reason follows `open_`, which turns true only as the constructor's last step, so a
// failure anywhere in the set-up reports CannotCreate. An `error` of 0 means FFmpeg gave no code,
// and the text ends after `what`.
void AacEncoder::Throw(const std::string& what, int error) const {
    throw RecorderError(
        open_ ? RecorderStopReason::EncoderFailed : RecorderStopReason::CannotCreate,
        name_ + ": " + what + (error ? ": " + ffmpeg::ErrorText(error) : std::string()));
}

AacEncoder::AacEncoder(const AacSettings& settings, std::string name)
    : name_(std::move(name)), channels_(settings.channelCount) {
    if (settings.channelCount < 1 || settings.channelCount > 2)
        Throw("the sound's channel count must be 1 or 2", 0);
    if (settings.sampleRate <= 0) Throw("the sample rate must be positive", 0);
    const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!aac) Throw("this FFmpeg has no AAC encoder", 0);
    codec_.reset(avcodec_alloc_context3(aac));
    if (!codec_) Throw("cannot set up the AAC encoder", 0);
    AVCodecContext* a = codec_.get();
    a->sample_fmt = AV_SAMPLE_FMT_FLTP;
    a->sample_rate = settings.sampleRate;
    av_channel_layout_default(&a->ch_layout, settings.channelCount);
    a->bit_rate = settings.bitRate > 0 ? settings.bitRate : 64000 * settings.channelCount;
    a->profile = FF_PROFILE_AAC_LOW;
    a->time_base = AVRational{1, settings.sampleRate};
    if (settings.globalHeader) a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int e = avcodec_open2(a, aac, nullptr);
    if (e < 0) Throw("cannot open the AAC encoder", e);

    frame_.reset(av_frame_alloc());
    packet_.reset(av_packet_alloc());
    if (!frame_ || !packet_) Throw("cannot allocate an audio frame", 0);
    frame_->format = AV_SAMPLE_FMT_FLTP;
    frame_->sample_rate = settings.sampleRate;
    av_channel_layout_copy(&frame_->ch_layout, &a->ch_layout);
    // The encoder sets frame_size when it opens, so this must come after avcodec_open2. The buffer
    // allocated below is sized by it, which bounds the samples EncodeFrame may copy.
    frame_->nb_samples = a->frame_size;
    if ((e = av_frame_get_buffer(frame_.get(), 0)) < 0) Throw("cannot allocate an audio frame", e);
    pending_.resize(settings.channelCount);
    open_ = true;
}

void AacEncoder::Write(std::span<const float> interleaved, const PacketSink& sink) {
    const int frameSize = codec_->frame_size;
    // Whole sample frames only: 7 values in stereo give 3 frames, and the seventh is dropped.
    const std::size_t frames = interleaved.size() / channels_;
    for (std::size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels_; ++c) pending_[c].push_back(interleaved[i * channels_ + c]);
        // The channels grow in step, so the length of the first one stands for all.
        if (static_cast<int>(pending_[0].size()) == frameSize) EncodeFrame(frameSize, sink);
    }
    samples_ += static_cast<std::int64_t>(frames);
}

void AacEncoder::EncodeFrame(int samples, const PacketSink& sink) {
    AVFrame* f = frame_.get();
    // The encoder may still hold a reference to the buffer sent last time; this gives the frame a
    // fresh one in that case, so the copy below does not overwrite sound still in use.
    int e = av_frame_make_writable(f);
    if (e < 0) Throw("cannot reuse the audio frame", e);
    f->nb_samples = samples;
    for (int c = 0; c < channels_; ++c) {
        std::memcpy(f->data[c], pending_[c].data(), sizeof(float) * samples);
        pending_[c].clear();
    }
    // The time base is one sample, so the stamp is the count of samples sent before: with 1024 per
    // frame, 0, 1024, 2048.
    f->pts = pts_;
    pts_ += samples;
    if ((e = avcodec_send_frame(codec_.get(), f)) < 0) Throw("the AAC encoder failed", e);
    Drain(sink);
}

void AacEncoder::Drain(const PacketSink& sink) {
    for (;;) {
        const int e = avcodec_receive_packet(codec_.get(), packet_.get());
        // EAGAIN means the encoder wants more input, EOF that it is fully drained after Finish();
        // both end the loop normally.
        if (e == AVERROR(EAGAIN) || e == AVERROR_EOF) return;
        if (e < 0) Throw("the AAC encoder failed", e);
        sink(packet_.get());
        av_packet_unref(packet_.get());
    }
}

void AacEncoder::Finish(const PacketSink& sink) {
    // The AAC encoder takes a short last frame; pad only if it does not.
    const int left = static_cast<int>(pending_[0].size());
    if (left > 0) {
        if (!(codec_->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME))
            for (auto& channel : pending_) channel.resize(codec_->frame_size, 0.0f);
        EncodeFrame(static_cast<int>(pending_[0].size()), sink);
    }
    // A null frame starts draining, which releases the packets the encoder has held back.
    const int e = avcodec_send_frame(codec_.get(), nullptr);
    if (e < 0) Throw("the AAC encoder failed", e);
    Drain(sink);
}

}  // namespace stage
