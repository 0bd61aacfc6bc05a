/*
 * Encodes pictures with libx264 and sound with AacEncoder and muxes both into one MP4 file. The
 * constructor checks the settings, opens the encoders, adds their streams and writes the header,
 * in an order FFmpeg depends on. WriteVideo sends a picture and drains the packets it yields;
 * WriteAudio gets its packets through a callback; both paths meet in WritePacket. Finish flushes
 * the encoders, writes the trailer and closes the file, and only then sets finished_, which the
 * destructor reads to decide whether the file must go.
 */
#include "engine/media/mp4_writer.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/ffmpeg/ffmpeg_support.h"
#include "engine/media/aac_encoder.h"

namespace stage {
namespace {

// Turns the interval in seconds into a whole number of frames, never below 1: 2 seconds at 30
// frames per second give 60, while 0.01 seconds give 0.3, which rounds to 0 and is raised to 1.
int KeyFrameFrames(const RecorderSettings& settings) {
    return std::max(1,
                    static_cast<int>(std::lround(settings.keyFrameInterval * settings.frameRate)));
}

}  // namespace

// Members in the order they are freed in reverse: the packet and frames, then the codecs,
// then the format context, which closes the file.
struct Mp4Writer::Streams {
    ffmpeg::OutputFormatPtr format;
    ffmpeg::CodecContextPtr video;
    std::unique_ptr<AacEncoder> audio;
    AVStream* videoStream = nullptr;  // owned by `format`
    AVStream* audioStream = nullptr;
    ffmpeg::FramePtr videoFrame;
    // Used by Drain for video packets only; sound packets come from the AacEncoder, so the two
    // writing threads do not share this one.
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

// The opened path may be a /proc link that tells a reader nothing, so messages carry the hidden
// name instead. Passing false leaves removal to the PendingFile.
Mp4Writer::Mp4Writer(const RecorderSettings& settings, const PendingFile& file)
    : Mp4Writer(settings, file.openPath(), file.hiddenPath().string(), false) {}

Mp4Writer::Mp4Writer(const RecorderSettings& settings, const std::string& path,
                     const std::string& name, bool ownsFile)
    : settings_(settings), path_(name), ownsFile_(ownsFile), s_(std::make_unique<Streams>()) {
    // yuv420p stores chroma at half the width and height, so both must be even: 1920x1080 has
    // 960x540 chroma planes.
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
    // The format is named outright because it cannot be guessed from a path such as
    // /proc/self/fd/7, which a PendingFile may give.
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
    // One tick is one frame, so a frame index serves as the timestamp unchanged: at 30 frames per
    // second index 45 is 1.5 seconds.
    v->time_base = AVRational{1, settings.frameRate};
    v->framerate = AVRational{settings.frameRate, 1};
    v->bit_rate = settings.videoBitRate;
    v->gop_size = KeyFrameFrames(settings);
    v->profile = FF_PROFILE_H264_HIGH;
    // These four only label the stream. WriteVideo copies the planes without converting them, so
    // the pictures must already be BT.709 in limited range.
    v->color_range = AVCOL_RANGE_MPEG;
    v->colorspace = AVCOL_SPC_BT709;
    v->color_primaries = AVCOL_PRI_BT709;
    v->color_trc = AVCOL_TRC_BT709;
    v->thread_count = std::max(0, settings.encoderThreads);
    // MP4 keeps the H.264 parameter sets in its header instead of in the packets, so the encoder
    // must be told before it is opened.
    if (s_->format->oformat->flags & AVFMT_GLOBALHEADER) v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(v->priv_data, "preset", settings.preset.c_str(), 0);
    av_opt_set(v->priv_data, "profile", "high", 0);
    // Key frames exactly on the interval: scene cuts would add more, and the GOP is part of
    // what the recording promises.
    const std::string params =
        "scenecut=0" + (settings.encoderOptions.empty() ? "" : ":" + settings.encoderOptions);
    // The private options are read when the encoder opens, so they must be set before
    // avcodec_open2. Encoder options of "ref=4" make this "scenecut=0:ref=4".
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
    // Format and size must be set first, as the buffer is laid out from them. An alignment of 0
    // lets FFmpeg choose, so rows may be padded beyond the picture's width; this is why WriteVideo
    // copies row by row.
    if ((e = av_frame_get_buffer(s_->videoFrame.get(), 0)) < 0)
        Throw(RecorderStopReason::CannotCreate, "cannot allocate a video frame", e);

    // --- audio
    if (settings.channelCount > 0) {
        AacSettings aac;
        aac.sampleRate = settings.sampleRate;
        aac.channelCount = settings.channelCount;
        aac.bitRate = settings.audioBitRate;
        aac.globalHeader = s_->format->oformat->flags & AVFMT_GLOBALHEADER;
        s_->audio = std::make_unique<AacEncoder>(aac, path_);
        s_->audioStream = avformat_new_stream(s_->format.get(), nullptr);
        if (!s_->audioStream)
            Throw(RecorderStopReason::CannotCreate, "cannot add the audio stream", 0);
        s_->audioStream->time_base = s_->audio->timeBase();
        avcodec_parameters_from_context(s_->audioStream->codecpar, s_->audio->context());
    }

    s_->packet.reset(av_packet_alloc());
    if (!s_->packet) Throw(RecorderStopReason::CannotCreate, "cannot allocate a packet", 0);
    // The file is opened after the encoders, so settings they refuse leave whatever stands at the
    // path untouched.
    if ((e = avio_open(&s_->format->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0)
        Throw(RecorderStopReason::CannotCreate, "cannot create the file", e);
    // Tags go into the file's user data, which the muxer writes with the index.
    for (const Mp4Tag& tag : settings.metadata)
        av_dict_set(&s_->format->metadata, tag.key.c_str(), tag.value.c_str(), 0);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "+faststart", 0);
    // The call replaces `options` with the entries it did not use, so the dictionary is freed
    // before the error check can throw.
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

// Shares KeyFrameFrames with the constructor, so keyint equals the GOP size the encoder was given.
// A typical result is "preset=fast threads=auto bitrate=8000000 keyint=60".
std::string Mp4VideoSettings(const RecorderSettings& settings) {
    return "preset=" + settings.preset +
           (settings.encoderOptions.empty() ? "" : " x264-params=" + settings.encoderOptions) +
           " threads=" +
           (settings.encoderThreads > 0 ? std::to_string(settings.encoderThreads) : "auto") +
           " bitrate=" + std::to_string(settings.videoBitRate) +
           " keyint=" + std::to_string(KeyFrameFrames(settings));
}

std::string Mp4Writer::videoSettings() const {
    return Mp4VideoSettings(settings_);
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
    // The encoder may still hold a reference to the buffer from an earlier call. In that case this
    // gives the frame a buffer of its own, so that the copy below cannot alter a picture still
    // waiting to be encoded.
    int e = av_frame_make_writable(f);
    if (e < 0) Throw(RecorderStopReason::EncoderFailed, "cannot reuse the video frame", e);
    auto copyPlane = [](std::uint8_t* dst, int dstStride, const std::uint8_t* src, int srcStride,
                        int w, int h) {
        for (int row = 0; row < h; ++row)
            std::memcpy(dst + row * dstStride, src + row * srcStride, w);
    };
    // The cast widens before multiplying, so large sizes do not overflow int. The planes must have
    // exactly these sizes, or the copies would read past their ends.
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
    // Emptying the encoder after each picture leaves it ready to accept the next, so
    // avcodec_send_frame has no reason to answer EAGAIN.
    Drain();
}

std::int64_t Mp4Writer::audioSamplesWritten() const {
    return s_->audio ? s_->audio->samplesWritten() : 0;
}

void Mp4Writer::WriteAudio(std::span<const float> interleaved) {
    if (!s_->audio) return;
    if (finished_)
        throw RecorderError(RecorderStopReason::EncoderFailed,
                            path_ + ": the recording is already finished");
    s_->audio->Write(interleaved, [this](AVPacket* packet) { WritePacket(packet, false); });
}

void Mp4Writer::Drain() {
    for (;;) {
        int e = avcodec_receive_packet(s_->video.get(), s_->packet.get());
        // One picture may yield no packet or several. EAGAIN means the encoder wants more
        // pictures, the usual end while recording; EOF comes once Finish has sent the null frame
        // and everything is out.
        if (e == AVERROR(EAGAIN) || e == AVERROR_EOF) return;
        if (e < 0) Throw(RecorderStopReason::EncoderFailed, "the H.264 encoder failed", e);
        WritePacket(s_->packet.get(), true);
    }
}

void Mp4Writer::WritePacket(AVPacket* packet, bool video) {
    AVStream* stream = video ? s_->videoStream : s_->audioStream;
    // The muxer may have replaced the stream's time base when the header was written, so
    // timestamps are converted. If it chose 1/15360 for a video of 30 frames per second, tick 45
    // becomes 45 * 512 = 23040.
    av_packet_rescale_ts(packet, video ? s_->video->time_base : s_->audio->timeBase(),
                         stream->time_base);
    packet->stream_index = stream->index;
    // The picture's and the sound's threads both arrive here, and the format context cannot take
    // two writes at once.
    std::lock_guard lock(muxing_);
    int e = av_interleaved_write_frame(s_->format.get(), packet);  // takes the packet's data
    if (e < 0) Throw(RecorderStopReason::WriteFailed, "cannot write to the file", e);
    // Output is buffered, so a failed write may show up only in the I/O context's own error.
    if (s_->format->pb && s_->format->pb->error < 0)
        Throw(RecorderStopReason::WriteFailed, "cannot write to the file", s_->format->pb->error);
}

// A second call after success does nothing. Both encoders must be emptied before the trailer,
// which builds the index from the packets written. A throw at any step leaves finished_ false, so
// the destructor treats the recording as failed.
void Mp4Writer::Finish() {
    if (finished_) return;
    int e = 0;
    if (s_->audio) s_->audio->Finish([this](AVPacket* packet) { WritePacket(packet, false); });
    if ((e = avcodec_send_frame(s_->video.get(), nullptr)) < 0)
        Throw(RecorderStopReason::EncoderFailed, "the H.264 encoder failed", e);
    Drain();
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
