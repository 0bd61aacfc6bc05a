#include "engine/audio/audio_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "engine/audio/audio_settings.h"
#include "engine/core/log.h"
#include "engine/core/log_excerpt.h"
#include "engine/ffmpeg/ffmpeg_support.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace stage {
namespace {

// The custom I/O context of a memory read; its buffer belongs to FFmpeg once handed over.
struct IoFreer {
    void operator()(AVIOContext* io) const {
        if (io) av_freep(&io->buffer);
        avio_context_free(&io);
    }
};

// A read position over caller-owned bytes, for FFmpeg's custom I/O.
struct MemoryReader {
    std::span<const std::uint8_t> bytes;
    std::int64_t position = 0;

    static int Read(void* opaque, std::uint8_t* buffer, int size) {
        auto* self = static_cast<MemoryReader*>(opaque);
        const auto left = static_cast<std::int64_t>(self->bytes.size()) - self->position;
        if (left <= 0) return AVERROR_EOF;
        const auto count = static_cast<int>(std::min<std::int64_t>(left, size));
        std::copy_n(self->bytes.begin() + self->position, count, buffer);
        self->position += count;
        return count;
    }
    static std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
        auto* self = static_cast<MemoryReader*>(opaque);
        const auto size = static_cast<std::int64_t>(self->bytes.size());
        if (whence & AVSEEK_SIZE) return size;
        std::int64_t target = offset;
        switch (whence & ~AVSEEK_FORCE) {
            case SEEK_SET:
                break;
            case SEEK_CUR:
                target = self->position + offset;
                break;
            case SEEK_END:
                target = size + offset;
                break;
            default:
                return -1;
        }
        if (target < 0 || target > size) return -1;
        self->position = target;
        return target;
    }
};

// One decode from an opened container to a clip. Kept as a class so that the stages share
// the FFmpeg objects without a long argument list.
class Decode {
  public:
    Decode(std::string name, AsyncOperation* operation)
        : name_(std::move(name)), operation_(operation) {}
    ~Decode() { av_channel_layout_uninit(&inputLayout_); }
    Decode(const Decode&) = delete;
    Decode& operator=(const Decode&) = delete;

    std::shared_ptr<AudioClip> Run(AVFormatContext* format) {
        format_ = format;
        OpenStream();
        ReserveForDeclaredLength();
        ReadPackets();
        Flush();
        return Finish();
    }

  private:
    [[noreturn]] void Fail(const std::string& reason) const {
        throw AudioDecodeError("audio file '" + name_ + "': " + reason);
    }

    void OpenStream() {
        if (int e = avformat_find_stream_info(format_, nullptr); e < 0) {
            Fail("cannot read the stream information (" + ffmpeg::ErrorText(e) + ")");
        }
        const AVCodec* codec = nullptr;
        stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (stream_ == AVERROR_STREAM_NOT_FOUND) Fail("not an audio file (no audio stream)");
        if (stream_ < 0 || !codec)
            Fail("no decoder for its audio stream (" + ffmpeg::ErrorText(stream_) + ")");

        codec_.reset(avcodec_alloc_context3(codec));
        if (!codec_) Fail("out of memory");
        AVStream* stream = format_->streams[stream_];
        if (int e = avcodec_parameters_to_context(codec_.get(), stream->codecpar); e < 0) {
            Fail("bad codec parameters (" + ffmpeg::ErrorText(e) + ")");
        }
        codec_->pkt_timebase = stream->time_base;
        if (int e = avcodec_open2(codec_.get(), codec, nullptr); e < 0) {
            Fail(std::string("cannot open the ") + codec->name + " decoder (" +
                 ffmpeg::ErrorText(e) + ")");
        }
        sourceChannels_ = codec_->ch_layout.nb_channels;
        sourceRate_ = codec_->sample_rate;
        if (sourceChannels_ <= 0 || sourceRate_ <= 0)
            Fail("the audio stream declares no channels or rate");
        CheckRate(sourceRate_);

        packet_.reset(av_packet_alloc());
        frame_.reset(av_frame_alloc());
        if (!packet_ || !frame_) Fail("out of memory");
    }

    // The clip's vector is sized once from the declared length so that a long song is not
    // copied while it grows; a small margin covers estimates that run short.
    void ReserveForDeclaredLength() {
        AVStream* stream = format_->streams[stream_];
        if (stream->duration > 0 && stream->duration != AV_NOPTS_VALUE) {
            declaredSeconds_ = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
        } else if (format_->duration > 0 && format_->duration != AV_NOPTS_VALUE) {
            declaredSeconds_ = static_cast<double>(format_->duration) / AV_TIME_BASE;
        }
        declaredIsEstimate_ = format_->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;
        // A corrupt header may declare hours; never reserve more than an hour up front.
        const double seconds = std::min(declaredSeconds_, 3600.0);
        if (seconds > 0) {
            const auto frames = static_cast<std::size_t>(seconds * 1.01 * kRate) + kRate / 2;
            samples_.reserve(frames * kChannels);
        }
    }

    void ReadPackets() {
        const std::int64_t totalBytes = format_->pb ? avio_size(format_->pb) : -1;
        for (;;) {
            if (operation_ && operation_->cancelRequested()) Fail("decoding was cancelled");
            int e = av_read_frame(format_, packet_.get());
            if (e == AVERROR_EOF) break;
            if (e < 0) {
                // A read error past the headers: keep what has been decoded.
                readError_ = ffmpeg::ErrorText(e);
                break;
            }
            if (packet_->stream_index == stream_) SendPacket(packet_.get());
            av_packet_unref(packet_.get());
            if (operation_ && totalBytes > 0) {
                const double done =
                    static_cast<double>(avio_tell(format_->pb)) / static_cast<double>(totalBytes);
                operation_->SetProgress(static_cast<float>(std::clamp(done, 0.0, 0.99)));
            }
        }
    }

    void SendPacket(const AVPacket* packet) {
        int e = avcodec_send_packet(codec_.get(), packet);
        if (e < 0 && e != AVERROR_EOF) {
            // A damaged packet: skip it, count it, carry on with the next one.
            ++damagedPackets_;
            if (e != AVERROR_INVALIDDATA && lastDecodeError_.empty())
                lastDecodeError_ = ffmpeg::ErrorText(e);
            if (e != AVERROR(EAGAIN)) return;
        }
        ReceiveFrames();
    }

    void ReceiveFrames() {
        for (;;) {
            int e = avcodec_receive_frame(codec_.get(), frame_.get());
            if (e == AVERROR(EAGAIN) || e == AVERROR_EOF) return;
            if (e < 0) {
                ++damagedPackets_;
                return;
            }
            if (frame_->decode_error_flags != 0 || (frame_->flags & AV_FRAME_FLAG_CORRUPT))
                ++damagedPackets_;
            Convert(frame_.get());
            av_frame_unref(frame_.get());
        }
    }

    // Resamples one decoded frame into the clip. A mono source is resampled as mono and then
    // copied to both channels, so that it plays at full level on each side (FFmpeg's own
    // downmix matrix would put it at -3 dB).
    void Convert(const AVFrame* frame) {
        if (!resampler_ || frame->format != inputFormat_ || frame->sample_rate != inputRate_ ||
            av_channel_layout_compare(&frame->ch_layout, &inputLayout_) != 0) {
            OpenResampler(frame);
        }
        const int room = swr_get_out_samples(resampler_.get(), frame->nb_samples);
        ConvertInto(const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples,
                    room);
    }

    // Real sound files stay within 1 kHz to 768 kHz. A damaged header can declare any rate,
    // and resampling hundreds of megahertz down builds filters that take minutes and
    // gigabytes, so such a file is refused instead.
    void CheckRate(int rate) const {
        constexpr int kLowestRate = 1000;
        constexpr int kHighestRate = 768000;
        if (rate < kLowestRate || rate > kHighestRate)
            Fail("its sample rate of " + std::to_string(rate) + " Hz is not one sound files have");
    }

    void OpenResampler(const AVFrame* frame) {
        CheckRate(frame->sample_rate);
        if (resampler_) Drain();  // the tail of the previous format
        av_channel_layout_uninit(&inputLayout_);
        if (av_channel_layout_copy(&inputLayout_, &frame->ch_layout) < 0) Fail("out of memory");
        inputFormat_ = frame->format;
        inputRate_ = frame->sample_rate;
        resamplerChannels_ = frame->ch_layout.nb_channels == 1 ? 1 : kChannels;

        AVChannelLayout outputLayout;
        av_channel_layout_default(&outputLayout, resamplerChannels_);
        SwrContext* context = nullptr;
        int e =
            swr_alloc_set_opts2(&context, &outputLayout, AV_SAMPLE_FMT_FLT, kRate, &inputLayout_,
                                static_cast<AVSampleFormat>(inputFormat_), inputRate_, 0, nullptr);
        av_channel_layout_uninit(&outputLayout);
        resampler_.reset(context);
        if (e < 0 || !context)
            Fail("cannot convert its sample format (" + ffmpeg::ErrorText(e) + ")");
        if ((e = swr_init(context)) < 0)
            Fail("cannot convert its sample format (" + ffmpeg::ErrorText(e) + ")");
    }

    void ConvertInto(const std::uint8_t** input, int inputFrames, int room) {
        if (room <= 0) return;
        scratch_.resize(static_cast<std::size_t>(room) * resamplerChannels_);
        auto* out = reinterpret_cast<std::uint8_t*>(scratch_.data());
        int produced = swr_convert(resampler_.get(), &out, room, input, inputFrames);
        if (produced < 0) Fail("resampling failed (" + ffmpeg::ErrorText(produced) + ")");
        if (resamplerChannels_ == kChannels) {
            samples_.insert(samples_.end(), scratch_.begin(),
                            scratch_.begin() + produced * kChannels);
        } else {
            for (int i = 0; i < produced; ++i) {
                samples_.push_back(scratch_[i]);
                samples_.push_back(scratch_[i]);
            }
        }
    }

    void Drain() {
        if (!resampler_) return;
        const int room = swr_get_out_samples(resampler_.get(), 0);
        ConvertInto(nullptr, 0, room);
    }

    void Flush() {
        avcodec_send_packet(codec_.get(), nullptr);
        ReceiveFrames();
        Drain();
    }

    std::shared_ptr<AudioClip> Finish() {
        const std::size_t frames = samples_.size() / kChannels;
        if (frames == 0) {
            Fail(readError_.empty() ? "no audio could be decoded (the file is truncated or damaged)"
                                    : "no audio could be decoded (" + readError_ + ")");
        }
        const double decodedSeconds = static_cast<double>(frames) / kRate;
        // A file whose header states its length (WAV, MP3 with a length header, MP4) and that
        // ends well before it was cut short: that is an error, not a short song.
        if (!declaredIsEstimate_ && declaredSeconds_ > 0 &&
            decodedSeconds < declaredSeconds_ * 0.9 - 0.05) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "truncated: %.2f s of sound where the file declares %.2f s",
                          decodedSeconds, declaredSeconds_);
            Fail(text);
        }
        if (damagedPackets_ > 0 || !readError_.empty()) {
            std::string message =
                "audio file '" + name_ + "': damaged data, decoded what could be read (";
            message += std::to_string(damagedPackets_) + " damaged packets skipped";
            if (!readError_.empty()) message += ", read stopped early: " + readError_;
            if (!lastDecodeError_.empty()) message += ", decoder: " + lastDecodeError_;
            message += ")";
            Log::Warning(message);
        }
        // Give back a large unused reserve (a header that overstated the length); a copy is
        // cheaper than keeping the slack for the clip's lifetime.
        if (samples_.capacity() > samples_.size() + samples_.size() / 8 + kRate * kChannels)
            samples_.shrink_to_fit();
        auto clip = std::make_shared<AudioClip>(name_, std::move(samples_), kChannels, kRate);
        clip->SetSourceFormat(sourceChannels_, sourceRate_);
        if (operation_) operation_->SetProgress(0.99f);
        return clip;
    }

    static constexpr int kRate = AudioSettings::kOutputSampleRate;
    static constexpr int kChannels = AudioSettings::kOutputChannels;

    std::string name_;
    AsyncOperation* operation_;
    AVFormatContext* format_ = nullptr;
    int stream_ = -1;
    ffmpeg::CodecContextPtr codec_;
    ffmpeg::PacketPtr packet_;
    ffmpeg::FramePtr frame_;
    ffmpeg::ResamplerPtr resampler_;
    AVChannelLayout inputLayout_{};
    int inputFormat_ = -1;
    int inputRate_ = 0;
    int resamplerChannels_ = kChannels;
    int sourceChannels_ = 0;
    int sourceRate_ = 0;
    double declaredSeconds_ = 0;
    bool declaredIsEstimate_ = true;
    std::vector<float> samples_;
    std::vector<float> scratch_;
    int damagedPackets_ = 0;
    std::string readError_;
    std::string lastDecodeError_;
};

std::string BaseName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// A RIFF (WAV) file states its whole size in its first bytes. FFmpeg quietly falls back to
// the bytes it finds, so a cut-off WAV is caught here rather than passing as a short song.
void CheckRiffSize(std::span<const std::uint8_t> start, std::uint64_t fileSize,
                   const std::string& name) {
    if (start.size() < 12 || !std::equal(start.begin(), start.begin() + 4, "RIFF") ||
        !std::equal(start.begin() + 8, start.begin() + 12, "WAVE")) {
        return;
    }
    const std::uint64_t declared =
        8ull + (static_cast<std::uint64_t>(start[4]) | (static_cast<std::uint64_t>(start[5]) << 8) |
                (static_cast<std::uint64_t>(start[6]) << 16) |
                (static_cast<std::uint64_t>(start[7]) << 24));
    // Streaming writers leave the size unset (0 or all ones); only a real size is checked.
    if (declared <= 8 || declared >= 0xFFFFFFF0ull) return;
    if (declared > fileSize) {
        throw AudioDecodeError("audio file '" + name + "': truncated: the file declares " +
                               std::to_string(declared) + " bytes and holds " +
                               std::to_string(fileSize));
    }
}

std::vector<std::uint8_t> ReadStart(const std::string& path, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return {};
    bytes.resize(std::fread(bytes.data(), 1, count, file));
    std::fclose(file);
    return bytes;
}

}  // namespace

std::shared_ptr<AudioClip> AudioDecoder::DecodeFile(const std::string& path,
                                                    AsyncOperation* operation) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status))
        throw AudioDecodeError("audio file '" + LogExcerpt(path) + "': not found");
    if (!std::filesystem::is_regular_file(status))
        throw AudioDecodeError("audio file '" + LogExcerpt(path) + "': not a file");
    const std::uint64_t size = std::filesystem::file_size(path, error);
    if (size == 0 && !error)
        throw AudioDecodeError("audio file '" + LogExcerpt(path) + "': the file is empty");
    if (!error) CheckRiffSize(ReadStart(path, 12), size, path);

    AVFormatContext* opened = nullptr;
    if (int e = avformat_open_input(&opened, path.c_str(), nullptr, nullptr); e < 0) {
        throw AudioDecodeError("audio file '" + LogExcerpt(path) +
                               "': not a readable audio file (" + ffmpeg::ErrorText(e) + ")");
    }
    ffmpeg::InputFormatPtr format(opened);
    auto clip = Decode(path, operation).Run(format.get());
    clip->SetName(BaseName(path));
    return clip;
}

std::shared_ptr<AudioClip> AudioDecoder::DecodeMemory(std::span<const std::uint8_t> bytes,
                                                      const std::string& name,
                                                      AsyncOperation* operation) {
    if (bytes.empty()) throw AudioDecodeError("audio file '" + name + "': the file is empty");
    CheckRiffSize(bytes, bytes.size(), name);

    MemoryReader reader{bytes};
    constexpr int kBufferSize = 64 * 1024;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    if (!buffer) throw AudioDecodeError("audio file '" + name + "': out of memory");
    std::unique_ptr<AVIOContext, IoFreer> io(avio_alloc_context(
        buffer, kBufferSize, 0, &reader, &MemoryReader::Read, nullptr, &MemoryReader::Seek));
    if (!io) {
        av_free(buffer);
        throw AudioDecodeError("audio file '" + name + "': out of memory");
    }

    AVFormatContext* opened = avformat_alloc_context();
    if (!opened) throw AudioDecodeError("audio file '" + name + "': out of memory");
    opened->pb = io.get();
    opened->flags |= AVFMT_FLAG_CUSTOM_IO;
    // On failure avformat_open_input frees the context it was given.
    if (int e = avformat_open_input(&opened, name.c_str(), nullptr, nullptr); e < 0) {
        throw AudioDecodeError("audio file '" + name + "': not a readable audio file (" +
                               ffmpeg::ErrorText(e) + ")");
    }
    ffmpeg::InputFormatPtr format(opened);
    auto clip = Decode(name, operation).Run(format.get());
    format.reset();  // before the I/O context it reads through
    return clip;
}

}  // namespace stage
