#include "engine/media/mp4_writer.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/ffmpeg/ffmpeg_support.h"

namespace stage {

// Members in the order they are freed in reverse: the packet and frames, then the codecs,
// then the format context, which closes the file.
struct Mp4Writer::Streams {
    ffmpeg::OutputFormatPtr format;
    ffmpeg::CodecContextPtr video;
    ffmpeg::CodecContextPtr audio;
    AVStream* videoStream = nullptr;  // owned by `format`
    AVStream* audioStream = nullptr;
    ffmpeg::FramePtr videoFrame;
    ffmpeg::FramePtr audioFrame;
    ffmpeg::PacketPtr packet;
};

void Mp4Writer::Throw(RecorderStopReason reason, const std::string& what, int error) const {
    // A full disk is told apart from other failures wherever it shows up.
    if (error == AVERROR(ENOSPC)) reason = RecorderStopReason::NoSpace;
    throw RecorderError(
        reason, path_ + ": " + what + (error ? ": " + ffmpeg::ErrorText(error) : std::string()));
}

Mp4Writer::Mp4Writer(const RecorderSettings& settings, const std::string& path)
    : Mp4Writer(settings, path, path, true) {}

Mp4Writer::Mp4Writer(const RecorderSettings& settings, const PendingFile& file)
    : Mp4Writer(settings, file.openPath(), file.hiddenPath().string(), false) {}

Mp4Writer::Mp4Writer(const RecorderSettings& settings, const std::string& path,
                     const std::string& name, bool ownsFile)
    : settings_(settings), path_(name), ownsFile_(ownsFile), s_(std::make_unique<Streams>()) {
    if (settings.width <= 0 || settings.height <= 0 || settings.width % 2 || settings.height % 2) {
        throw RecorderError(RecorderStopReason::CannotCreate,
                            "the frame size must be positive and even, not " +
                                std::to_string(settings.width) + "x" +
                                std::to_string(settings.height));
    }
    if (settings.frameRate <= 0)
        throw RecorderError(RecorderStopReason::CannotCreate, "the frame rate must be positive");
    if (settings.channelCount < 0 || settings.channelCount > 2)
        throw RecorderError(RecorderStopReason::CannotCreate,
                            "the channel count must be 0, 1 or 2");
    if (settings.channelCount > 0 && settings.sampleRate <= 0)
        throw RecorderError(RecorderStopReason::CannotCreate, "the sample rate must be positive");

    // libx264 and the muxer report their settings and statistics at the info level; only
    // warnings and errors belong on a terminal that may show a progress bar.
    if (av_log_get_level() > AV_LOG_WARNING) av_log_set_level(AV_LOG_WARNING);

    AVFormatContext* format = nullptr;
    int e = avformat_alloc_output_context2(&format, nullptr, "mp4", path.c_str());
    s_->format.reset(format);
    if (e < 0 || !s_->format)
        Throw(RecorderStopReason::CannotCreate, "cannot set up the MP4 writer", e);

    // --- video
    const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
    if (!h264)
        throw RecorderError(RecorderStopReason::CannotCreate, "this FFmpeg has no libx264 encoder");
    s_->video.reset(avcodec_alloc_context3(h264));
    if (!s_->video) Throw(RecorderStopReason::CannotCreate, "cannot set up the H.264 encoder", 0);
    AVCodecContext* v = s_->video.get();
    v->width = settings.width;
    v->height = settings.height;
    v->pix_fmt = AV_PIX_FMT_YUV420P;
    v->time_base = AVRational{1, settings.frameRate};
    v->framerate = AVRational{settings.frameRate, 1};
    v->bit_rate = settings.videoBitRate;
    v->gop_size =
        std::max(1, static_cast<int>(std::lround(settings.keyFrameInterval * settings.frameRate)));
    v->profile = FF_PROFILE_H264_HIGH;
    v->color_range = AVCOL_RANGE_MPEG;
    v->colorspace = AVCOL_SPC_BT709;
    v->color_primaries = AVCOL_PRI_BT709;
    v->color_trc = AVCOL_TRC_BT709;
    v->thread_count = std::max(0, settings.encoderThreads);
    if (s_->format->oformat->flags & AVFMT_GLOBALHEADER) v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(v->priv_data, "preset", settings.preset.c_str(), 0);
    av_opt_set(v->priv_data, "profile", "high", 0);
    // Key frames exactly on the interval: scene cuts would add more, and the GOP is part of
    // what the recording promises.
    const std::string params =
        "scenecut=0" + (settings.encoderOptions.empty() ? "" : ":" + settings.encoderOptions);
    av_opt_set(v->priv_data, "x264-params", params.c_str(), 0);
    if ((e = avcodec_open2(v, h264, nullptr)) < 0)
        Throw(RecorderStopReason::CannotCreate, "cannot open the H.264 encoder", e);
    s_->videoStream = avformat_new_stream(s_->format.get(), nullptr);
    if (!s_->videoStream) Throw(RecorderStopReason::CannotCreate, "cannot add the video stream", 0);
    s_->videoStream->time_base = v->time_base;
    s_->videoStream->avg_frame_rate = v->framerate;
    avcodec_parameters_from_context(s_->videoStream->codecpar, v);

    s_->videoFrame.reset(av_frame_alloc());
    if (!s_->videoFrame)
        Throw(RecorderStopReason::CannotCreate, "cannot allocate a video frame", 0);
    s_->videoFrame->format = AV_PIX_FMT_YUV420P;
    s_->videoFrame->width = settings.width;
    s_->videoFrame->height = settings.height;
    if ((e = av_frame_get_buffer(s_->videoFrame.get(), 0)) < 0)
        Throw(RecorderStopReason::CannotCreate, "cannot allocate a video frame", e);

    // --- audio
    if (settings.channelCount > 0) {
        const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!aac)
            throw RecorderError(RecorderStopReason::CannotCreate, "this FFmpeg has no AAC encoder");
        s_->audio.reset(avcodec_alloc_context3(aac));
        if (!s_->audio) Throw(RecorderStopReason::CannotCreate, "cannot set up the AAC encoder", 0);
        AVCodecContext* a = s_->audio.get();
        a->sample_fmt = AV_SAMPLE_FMT_FLTP;
        a->sample_rate = settings.sampleRate;
        av_channel_layout_default(&a->ch_layout, settings.channelCount);
        a->bit_rate =
            settings.audioBitRate > 0 ? settings.audioBitRate : 64000 * settings.channelCount;
        a->profile = FF_PROFILE_AAC_LOW;
        a->time_base = AVRational{1, settings.sampleRate};
        if (s_->format->oformat->flags & AVFMT_GLOBALHEADER)
            a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if ((e = avcodec_open2(a, aac, nullptr)) < 0)
            Throw(RecorderStopReason::CannotCreate, "cannot open the AAC encoder", e);
        s_->audioStream = avformat_new_stream(s_->format.get(), nullptr);
        if (!s_->audioStream)
            Throw(RecorderStopReason::CannotCreate, "cannot add the audio stream", 0);
        s_->audioStream->time_base = a->time_base;
        avcodec_parameters_from_context(s_->audioStream->codecpar, a);

        s_->audioFrame.reset(av_frame_alloc());
        if (!s_->audioFrame)
            Throw(RecorderStopReason::CannotCreate, "cannot allocate an audio frame", 0);
        s_->audioFrame->format = AV_SAMPLE_FMT_FLTP;
        s_->audioFrame->sample_rate = settings.sampleRate;
        av_channel_layout_copy(&s_->audioFrame->ch_layout, &a->ch_layout);
        s_->audioFrame->nb_samples = a->frame_size;
        if ((e = av_frame_get_buffer(s_->audioFrame.get(), 0)) < 0)
            Throw(RecorderStopReason::CannotCreate, "cannot allocate an audio frame", e);
        pendingAudio_.resize(settings.channelCount);
    }

    s_->packet.reset(av_packet_alloc());
    if (!s_->packet) Throw(RecorderStopReason::CannotCreate, "cannot allocate a packet", 0);
    if ((e = avio_open(&s_->format->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0)
        Throw(RecorderStopReason::CannotCreate, "cannot create the file", e);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "+faststart", 0);
    e = avformat_write_header(s_->format.get(), &options);
    av_dict_free(&options);
    if (e < 0) Throw(RecorderStopReason::CannotCreate, "cannot write the MP4 header", e);
}

Mp4Writer::~Mp4Writer() {
    if (!finished_) {
        // An abandoned or failed recording leaves no half-written file behind; a path that
        // names a device or anything else but a file is left alone.
        s_.reset();
        std::error_code error;
        if (ownsFile_ && std::filesystem::is_regular_file(path_, error))
            std::filesystem::remove(path_, error);
    }
}

std::string Mp4Writer::videoSettings() const {
    return "preset=" + settings_.preset +
           (settings_.encoderOptions.empty() ? "" : " x264-params=" + settings_.encoderOptions) +
           " threads=" +
           (settings_.encoderThreads > 0 ? std::to_string(settings_.encoderThreads) : "auto") +
           " bitrate=" + std::to_string(settings_.videoBitRate) +
           " keyint=" + std::to_string(s_->video->gop_size);
}

void Mp4Writer::WriteVideo(const YuvFrame& frame, std::int64_t frameIndex) {
    if (finished_)
        throw RecorderError(RecorderStopReason::EncoderFailed,
                            path_ + ": the recording is already finished");
    if (frame.width != settings_.width || frame.height != settings_.height) {
        throw RecorderError(RecorderStopReason::EncoderFailed,
                            "a " + std::to_string(frame.width) + "x" +
                                std::to_string(frame.height) + " frame does not fit a " +
                                std::to_string(settings_.width) + "x" +
                                std::to_string(settings_.height) + " recording");
    }
    AVFrame* f = s_->videoFrame.get();
    int e = av_frame_make_writable(f);
    if (e < 0) Throw(RecorderStopReason::EncoderFailed, "cannot reuse the video frame", e);
    auto copyPlane = [](std::uint8_t* dst, int dstStride, const std::uint8_t* src, int srcStride,
                        int w, int h) {
        for (int row = 0; row < h; ++row)
            std::memcpy(dst + row * dstStride, src + row * srcStride, w);
    };
    const std::size_t luma = static_cast<std::size_t>(frame.width) * frame.height;
    const std::size_t chroma = static_cast<std::size_t>(frame.chromaWidth()) * frame.chromaHeight();
    if (frame.y.size() != luma || frame.u.size() != chroma || frame.v.size() != chroma) {
        throw RecorderError(RecorderStopReason::EncoderFailed,
                            "a video frame's planes do not match its size");
    }
    copyPlane(f->data[0], f->linesize[0], frame.y.data(), frame.width, frame.width, frame.height);
    copyPlane(f->data[1], f->linesize[1], frame.u.data(), frame.chromaWidth(), frame.chromaWidth(),
              frame.chromaHeight());
    copyPlane(f->data[2], f->linesize[2], frame.v.data(), frame.chromaWidth(), frame.chromaWidth(),
              frame.chromaHeight());
    f->pts = frameIndex;
    if ((e = avcodec_send_frame(s_->video.get(), f)) < 0)
        Throw(RecorderStopReason::EncoderFailed, "the H.264 encoder failed", e);
    ++videoFrames_;
    Drain(true, false);
}

void Mp4Writer::WriteAudio(std::span<const float> interleaved) {
    if (!s_->audio) return;
    if (finished_)
        throw RecorderError(RecorderStopReason::EncoderFailed,
                            path_ + ": the recording is already finished");
    const int channels = settings_.channelCount;
    const int frameSize = s_->audio->frame_size;
    const std::size_t frames = interleaved.size() / channels;
    for (std::size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c)
            pendingAudio_[c].push_back(interleaved[i * channels + c]);
        if (static_cast<int>(pendingAudio_[0].size()) == frameSize) EncodeAudioFrame(frameSize);
    }
    audioSamples_ += static_cast<std::int64_t>(frames);
}

void Mp4Writer::EncodeAudioFrame(int samples) {
    AVFrame* f = s_->audioFrame.get();
    int e = av_frame_make_writable(f);
    if (e < 0) Throw(RecorderStopReason::EncoderFailed, "cannot reuse the audio frame", e);
    f->nb_samples = samples;
    for (int c = 0; c < settings_.channelCount; ++c) {
        std::memcpy(f->data[c], pendingAudio_[c].data(), sizeof(float) * samples);
        pendingAudio_[c].clear();
    }
    f->pts = audioPts_;
    audioPts_ += samples;
    if ((e = avcodec_send_frame(s_->audio.get(), f)) < 0)
        Throw(RecorderStopReason::EncoderFailed, "the AAC encoder failed", e);
    Drain(false, false);
}

void Mp4Writer::Drain(bool video, bool flushing) {
    AVCodecContext* codec = video ? s_->video.get() : s_->audio.get();
    AVStream* stream = video ? s_->videoStream : s_->audioStream;
    for (;;) {
        int e = avcodec_receive_packet(codec, s_->packet.get());
        if (e == AVERROR(EAGAIN) || e == AVERROR_EOF) return;
        if (e < 0)
            Throw(RecorderStopReason::EncoderFailed,
                  video ? "the H.264 encoder failed" : "the AAC encoder failed", e);
        av_packet_rescale_ts(s_->packet.get(), codec->time_base, stream->time_base);
        s_->packet->stream_index = stream->index;
        e = av_interleaved_write_frame(s_->format.get(),
                                       s_->packet.get());  // takes the packet's data
        if (e < 0) Throw(RecorderStopReason::WriteFailed, "cannot write to the file", e);
        if (s_->format->pb && s_->format->pb->error < 0)
            Throw(RecorderStopReason::WriteFailed, "cannot write to the file",
                  s_->format->pb->error);
    }
}

void Mp4Writer::Finish() {
    if (finished_) return;
    int e = 0;
    if (s_->audio) {
        // The AAC encoder takes a short last frame; pad only if it does not.
        const int left = static_cast<int>(pendingAudio_[0].size());
        if (left > 0) {
            if (!(s_->audio->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME)) {
                for (auto& channel : pendingAudio_) channel.resize(s_->audio->frame_size, 0.0f);
            }
            EncodeAudioFrame(static_cast<int>(pendingAudio_[0].size()));
        }
        if ((e = avcodec_send_frame(s_->audio.get(), nullptr)) < 0)
            Throw(RecorderStopReason::EncoderFailed, "the AAC encoder failed", e);
        Drain(false, true);
    }
    if ((e = avcodec_send_frame(s_->video.get(), nullptr)) < 0)
        Throw(RecorderStopReason::EncoderFailed, "the H.264 encoder failed", e);
    Drain(true, true);
    // With faststart the trailer rewrites the file with the index moved to the front.
    if ((e = av_write_trailer(s_->format.get())) < 0)
        Throw(RecorderStopReason::WriteFailed, "cannot finish the file", e);
    if (s_->format->pb->error < 0)
        Throw(RecorderStopReason::WriteFailed, "cannot write to the file", s_->format->pb->error);
    if ((e = avio_closep(&s_->format->pb)) < 0)
        Throw(RecorderStopReason::WriteFailed, "cannot close the file", e);
    finished_ = true;
}

}  // namespace stage
