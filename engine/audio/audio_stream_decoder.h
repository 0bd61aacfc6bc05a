// stage — one pass over a sound file's audio, a packet at a time, at the output format.
//
// The decoder behind whole-file decoding and behind streamed clips: it opens the file's best
// audio stream with FFmpeg and hands out its samples in the order they come, resampled to the
// engine's output format (AudioSettings, 48 kHz stereo; mono is copied to both channels at
// full level, more channels are mixed down). Each call decodes one packet, so the samples held
// at any time are one packet's worth, whatever the song's length.
//
// The bytes come from a file, by path, or from memory the caller shares (a download); a
// decoder over shared bytes keeps them alive. Damaged packets are skipped and counted; a read
// error past the headers ends the pass early and is kept as `readError`.
//
// Failures to open, and resampling failures, throw AudioDecodeError ("audio file 'NAME': ...").
// Thread: any; one decoder belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace stage {

// Where a sound's bytes are: a file, or bytes held in memory.
struct AudioBytes {
    std::string path;                                       // read from this file when set
    std::shared_ptr<const std::vector<std::uint8_t>> data;  // otherwise these bytes
    std::string name;                                       // for messages
};

class AudioStreamDecoder {
  public:
    // Opens the container and the decoder. Throws AudioDecodeError.
    explicit AudioStreamDecoder(AudioBytes bytes);
    ~AudioStreamDecoder();
    AudioStreamDecoder(const AudioStreamDecoder&) = delete;
    AudioStreamDecoder& operator=(const AudioStreamDecoder&) = delete;

    // Appends the next decoded samples (interleaved, output format) to `out`; returns false,
    // with the decoder's and resampler's tails appended, once the stream has ended.
    bool DecodeNext(std::vector<float>& out);

    // Demuxes the rest of the stream without decoding it and returns its length in output
    // frames, from the packets' durations less the samples the container says to skip. For a
    // freshly opened decoder that is the whole stream's length, found in a fraction of the
    // time a decode takes. The decoder is spent afterwards.
    std::int64_t ScanFrames();

    int sourceChannels() const;
    int sourceRate() const;
    // The length the container declares, in seconds (0 when none), and whether it is only an
    // estimate from the bit rate.
    double declaredSeconds() const;
    bool declaredIsEstimate() const;
    // Bytes read so far and the file's size (-1 when unknown), for progress.
    std::int64_t bytesRead() const;
    std::int64_t totalBytes() const;

    int damagedPackets() const;
    const std::string& readError() const;
    const std::string& lastDecodeError() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace stage
