// stage — a reading position in a clip: how a source plays a clip held in memory or streamed.
//
// For a clip held in memory Read copies its samples. For a streamed clip the reader keeps a
// decoder open on the clip's bytes and the samples of the packet it decoded last: reading on
// from where the last read ended decodes just what is asked, a seek forward decodes and skips
// up to the target, and a seek back (a restart from 0 above all) opens the file again, so
// that a restarted song gives exactly the samples it gave the first time.
//
// A streamed file that cannot be read any more (deleted, damaged past its headers) reads as
// ended from there, with the reason in the engine log once; damaged packets are skipped and
// reported once per pass.
//
// Thread: the thread that owns it (the main thread, for sources). A reader holds no pointer
// to its clip: every read names the clip, and a reader handed another clip starts over.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/object.h"

namespace stage {

class AudioClip;
class AudioStreamDecoder;

class AudioClipReader {
  public:
    AudioClipReader();
    ~AudioClipReader();
    AudioClipReader(AudioClipReader&&) noexcept;
    AudioClipReader& operator=(AudioClipReader&&) noexcept;

    // Copies frames of `clip` from `offsetFrames` into `out` (interleaved at the clip's channel
    // count, as many frames as fit and the clip has); returns the frames copied. Fewer than
    // asked before the clip's end means its stream ended early.
    std::int64_t Read(const AudioClip& clip, std::span<float> out, std::int64_t offsetFrames);

    // Lets go of the decoder and its buffer (a stopped source keeps nothing open).
    void Close();

  private:
    bool Open(const AudioClip& clip);
    // Makes sure undelivered samples are buffered, decoding on; false once the stream is done.
    bool Fill(const AudioClip& clip);
    std::int64_t BufferedFrames() const;
    void ReportDamage(const AudioClip& clip);

    ObjectId clipId_{};
    std::unique_ptr<AudioStreamDecoder> decoder_;
    std::vector<float> buffer_;    // decoded samples, interleaved stereo
    std::size_t bufferStart_ = 0;  // the first sample of buffer_ not yet handed out
    std::int64_t cursor_ = 0;      // the clip frame the next buffered sample belongs to
    bool ended_ = false;
    bool failed_ = false;  // the file could not be opened again; reported once
    int reportedDamage_ = 0;
};

}  // namespace stage
