/*
 * Synthesises a sine wave, encodes it with FFmpeg and writes it to disk, with small helpers for
 * raw bytes and a scratch folder. WriteTone sets up container, encoder and stream, then fills one
 * frame at a time through Store, sends it to the encoder and drains the finished packets into the
 * container. FFmpeg's negative return codes go through Check, which turns them into exceptions.
 * The order matters: encoder flags come before opening, the header before packets, and a flush
 * before the trailer.
 */
#include "tests/engine/audio/tone_file_writer.h"

#include <cmath>
#include <fstream>
#include <numbers>
#include <random>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace audiotest {
namespace {

// Only negative codes are errors. avformat_write_header, for one, may return 0 or 1 on success, so
// a test for non-zero would be wrong here.
void Check(int code, const std::string& what) {
    if (code < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(code, text, sizeof text);
        throw std::runtime_error("tone writer: " + what + ": " + text);
    }
}

// Encoders are picked by name, not by codec id, so the same implementation is used whichever
// others FFmpeg was built with. An extension outside this list throws.
const char* EncoderFor(const std::string& extension) {
    if (extension == "mp3") return "libmp3lame";
    if (extension == "wav") return "pcm_s16le";
    if (extension == "flac") return "flac";
    if (extension == "ogg") return "libvorbis";
    if (extension == "m4a") return "aac";
    throw std::runtime_error("tone writer: no encoder for ." + extension);
}

// Stores one sample value into an encoder frame of any of the formats the encoders above use.
void Store(AVFrame* frame, int channel, int index, double value) {
    // Interleaved formats keep all channels in data[0], so in stereo sample 3 of channel 1 lands
    // at 3 * 2 + 1 = 7. Planar formats have one plane per channel, reached through extended_data
    // because data[] has only a fixed number of slots.
    const int channels = frame->ch_layout.nb_channels;
    switch (frame->format) {
        case AV_SAMPLE_FMT_S16:
            // Full scale is 32767, so 0.5 gives 16383.5, which lround takes to 16384. The value
            // must stay within -1 to 1 to fit the integer type.
            reinterpret_cast<std::int16_t*>(frame->data[0])[index * channels + channel] =
                static_cast<std::int16_t>(std::lround(value * 32767.0));
            break;
        case AV_SAMPLE_FMT_S16P:
            reinterpret_cast<std::int16_t*>(frame->extended_data[channel])[index] =
                static_cast<std::int16_t>(std::lround(value * 32767.0));
            break;
        case AV_SAMPLE_FMT_S32:
            reinterpret_cast<std::int32_t*>(frame->data[0])[index * channels + channel] =
                static_cast<std::int32_t>(std::llround(value * 2147483647.0));
            break;
        case AV_SAMPLE_FMT_S32P:
            reinterpret_cast<std::int32_t*>(frame->extended_data[channel])[index] =
                static_cast<std::int32_t>(std::llround(value * 2147483647.0));
            break;
        case AV_SAMPLE_FMT_FLT:
            reinterpret_cast<float*>(frame->data[0])[index * channels + channel] =
                static_cast<float>(value);
            break;
        case AV_SAMPLE_FMT_FLTP:
            reinterpret_cast<float*>(frame->extended_data[channel])[index] =
                static_cast<float>(value);
            break;
        default:
            throw std::runtime_error("tone writer: unexpected sample format");
    }
}

}  // namespace

void WriteTone(const std::filesystem::path& path, const ToneSpec& spec) {
    AVFormatContext* format = nullptr;
    // FFmpeg guesses the container from the file name in `path`, while the encoder comes from
    // spec.extension, so the two have to agree.
    Check(avformat_alloc_output_context2(&format, nullptr, nullptr, path.c_str()), "output format");
    const AVCodec* codec = avcodec_find_encoder_by_name(EncoderFor(spec.extension));
    if (!codec)
        throw std::runtime_error(std::string("tone writer: encoder ") + EncoderFor(spec.extension) +
                                 " missing");
    AVCodecContext* encoder = avcodec_alloc_context3(codec);
    AVStream* stream = avformat_new_stream(format, nullptr);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();

    encoder->sample_rate = spec.sampleRate;
    av_channel_layout_default(&encoder->ch_layout, spec.channels);
    // Takes the first format the encoder lists, which is why Store has to handle several layouts.
    encoder->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    encoder->bit_rate = spec.extension == "mp3" ? 128000 : 0;
    // One tick is one sample, so a frame's pts is simply the index of its first sample.
    encoder->time_base = AVRational{1, spec.sampleRate};
    // Containers such as MP4 keep the codec headers in the file header, not in the packets. The
    // encoder must know this before avcodec_open2.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Check(avcodec_open2(encoder, codec, nullptr), "open encoder");
    Check(avcodec_parameters_from_context(stream->codecpar, encoder), "stream parameters");
    stream->time_base = encoder->time_base;
    Check(avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE), "open file");
    Check(avformat_write_header(format, nullptr), "write header");

    // PCM encoders report a frame size of 0, meaning any length will do, so 1024 is used for them.
    const int frameSize = encoder->frame_size > 0 ? encoder->frame_size : 1024;
    const auto total = static_cast<std::int64_t>(std::llround(spec.seconds * spec.sampleRate));
    // Takes packets until the encoder wants more input (EAGAIN) or, after the flush, has no more
    // to give (EOF). A single frame may yield no packet or several.
    auto drain = [&] {
        for (;;) {
            int e = avcodec_receive_packet(encoder, packet);
            if (e == AVERROR(EAGAIN) || e == AVERROR_EOF) return;
            Check(e, "encode");
            // Writing the header may have changed the stream's time base, so timestamps are
            // converted from the encoder's.
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            Check(av_interleaved_write_frame(format, packet), "write packet");
        }
    };
    // The last frame may be short: one second at 44100 Hz in frames of 1152 takes 38 full frames
    // and one of 324 samples.
    for (std::int64_t done = 0; done < total; done += frameSize) {
        const int count = static_cast<int>(std::min<std::int64_t>(frameSize, total - done));
        // The encoder may still hold the previous buffer, so each round drops our reference and
        // allocates a new one. Unref also resets the fields, hence setting them all again.
        av_frame_unref(frame);
        frame->nb_samples = count;
        frame->format = encoder->sample_fmt;
        frame->sample_rate = spec.sampleRate;
        Check(av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout), "frame layout");
        Check(av_frame_get_buffer(frame, 0), "frame buffer");
        for (int i = 0; i < count; ++i) {
            // Time runs from the start of the file, not of the frame, so the wave continues
            // without a jump at frame borders.
            const double t = static_cast<double>(done + i) / spec.sampleRate;
            const double value =
                spec.amplitude * std::sin(2.0 * std::numbers::pi * spec.frequency * t);
            for (int c = 0; c < spec.channels; ++c) Store(frame, c, i, value);
        }
        frame->pts = done;
        Check(avcodec_send_frame(encoder, frame), "send frame");
        drain();
    }
    // A null frame tells the encoder that input has ended, which releases the samples it still
    // holds back.
    Check(avcodec_send_frame(encoder, nullptr), "flush");
    drain();
    Check(av_write_trailer(format), "trailer");
    // Freeing the format context does not close the file, so that is done first, once the trailer
    // is written.
    avio_closep(&format->pb);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&encoder);
    avformat_free_context(format);
}

// A file that cannot be opened gives an empty vector, not an exception.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

TempDir::TempDir() {
    std::random_device random;
    path_ =
        std::filesystem::temp_directory_path() / ("pulsereel-audio-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace audiotest
