/*
 * Turns a decoder that only runs forward into reads at any frame offset. Read reopens the stream
 * when the target lies behind cursor_, drops frames until cursor_ reaches it, then copies, while
 * Fill decodes more whenever the buffer runs dry. cursor_ counts frames and bufferStart_ counts
 * samples; they must advance together, or later reads would return sound from the wrong position.
 */
#include "engine/audio/audio_clip_reader.h"

#include <algorithm>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_stream_decoder.h"
#include "engine/core/log.h"

namespace stage {
namespace {
constexpr int kStreamChannels = 2;  // streamed clips are at the output format
}  // namespace

// Defined here, where AudioStreamDecoder is complete: the header only declares it, and unique_ptr
// needs the full type to delete it.
AudioClipReader::AudioClipReader() = default;
AudioClipReader::~AudioClipReader() = default;
AudioClipReader::AudioClipReader(AudioClipReader&&) noexcept = default;
AudioClipReader& AudioClipReader::operator=(AudioClipReader&&) noexcept = default;

// Leaves failed_ as it is, because Open calls this first and then needs the earlier failure to
// avoid logging it again.
void AudioClipReader::Close() {
    decoder_.reset();
    buffer_ = {};
    bufferStart_ = 0;
    cursor_ = 0;
    ended_ = false;
    clipId_ = {};
}

bool AudioClipReader::Open(const AudioClip& clip) {
    Close();
    // Set before the attempt, so that after a failure this id and ended_ make later reads of the
    // same clip return 0 without trying to open it again. Close resets both, which allows another
    // try.
    clipId_ = clip.id();
    try {
        decoder_ = std::make_unique<AudioStreamDecoder>(clip.streamBytes());
        failed_ = false;
        reportedDamage_ = 0;
        return true;
    } catch (const std::exception& e) {
        if (!failed_) Log::Error(std::string(e.what()) + " (it can no longer be played)");
        failed_ = true;
        ended_ = true;
        return false;
    }
}

std::int64_t AudioClipReader::BufferedFrames() const {
    return static_cast<std::int64_t>(buffer_.size() - bufferStart_) / kStreamChannels;
}

bool AudioClipReader::Fill(const AudioClip& clip) {
    while (BufferedFrames() == 0) {
        if (ended_ || !decoder_) return false;
        buffer_.clear();
        bufferStart_ = 0;
        try {
            // Samples added by a final call are still handed out, because the loop tests the
            // buffer before ended_. A call that adds none simply goes round again.
            if (!decoder_->DecodeNext(buffer_)) ended_ = true;
        } catch (const std::exception& e) {
            Log::Error(e.what());
            ended_ = true;
        }
        ReportDamage(clip);
    }
    return true;
}

void AudioClipReader::ReportDamage(const AudioClip& clip) {
    const int damaged = decoder_->damagedPackets();
    // Once ended_ is set, Fill returns before reaching this method again, so a read error is
    // logged once per pass.
    if (damaged == reportedDamage_ && !(ended_ && !decoder_->readError().empty())) return;
    // One warning for the first damaged packet of a pass, one more if reading stopped early.
    const bool first = reportedDamage_ == 0 && damaged > 0;
    reportedDamage_ = damaged;
    if (first) {
        Log::Warning("audio file '" + clip.streamBytes().name +
                     "': damaged data, skipping what cannot be decoded" +
                     (decoder_->lastDecodeError().empty()
                          ? std::string()
                          : " (decoder: " + decoder_->lastDecodeError() + ")"));
    }
    if (ended_ && !decoder_->readError().empty()) {
        Log::Warning("audio file '" + clip.streamBytes().name +
                     "': read stopped early: " + decoder_->readError());
    }
}

std::int64_t AudioClipReader::Read(const AudioClip& clip, std::span<float> out,
                                   std::int64_t offsetFrames) {
    if (!clip.isStreamed()) return clip.GetData(out, offsetFrames);
    if (offsetFrames < 0 || offsetFrames >= clip.samples()) return 0;
    // A seek back, or another clip: start the stream again from its beginning.
    if (clip.id() != clipId_ || offsetFrames < cursor_ || (!decoder_ && !ended_)) {
        if (!Open(clip)) return 0;
    }
    // With cursor_ at 1000, a target of 2500 and 1024 frames buffered, the first round skips 1024
    // and the next at most 476.
    while (cursor_ < offsetFrames && Fill(clip)) {
        const std::int64_t skip = std::min(BufferedFrames(), offsetFrames - cursor_);
        bufferStart_ += static_cast<std::size_t>(skip) * kStreamChannels;
        cursor_ += skip;
    }
    const std::int64_t wanted = std::min(static_cast<std::int64_t>(out.size()) / kStreamChannels,
                                         clip.samples() - offsetFrames);
    std::int64_t copied = 0;
    // If the stream ended during the skip, cursor_ is still short of the target and nothing is
    // copied. Frames left in the buffer afterwards serve the next read that continues from here.
    while (cursor_ == offsetFrames + copied && copied < wanted && Fill(clip)) {
        const std::int64_t count = std::min(BufferedFrames(), wanted - copied);
        const auto from = buffer_.begin() + static_cast<std::ptrdiff_t>(bufferStart_);
        std::copy_n(from, count * kStreamChannels, out.begin() + copied * kStreamChannels);
        bufferStart_ += static_cast<std::size_t>(count) * kStreamChannels;
        cursor_ += count;
        copied += count;
    }
    return copied;
}

}  // namespace stage
