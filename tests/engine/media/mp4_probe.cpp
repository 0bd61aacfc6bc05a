/*
 * Reads an MP4 file back and reports what it holds, so that tests can check a recording. The order
 * of the top-level boxes is taken from the raw bytes, while libav supplies the stream parameters.
 * One pass over the packets then gathers counts, time spans and key frames and decodes the sound
 * for its level. If the file cannot be opened or its streams cannot be read, the probe comes back
 * early with its error set and the stream fields unfilled.
 */
#include "tests/engine/media/mp4_probe.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>

#include "engine/ffmpeg/ffmpeg_support.h"

namespace stage::testing {
namespace {

// Lists the four-letter box types in file order by hopping from header to header without reading
// the contents. It ends at the end of the file, at a size that makes no sense or after 64 boxes,
// so a damaged file cannot keep it looping.
std::vector<std::string> TopLevelBoxes(const std::string& path) {
    std::vector<std::string> boxes;
    std::ifstream in(path, std::ios::binary);
    for (int guard = 0; in && guard < 64; ++guard) {
        unsigned char header[16];
        if (!in.read(reinterpret_cast<char*>(header), 8)) break;
        std::uint64_t size =
            (std::uint64_t{header[0]} << 24) | (header[1] << 16) | (header[2] << 8) | header[3];
        boxes.emplace_back(reinterpret_cast<char*>(header + 4), 4);
        std::uint64_t headerSize = 8;
        // A 32-bit size of 1 means that the real size follows as 64 bits, which makes the header
        // 16 bytes long.
        if (size == 1) {
            if (!in.read(reinterpret_cast<char*>(header + 8), 8)) break;
            size = 0;
            for (int i = 8; i < 16; ++i) size = size << 8 | header[i];
            headerSize = 16;
        }
        if (size == 0) break;  // to the end of the file
        // A size smaller than its own header would make the unsigned subtraction below wrap round.
        if (size < headerSize) break;
        in.seekg(static_cast<std::streamoff>(size - headerSize), std::ios::cur);
    }
    return boxes;
}

}  // namespace

// True when moov comes before mdat, so that a player can start before it has the whole file. False
// if either is absent.
bool Mp4Probe::IndexBeforeData() const {
    auto moov = std::find(topLevelBoxes.begin(), topLevelBoxes.end(), "moov");
    auto mdat = std::find(topLevelBoxes.begin(), topLevelBoxes.end(), "mdat");
    return moov != topLevelBoxes.end() && mdat != topLevelBoxes.end() && moov < mdat;
}

Mp4Probe ProbeMp4(const std::string& path) {
    Mp4Probe probe;
    probe.topLevelBoxes = TopLevelBoxes(path);
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
        probe.error = "cannot open " + path;
        return probe;
    }
    // Takes ownership once opening has succeeded, so the later returns release the context too.
    const ffmpeg::InputFormatPtr formatOwner(format);
    if (avformat_find_stream_info(format, nullptr) < 0) {
        probe.error = "no stream info in " + path;
        return probe;
    }
    // A negative index means there is no such stream. It matches no packet below, so that stream's
    // counts stay as they were.
    int videoIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    int audioIndex = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    auto describe = [&](int index, StreamProbe& s) {
        if (index < 0) return;
        AVStream* stream = format->streams[index];
        AVCodecParameters* p = stream->codecpar;
        s.present = true;
        s.codec = avcodec_get_name(p->codec_id);
        s.profile = p->profile;
        s.width = p->width;
        s.height = p->height;
        if (p->codec_type == AVMEDIA_TYPE_VIDEO) {
            const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(p->format));
            s.pixelFormat = name ? name : "";
            s.frameRate = av_q2d(stream->avg_frame_rate);
        }
        s.sampleRate = p->sample_rate;
        s.channels = p->ch_layout.nb_channels;
    };
    describe(videoIndex, probe.video);
    describe(audioIndex, probe.audio);

    // Packets: counts, spans and key frames; the sound is decoded for its level.
    const AVCodec* audioCodec =
        audioIndex >= 0 ? avcodec_find_decoder(format->streams[audioIndex]->codecpar->codec_id)
                        : nullptr;
    ffmpeg::CodecContextPtr audioDecoderOwner;
    AVCodecContext* audioDecoder = nullptr;
    if (audioCodec) {
        audioDecoderOwner.reset(avcodec_alloc_context3(audioCodec));
        audioDecoder = audioDecoderOwner.get();
        avcodec_parameters_to_context(audioDecoder, format->streams[audioIndex]->codecpar);
        avcodec_open2(audioDecoder, audioCodec, nullptr);
    }
    double sumSquares = 0;
    std::int64_t samples = 0;
    const ffmpeg::FramePtr frameOwner(av_frame_alloc());
    AVFrame* frame = frameOwner.get();
    // One packet can yield several frames, so the decoder is emptied after each send. Samples are
    // counted per channel, which makes the level an average over the channels. Only planar float
    // sound is measured.
    auto drainAudio = [&] {
        while (avcodec_receive_frame(audioDecoder, frame) == 0) {
            for (int c = 0; c < frame->ch_layout.nb_channels; ++c) {
                if (frame->format != AV_SAMPLE_FMT_FLTP) continue;
                const float* data = reinterpret_cast<const float*>(frame->extended_data[c]);
                for (int i = 0; i < frame->nb_samples; ++i) sumSquares += double(data[i]) * data[i];
                samples += frame->nb_samples;
            }
        }
    };

    // The extreme start values let the first packet set both ends.
    struct Span {
        std::int64_t first = std::numeric_limits<std::int64_t>::max(),
                     end = std::numeric_limits<std::int64_t>::min();
    } spans[2];
    std::vector<std::pair<std::int64_t, bool>> videoPts;  // pts, key
    const ffmpeg::PacketPtr packetOwner(av_packet_alloc());
    AVPacket* packet = packetOwner.get();
    while (av_read_frame(format, packet) >= 0) {
        const bool isVideo = packet->stream_index == videoIndex;
        if (isVideo || packet->stream_index == audioIndex) {
            StreamProbe& s = isVideo ? probe.video : probe.audio;
            Span& span = spans[isVideo ? 0 : 1];
            ++s.packets;
            const std::int64_t pts = packet->pts == AV_NOPTS_VALUE ? packet->dts : packet->pts;
            // Sound may start before zero with encoder priming. Clamping the start leaves that out
            // of the duration: a first packet at -1024 counts from 0.
            span.first = std::min(span.first, std::max<std::int64_t>(pts, 0));
            span.end = std::max(span.end, pts + packet->duration);
            if (isVideo) videoPts.emplace_back(pts, (packet->flags & AV_PKT_FLAG_KEY) != 0);
            if (!isVideo && audioDecoder && avcodec_send_packet(audioDecoder, packet) == 0)
                drainAudio();
        }
        av_packet_unref(packet);
    }
    if (audioDecoder) {
        // A null packet tells the decoder that the input has ended, so it gives up the frames it
        // still holds.
        avcodec_send_packet(audioDecoder, nullptr);
        drainAudio();
    }
    if (samples > 0) probe.audioRms = std::sqrt(sumSquares / static_cast<double>(samples));
    // Packets arrive in decoding order, which differs from display order when there are B-frames.
    // Sorting by time makes each key frame index a position in display order.
    std::sort(videoPts.begin(), videoPts.end());
    for (std::size_t i = 0; i < videoPts.size(); ++i)
        if (videoPts[i].second) probe.video.keyFrameIndices.push_back(static_cast<std::int64_t>(i));
    if (videoIndex >= 0 && probe.video.packets)
        probe.video.duration =
            (spans[0].end - spans[0].first) * av_q2d(format->streams[videoIndex]->time_base);
    if (audioIndex >= 0 && probe.audio.packets)
        probe.audio.duration =
            (spans[1].end - spans[1].first) * av_q2d(format->streams[audioIndex]->time_base);
    return probe;
}

}  // namespace stage::testing
