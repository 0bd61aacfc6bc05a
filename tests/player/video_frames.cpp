/*
 * Opens a video file with libavformat, decodes its video stream with libavcodec and keeps the
 * requested pictures as packed RGB, so that a test can average a channel over a rectangle. Frames
 * are numbered in the order the decoder hands them out, and decoding stops as soon as the highest
 * requested number has been taken.
 */
#include "tests/player/video_frames.h"

#include <algorithm>
#include <stdexcept>

#include "engine/ffmpeg/ffmpeg_support.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace pulsereeltest {

// The rectangle must lie inside the picture, since rgb is indexed unchecked; an empty one gives 0.
// In a picture 4 wide, blue of pixel (1, 2) is byte (2 * 4 + 1) * 3 + 2 = 29.
double VideoFrame::Mean(int channel, int x0, int y0, int x1, int y1) const {
    double sum = 0;
    long count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++count)
            sum += rgb[(static_cast<std::size_t>(y) * width + x) * 3 + channel];
    return count ? sum / static_cast<double>(count) : 0;
}

std::vector<VideoFrame> DecodeFrames(const std::string& path, const std::vector<int>& indices) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
        throw std::runtime_error("cannot open " + path);
    // The pointer takes ownership only after a successful open; a failed open leaves raw null, so
    // there is nothing to free.
    stage::ffmpeg::InputFormatPtr format(raw);
    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        throw std::runtime_error("no stream info in " + path);
    const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0) throw std::runtime_error("no video in " + path);
    const AVCodecParameters* parameters = format->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    stage::ffmpeg::CodecContextPtr decoder(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(decoder.get(), parameters);
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        throw std::runtime_error("cannot open the decoder");
    stage::ffmpeg::PacketPtr packet(av_packet_alloc());
    stage::ffmpeg::FramePtr frame(av_frame_alloc());
    // With no indices, last is -1, so the loop below never runs and the result is empty.
    const int last = indices.empty() ? -1 : *std::max_element(indices.begin(), indices.end());
    std::vector<VideoFrame> out(indices.size());
    int index = 0;
    auto take = [&] {
        // The scan does not stop at the first match, so a repeated index fills each of its slots:
        // {5, 2, 5} fills out[1] at frame 2, then out[0] and out[2] at frame 5.
        for (std::size_t i = 0; i < indices.size(); ++i) {
            if (indices[i] != index) continue;
            VideoFrame& picture = out[i];
            picture.width = frame->width;
            picture.height = frame->height;
            // The scaler's vector code may write a little past the last row: room for it.
            picture.rgb.resize(static_cast<std::size_t>(frame->width) * (frame->height + 1) * 3 +
                               64);
            stage::ffmpeg::ScalerPtr scaler(sws_getContext(
                frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                frame->width, frame->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr,
                nullptr));
            std::uint8_t* planes[1] = {picture.rgb.data()};
            // Rows are packed without padding, which the indexing in Mean relies on.
            int strides[1] = {frame->width * 3};
            sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes,
                      strides);
        }
        ++index;
    };
    bool draining = false;
    while (index <= last) {
        if (!draining) {
            if (av_read_frame(format.get(), packet.get()) < 0) {
                draining = true;
                // A null packet tells the decoder that the input has ended, so it releases the
                // frames it was holding back for reordering.
                avcodec_send_packet(decoder.get(), nullptr);
            } else {
                if (packet->stream_index == stream)
                    avcodec_send_packet(decoder.get(), packet.get());
                av_packet_unref(packet.get());
            }
        }
        while (index <= last && avcodec_receive_frame(decoder.get(), frame.get()) == 0) take();
        // The receive loop above has emptied the decoder by now, so no further frame can come.
        if (draining && index <= last) break;
    }
    if (index <= last)
        throw std::runtime_error("the video has only " + std::to_string(index) + " frames");
    return out;
}

}  // namespace pulsereeltest
