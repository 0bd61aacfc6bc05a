// Audio: the bytes of a song file through the decoder (FFmpeg probes the format), as the
// user's song reaches it. A bad file throws AudioDecodeError; anything else escaping, or a
// crash, is a bug.
#include <span>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_decoder.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pulsereel::fuzz::QuietProcess();
    try {
        stage::AudioDecoder::DecodeMemory(std::span<const std::uint8_t>(data, size), "fuzz input");
    } catch (const stage::AudioDecodeError&) {
    }
    return 0;
}
