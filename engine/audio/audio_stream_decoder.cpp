/*
 * Turns one sound file, from disk or shared memory, into interleaved float samples at the engine's
 * output format, a packet at a time. The constructor opens the container and then its audio
 * stream, throwing AudioDecodeError if either fails. After that DecodeNext pulls a packet, sends
 * it to the codec, and passes each resulting frame through the resampler into the caller's vector.
 * ScanFrames walks the same packets without decoding them, to measure length. Both consume the one
 * read position and set the same end flag, so a decoder that has been scanned has nothing left to
 * decode.
 */
#include "engine/audio/audio_stream_decoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/audio/audio_decoder.h"
#include "engine/audio/audio_settings.h"
#include "engine/core/log_excerpt.h"
#include "engine/ffmpeg/ffmpeg_support.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace stage {
namespace {

constexpr int kRate = AudioSettings::kOutputSampleRate;
constexpr int kChannels = AudioSettings::kOutputChannels;

// The custom I/O context of a memory read; its buffer belongs to FFmpeg once handed over.
struct IoFreer {
    void operator()(AVIOContext* io) const {
        // FFmpeg may replace the buffer while probing, so the one freed is whatever the context
        // holds now, not the pointer first allocated. Freeing the context does not free the
        // buffer.
        if (io) av_freep(&io->buffer);
        avio_context_free(&io);
    }
};

// A read position over shared bytes, for FFmpeg's custom I/O.
struct MemoryReader {
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    std::int64_t position = 0;

    static int Read(void* opaque, std::uint8_t* buffer, int size) {
        auto* self = static_cast<MemoryReader*>(opaque);
        const auto left = static_cast<std::int64_t>(self->bytes->size()) - self->position;
        // The end must be reported as AVERROR_EOF, since a custom read callback should not return
        // 0. With 100000 bytes and 65536 asked for, the calls give 65536, then 34464, then the
        // end.
        if (left <= 0) return AVERROR_EOF;
        const auto count = static_cast<int>(std::min<std::int64_t>(left, size));
        std::copy_n(self->bytes->begin() + self->position, count, buffer);
        self->position += count;
        return count;
    }
    static std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
        auto* self = static_cast<MemoryReader*>(opaque);
        const auto size = static_cast<std::int64_t>(self->bytes->size());
        // A size query, not a move: the position stays where it is.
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
        // The position just past the last byte is valid, and the next Read there reports the end.
        // A refused seek leaves the position unchanged.
        if (target < 0 || target > size) return -1;
        self->position = target;
        return target;
    }
};

// Real sound files stay within 1 kHz to 768 kHz. A damaged header can declare any rate,
// and resampling hundreds of megahertz down builds filters that take minutes and
// gigabytes, so such a file is refused instead.
bool PlausibleRate(int rate) {
    constexpr int kLowestRate = 1000;
    constexpr int kHighestRate = 768000;
    return rate >= kLowestRate && rate <= kHighestRate;
}

}  // namespace

// Members are destroyed in reverse order, so the format closes before the I/O context, and that
// goes before the reader and bytes it points into. The I/O context holds the address of `reader`,
// so a State must not be moved once opened; the decoder keeps it on the heap.
struct AudioStreamDecoder::State {
    AudioBytes bytes;
    MemoryReader reader;
    std::unique_ptr<AVIOContext, IoFreer> io;
    ffmpeg::InputFormatPtr format;  // declared after `io`: closed before the I/O it reads
    int stream = -1;
    ffmpeg::CodecContextPtr codec;
    ffmpeg::PacketPtr packet;
    ffmpeg::FramePtr frame;
    ffmpeg::ResamplerPtr resampler;
    // The layout, format and rate the current resampler was built for; Convert compares each frame
    // with them.
    AVChannelLayout inputLayout{};
    int inputFormat = -1;
    int inputRate = 0;
    // 1 while the source is mono, otherwise the output count; it gives the layout of `scratch`,
    // not of the caller's vector.
    int resamplerChannels = kChannels;
    int sourceChannels = 0;
    int sourceRate = 0;
    // Stays 0 when neither the stream nor the container declares a length.
    double declaredSeconds = 0;
    bool declaredIsEstimate = true;
    std::int64_t totalBytes = -1;
    bool ended = false;
    std::vector<float> scratch;
    int damagedPackets = 0;
    std::string readError;
    std::string lastDecodeError;

    ~State() { av_channel_layout_uninit(&inputLayout); }

    // Every failure leaves through here, so each message carries the file's name in the same form.
    [[noreturn]] void Fail(const std::string& reason) const {
        throw AudioDecodeError("audio file '" + LogExcerpt(bytes.name) + "': " + reason);
    }

    void OpenContainer() {
        AVFormatContext* opened = nullptr;
        // An empty path selects the memory read; otherwise FFmpeg opens the path itself and `io`
        // stays null.
        if (bytes.path.empty()) {
            if (!bytes.data || bytes.data->empty()) Fail("the file is empty");
            reader.bytes = bytes.data;
            constexpr int kBufferSize = 64 * 1024;
            auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
            if (!buffer) Fail("out of memory");
            io.reset(avio_alloc_context(buffer, kBufferSize, 0, &reader, &MemoryReader::Read,
                                        nullptr, &MemoryReader::Seek));
            // Without a context nothing owns the buffer yet, so it is freed by hand; after success
            // IoFreer does it.
            if (!io) {
                av_free(buffer);
                Fail("out of memory");
            }
            opened = avformat_alloc_context();
            if (!opened) Fail("out of memory");
            opened->pb = io.get();
            // Tells FFmpeg that the I/O context belongs to the caller, so closing the format
            // leaves it to `io`.
            opened->flags |= AVFMT_FLAG_CUSTOM_IO;
        }
        // On failure avformat_open_input frees the context it was given.
        const char* url = bytes.path.empty() ? bytes.name.c_str() : bytes.path.c_str();
        if (int e = avformat_open_input(&opened, url, nullptr, nullptr); e < 0)
            Fail("not a readable audio file (" + ffmpeg::ErrorText(e) + ")");
        format.reset(opened);
        totalBytes = format->pb ? avio_size(format->pb) : -1;
    }

    void OpenStream() {
        if (int e = avformat_find_stream_info(format.get(), nullptr); e < 0)
            Fail("cannot read the stream information (" + ffmpeg::ErrorText(e) + ")");
        const AVCodec* decoder = nullptr;
        stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
        // A negative result is an error code, not an index. A file without audio is told apart
        // from one whose audio has no decoder, because the messages differ.
        if (stream == AVERROR_STREAM_NOT_FOUND) Fail("not an audio file (no audio stream)");
        if (stream < 0 || !decoder)
            Fail("no decoder for its audio stream (" + ffmpeg::ErrorText(stream) + ")");

        codec.reset(avcodec_alloc_context3(decoder));
        if (!codec) Fail("out of memory");
        AVStream* audio = format->streams[stream];
        if (int e = avcodec_parameters_to_context(codec.get(), audio->codecpar); e < 0)
            Fail("bad codec parameters (" + ffmpeg::ErrorText(e) + ")");
        // Lets the decoder interpret packet timestamps, which are counted in the stream's time
        // base.
        codec->pkt_timebase = audio->time_base;
        if (int e = avcodec_open2(codec.get(), decoder, nullptr); e < 0) {
            Fail(std::string("cannot open the ") + decoder->name + " decoder (" +
                 ffmpeg::ErrorText(e) + ")");
        }
        sourceChannels = codec->ch_layout.nb_channels;
        sourceRate = codec->sample_rate;
        if (sourceChannels <= 0 || sourceRate <= 0)
            Fail("the audio stream declares no channels or rate");
        CheckRate(sourceRate);

        // The stream's own duration wins, in its time base: 480000 ticks of 1/48000 give 10 s. The
        // container's is the fallback, in microseconds.
        if (audio->duration > 0 && audio->duration != AV_NOPTS_VALUE) {
            declaredSeconds = static_cast<double>(audio->duration) * av_q2d(audio->time_base);
        } else if (format->duration > 0 && format->duration != AV_NOPTS_VALUE) {
            declaredSeconds = static_cast<double>(format->duration) / AV_TIME_BASE;
        }
        // A length worked out from the bit rate is a guess from the file's size, so callers can
        // tell it from a stated one.
        declaredIsEstimate = format->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;

        packet.reset(av_packet_alloc());
        frame.reset(av_frame_alloc());
        if (!packet || !frame) Fail("out of memory");
    }

    void CheckRate(int rate) const {
        if (!PlausibleRate(rate))
            Fail("its sample rate of " + std::to_string(rate) + " Hz is not one sound files have");
    }

    // Reads the next packet of the audio stream into `packet`; false at the end (or at a read
    // error, which is kept).
    bool ReadPacket() {
        // Packets of other streams, such as cover art, are released and skipped. When this returns
        // true the caller must unref `packet` before the next read.
        for (;;) {
            int e = av_read_frame(format.get(), packet.get());
            if (e == AVERROR_EOF) return false;
            if (e < 0) {
                // A read error past the headers: keep what has been decoded.
                readError = ffmpeg::ErrorText(e);
                return false;
            }
            if (packet->stream_index == stream) return true;
            av_packet_unref(packet.get());
        }
    }

    void SendPacket(const AVPacket* sent, std::vector<float>& out) {
        int e = avcodec_send_packet(codec.get(), sent);
        if (e < 0 && e != AVERROR_EOF) {
            // A damaged packet: skip it, count it, carry on with the next one.
            ++damagedPackets;
            // Despite its name, the field keeps the first error that is not plain invalid data;
            // later ones do not replace it.
            if (e != AVERROR_INVALIDDATA && lastDecodeError.empty())
                lastDecodeError = ffmpeg::ErrorText(e);
            if (e != AVERROR(EAGAIN)) return;
        }
        ReceiveFrames(out);
    }

    void ReceiveFrames(std::vector<float>& out) {
        // One packet may yield no frame or several, so frames are taken until the codec asks for
        // more input or reports its end.
        for (;;) {
            int e = avcodec_receive_frame(codec.get(), frame.get());
            if (e == AVERROR(EAGAIN) || e == AVERROR_EOF) return;
            if (e < 0) {
                ++damagedPackets;
                return;
            }
            // A flagged frame is counted as damage but still converted, so its time in the sound
            // is kept.
            if (frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT))
                ++damagedPackets;
            Convert(frame.get(), out);
            av_frame_unref(frame.get());
        }
    }

    // Resamples one decoded frame. A mono source is resampled as mono and then copied to both
    // channels, so that it plays at full level on each side (FFmpeg's own downmix matrix
    // would put it at -3 dB).
    void Convert(const AVFrame* decoded, std::vector<float>& out) {
        // The first frame always builds the resampler; later ones rebuild it only when the format,
        // rate or layout changes in mid-stream.
        if (!resampler || decoded->format != inputFormat || decoded->sample_rate != inputRate ||
            av_channel_layout_compare(&decoded->ch_layout, &inputLayout) != 0) {
            OpenResampler(decoded, out);
        }
        // An upper bound that includes input the resampler still holds: 1024 frames at 44100 Hz
        // need about 1115 at 48000. extended_data lists every plane, even when there are more
        // channels than the frame's fixed array holds.
        const int room = swr_get_out_samples(resampler.get(), decoded->nb_samples);
        ConvertInto(const_cast<const std::uint8_t**>(decoded->extended_data), decoded->nb_samples,
                    room, out);
    }

    void OpenResampler(const AVFrame* decoded, std::vector<float>& out) {
        // Checked again because a frame's rate can differ from the one the header gave.
        CheckRate(decoded->sample_rate);
        // Must come before the fields below change: draining uses the old resampler and lays out
        // its output by the old resamplerChannels.
        if (resampler) Drain(out);  // the tail of the previous format
        av_channel_layout_uninit(&inputLayout);
        if (av_channel_layout_copy(&inputLayout, &decoded->ch_layout) < 0) Fail("out of memory");
        inputFormat = decoded->format;
        inputRate = decoded->sample_rate;
        resamplerChannels = decoded->ch_layout.nb_channels == 1 ? 1 : kChannels;

        AVChannelLayout outputLayout;
        av_channel_layout_default(&outputLayout, resamplerChannels);
        SwrContext* context = nullptr;
        int e =
            swr_alloc_set_opts2(&context, &outputLayout, AV_SAMPLE_FMT_FLT, kRate, &inputLayout,
                                static_cast<AVSampleFormat>(inputFormat), inputRate, 0, nullptr);
        av_channel_layout_uninit(&outputLayout);
        // Taken over before the checks, so the context is freed if Fail throws.
        resampler.reset(context);
        if (e < 0 || !context)
            Fail("cannot convert its sample format (" + ffmpeg::ErrorText(e) + ")");
        if ((e = swr_init(context)) < 0)
            Fail("cannot convert its sample format (" + ffmpeg::ErrorText(e) + ")");
    }

    void ConvertInto(const std::uint8_t** input, int inputFrames, int room,
                     std::vector<float>& out) {
        if (room <= 0) return;
        scratch.resize(static_cast<std::size_t>(room) * resamplerChannels);
        auto* target = reinterpret_cast<std::uint8_t*>(scratch.data());
        // Packed float output is a single plane, hence one target pointer. Only `produced` frames
        // are valid; the rest of `scratch` is spare room.
        int produced = swr_convert(resampler.get(), &target, room, input, inputFrames);
        if (produced < 0) Fail("resampling failed (" + ffmpeg::ErrorText(produced) + ")");
        if (resamplerChannels == kChannels) {
            out.insert(out.end(), scratch.begin(), scratch.begin() + produced * kChannels);
        } else {
            // Each mono sample is written twice, so 0.5 becomes the stereo frame 0.5, 0.5.
            for (int i = 0; i < produced; ++i) {
                out.push_back(scratch[i]);
                out.push_back(scratch[i]);
            }
        }
    }

    // Null input makes the resampler give up the samples its filter was holding back; without this
    // the last moments of the sound would be lost.
    void Drain(std::vector<float>& out) {
        if (!resampler) return;
        const int room = swr_get_out_samples(resampler.get(), 0);
        ConvertInto(nullptr, 0, room, out);
    }
};

// The container must be open before its streams can be searched. If either step throws, state_ is
// already built and releases what was opened.
AudioStreamDecoder::AudioStreamDecoder(AudioBytes bytes) : state_(std::make_unique<State>()) {
    state_->bytes = std::move(bytes);
    state_->OpenContainer();
    state_->OpenStream();
}

// Defined here, where State is a complete type, as its unique_ptr needs to delete it.
AudioStreamDecoder::~AudioStreamDecoder() = default;

// Appends to `out` and never clears it. True means a packet was consumed, which may have added
// nothing if it was damaged or the codec is still filling. The call that first returns false can
// still add the tail, so the caller must use `out` after it too; later calls add nothing.
bool AudioStreamDecoder::DecodeNext(std::vector<float>& out) {
    State& s = *state_;
    if (s.ended) return false;
    if (s.ReadPacket()) {
        s.SendPacket(s.packet.get(), out);
        av_packet_unref(s.packet.get());
        return true;
    }
    s.ended = true;
    // A null packet puts the codec into draining. Its held frames must pass through the resampler
    // before the resampler itself is drained, or the tail would come out short.
    avcodec_send_packet(s.codec.get(), nullptr);
    s.ReceiveFrames(out);
    s.Drain(out);
    return false;
}

// Counts only packets from the current read position on, and returns output frames, not source
// frames.
std::int64_t AudioStreamDecoder::ScanFrames() {
    State& s = *state_;
    const AVRational timeBase = s.format->streams[s.stream]->time_base;
    const AVRational sourceBase{1, s.sourceRate};
    // Two measures, since containers fill in one or the other: the sum of the packets'
    // durations, and the span of their timestamps (Ogg Vorbis states its durations short and
    // its timestamps right). The longer is the stream's.
    std::int64_t summed = 0;
    std::int64_t firstPts = AV_NOPTS_VALUE;
    std::int64_t endPts = AV_NOPTS_VALUE;
    std::int64_t skipped = 0;
    while (!s.ended && s.ReadPacket()) {
        const AVPacket& packet = *s.packet;
        const std::int64_t duration = std::max<std::int64_t>(packet.duration, 0);
        summed += duration;
        if (packet.pts != AV_NOPTS_VALUE) {
            // The lowest start and highest end are kept, so the span holds even if packets do not
            // arrive in timestamp order.
            if (firstPts == AV_NOPTS_VALUE || packet.pts < firstPts) firstPts = packet.pts;
            if (endPts == AV_NOPTS_VALUE || packet.pts + duration > endPts)
                endPts = packet.pts + duration;
        }
        // Encoder delay and padding the decoder drops (Opus pre-skip, MP3 gapless headers).
        std::size_t size = 0;
        if (const std::uint8_t* skip =
                av_packet_get_side_data(s.packet.get(), AV_PKT_DATA_SKIP_SAMPLES, &size);
            skip && size >= 8) {
            std::uint32_t start = 0;
            std::uint32_t end = 0;
            // Two 32-bit counts of samples to drop, at the start and at the end; memcpy avoids
            // relying on the side data's alignment. The sum is made in 64 bits so that it cannot
            // wrap.
            std::memcpy(&start, skip, 4);
            std::memcpy(&end, skip + 4, 4);
            skipped += static_cast<std::int64_t>(start) + end;
        }
        av_packet_unref(s.packet.get());
    }
    // The packets are spent, so DecodeNext returns false from now on.
    s.ended = true;
    std::int64_t length = summed;
    if (firstPts != AV_NOPTS_VALUE) length = std::max(length, endPts - firstPts);
    // The skip counts are in source samples, so they come off after the length leaves the stream's
    // time base. At 44100 Hz, 441000 frames less 441 skipped are 440559, which become 479520 at
    // 48000. The clamp covers a skip longer than the sound.
    const std::int64_t sourceFrames = av_rescale_q(length, timeBase, sourceBase) - skipped;
    return std::max<std::int64_t>(0, av_rescale(sourceFrames, kRate, s.sourceRate));
}

int AudioStreamDecoder::sourceChannels() const {
    return state_->sourceChannels;
}
int AudioStreamDecoder::sourceRate() const {
    return state_->sourceRate;
}
double AudioStreamDecoder::declaredSeconds() const {
    return state_->declaredSeconds;
}
bool AudioStreamDecoder::declaredIsEstimate() const {
    return state_->declaredIsEstimate;
}
// A position in the file, not a running total, so it can go back if the container seeks; 0 when
// the format has no I/O context.
std::int64_t AudioStreamDecoder::bytesRead() const {
    return state_->format->pb ? avio_tell(state_->format->pb) : 0;
}
// Negative when the size is unknown, so check it before dividing by it for progress.
std::int64_t AudioStreamDecoder::totalBytes() const {
    return state_->totalBytes;
}
int AudioStreamDecoder::damagedPackets() const {
    return state_->damagedPackets;
}
const std::string& AudioStreamDecoder::readError() const {
    return state_->readError;
}
const std::string& AudioStreamDecoder::lastDecodeError() const {
    return state_->lastDecodeError;
}

}  // namespace stage
