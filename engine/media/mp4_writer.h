// stage — the FFmpeg side of the recorder: H.264 (libx264) and AAC-LC into an MP4 file.
//
// Video: libx264, yuv420p, High profile, constant frame rate (time base 1/frameRate, one
// tick per frame), average bit rate, a key frame every keyFrameInterval seconds, BT.709
// limited range tags. Audio: FFmpeg's AAC encoder, LC profile, float planar (AacEncoder).
// The settings' metadata tags go into the file's user data ("comment", "title", ...).
// The file is written with its index (moov) in front of the data ("faststart"), so that
// players and browsers can start before the whole file has arrived.
//
// Threads: the picture and the sound may be written from two threads at once (WriteVideo from
// one, WriteAudio from another: their encoders are apart, the file's writes take turns);
// Finish once both have stopped. Every failure
// throws RecorderError naming what failed and FFmpeg's reason, with its stop reason: set-up
// failures are CannotCreate, a full disk (ENOSPC) NoSpace, other file errors WriteFailed,
// encoder errors EncoderFailed. After a failure the writer is unusable; destroying it closes
// and removes the partial file (a regular file only: never a device given as the path). A
// pending file is its owner's to remove: the writer only writes it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "engine/media/pending_file.h"
#include "engine/media/recorder_error.h"
#include "engine/media/recorder_settings.h"
#include "engine/picture/yuv_frame.h"

struct AVPacket;

namespace stage {

// What Mp4Writer::videoSettings() says for a writer made with `settings`.
std::string Mp4VideoSettings(const RecorderSettings& settings);

class Mp4Writer {
  public:
    // Opens the encoders and creates the file.
    Mp4Writer(const RecorderSettings& settings, const std::string& path);
    // Writes into `file` (through its open path), named in messages by its hidden name.
    Mp4Writer(const RecorderSettings& settings, const PendingFile& file);
    ~Mp4Writer();
    Mp4Writer(const Mp4Writer&) = delete;
    Mp4Writer& operator=(const Mp4Writer&) = delete;

    // `frameIndex` counts frames from 0 at the constant rate; each must exceed the last.
    void WriteVideo(const YuvFrame& frame, std::int64_t frameIndex);
    // Interleaved float samples, `channelCount` per frame; they follow the previous ones
    // without a gap.
    void WriteAudio(std::span<const float> interleaved);
    // Flushes both encoders, writes the index and closes the file.
    void Finish();

    const std::string& path() const { return path_; }
    bool finished() const { return finished_; }
    // The encoder's settings in x264's words (preset, threads, bit rate, key frame interval),
    // for benches and logs.
    std::string videoSettings() const;
    std::int64_t videoFramesWritten() const { return videoFrames_; }
    std::int64_t audioSamplesWritten() const;

  private:
    struct Streams;
    void Drain();
    void WritePacket(AVPacket* packet, bool video);
    [[noreturn]] void Throw(RecorderStopReason reason, const std::string& what, int error) const;

    Mp4Writer(const RecorderSettings& settings, const std::string& openPath,
              const std::string& name, bool ownsFile);

    RecorderSettings settings_;
    std::string path_;  // the name in messages
    bool ownsFile_ = true;
    std::unique_ptr<Streams> s_;
    std::mutex muxing_;  // the format context, written by the picture's and the sound's thread
    std::int64_t videoFrames_ = 0;
    bool finished_ = false;
};

}  // namespace stage
