// stage — sound files as clips with FFmpeg (libavformat, libavcodec, libswresample): opened as
// streamed clips that decode as they play (OpenFile, OpenMemory: what songs use), or decoded
// whole into memory (DecodeFile, DecodeMemory: short sounds, tools and tests).
//
// Whatever FFmpeg reads is accepted: MP3 above all, AAC/M4A, OGG Vorbis/Opus, WAV, FLAC.
// The result is always at the engine's output format (AudioSettings, 48 kHz stereo): other
// rates are resampled, mono is copied to both channels at full level, more channels are
// mixed down to stereo.
//
// Failures throw AudioDecodeError with the file's name and the reason: missing, empty, not
// audio, no decoder, truncated (far less sound than the file declares), nothing decodable.
// A whole decode of a file with a damaged middle decodes what it can; the skipped packets are
// reported with a warning in the engine log and the clip is returned. Opening a streamed clip
// decodes only its first sound and measures the rest by its packets (the truncation check
// compares that length with the declared one); damage further in is reported as it plays.
//
// Thread: any; the functions share nothing. AudioClip::LoadAsync runs them on the worker
// pool. The optional operation receives progress (0..1, by bytes read) and is checked for a
// cancel request between packets.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/async_operation.h"

namespace stage {

class AudioDecodeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class AudioDecoder {
  public:
    // A streamed clip over the file, or over the shared bytes (which it keeps).
    static std::shared_ptr<AudioClip> OpenFile(const std::string& path,
                                               AsyncOperation* operation = nullptr);
    static std::shared_ptr<AudioClip> OpenMemory(
        std::shared_ptr<const std::vector<std::uint8_t>> bytes, const std::string& name,
        AsyncOperation* operation = nullptr);

    // The whole sound in memory.
    static std::shared_ptr<AudioClip> DecodeFile(const std::string& path,
                                                 AsyncOperation* operation = nullptr);
    // `bytes` must stay alive for the call only; `name` is used for the clip and in messages.
    static std::shared_ptr<AudioClip> DecodeMemory(std::span<const std::uint8_t> bytes,
                                                   const std::string& name,
                                                   AsyncOperation* operation = nullptr);
};

}  // namespace stage
