// stage — decodes sound files into clips with FFmpeg (libavformat, libavcodec, libswresample).
//
// Whatever FFmpeg reads is accepted: MP3 above all, AAC/M4A, OGG Vorbis/Opus, WAV, FLAC.
// The result is always at the engine's output format (AudioSettings, 48 kHz stereo): other
// rates are resampled, mono is copied to both channels at full level, more channels are
// mixed down to stereo.
//
// Failures throw AudioDecodeError with the file's name and the reason: missing, empty, not
// audio, no decoder, truncated (far less sound than the file declares), nothing decodable.
// A file with a damaged middle decodes what it can; the skipped packets are reported with a
// warning in the engine log and the clip is returned.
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

#include "engine/audio/audio_clip.h"
#include "engine/core/async_operation.h"

namespace stage {

class AudioDecodeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class AudioDecoder {
  public:
    static std::shared_ptr<AudioClip> DecodeFile(const std::string& path,
                                                 AsyncOperation* operation = nullptr);
    // `bytes` must stay alive for the call only; `name` is used for the clip and in messages.
    static std::shared_ptr<AudioClip> DecodeMemory(std::span<const std::uint8_t> bytes,
                                                   const std::string& name,
                                                   AsyncOperation* operation = nullptr);
};

}  // namespace stage
