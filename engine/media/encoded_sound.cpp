/*
 * Encodes a whole sound in one call and keeps the resulting packets in memory. Encode() opens an
 * AacEncoder, copies its parameters and time base, then collects the packets that Write() and
 * Finish() hand to its sink. The encoder lives only for the call, so whatever is needed later must
 * be copied or referenced before it returns.
 */
#include "engine/media/encoded_sound.h"

#include <stdexcept>

#include "engine/media/recorder_error.h"

namespace stage {

EncodedSound EncodedSound::Encode(const AacSettings& settings, std::span<const float> interleaved,
                                  const std::string& name) {
    // The test for a positive count comes first, so the remainder is never taken by zero.
    if (settings.channelCount <= 0 || interleaved.size() % settings.channelCount != 0)
        throw std::invalid_argument("the sound is not a whole number of sample frames");
    // FFmpeg's chatter (the AAC encoder's statistics when it closes) stays off the terminal.
    if (av_log_get_level() > AV_LOG_WARNING) av_log_set_level(AV_LOG_WARNING);
    AacEncoder encoder(settings, name);
    EncodedSound sound;
    sound.parameters_.reset(avcodec_parameters_alloc());
    if (!sound.parameters_ ||
        avcodec_parameters_from_context(sound.parameters_.get(), encoder.context()) < 0)
        throw RecorderError(RecorderStopReason::EncoderFailed,
                            name + ": cannot keep the sound encoder's parameters");
    sound.timeBase_ = encoder.timeBase();
    const auto keep = [&sound, &name](AVPacket* packet) {
        // The clone shares the reference-counted data where it can, so it stays valid after the
        // encoder reuses its own packet.
        ffmpeg::PacketPtr copy(av_packet_clone(packet));
        if (!copy)
            throw RecorderError(RecorderStopReason::EncoderFailed,
                                name + ": cannot keep a sound packet");
        av_packet_unref(packet);
        sound.packets_.push_back(std::move(copy));
    };
    encoder.Write(interleaved, keep);
    encoder.Finish(keep);
    sound.samples_ = encoder.samplesWritten();
    return sound;
}

}  // namespace stage
