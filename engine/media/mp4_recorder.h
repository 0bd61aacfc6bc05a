// stage — the MP4 recorder: frames and sound in, an MP4 file out.
//
// Created with its settings (size, frame rate, sample rate, channels, video bit rate, key
// frame interval in seconds). Producers commit video frames (YUV 4:2:0 in BT.709 limited
// range, as YuvReadback makes them with YuvMatrix::Bt709; frames of RGBA rows, from its CPU
// path or CommitFrame's RGBA form, are converted on the encoder thread) and interleaved
// float sound, each with a timestamp in seconds on the recording's clock (RecordingClock).
// FinishWriting ends the recording and yields the path of the written file.
//
// The file: unless the settings name one, the recording is a pending file (pending_file.h) in
// settings.outputFolder or in the recorder's own folder (DefaultFolder): it has no name while
// it is written, so that a kill leaves nothing, and gets a hidden name when it is finished.
// That hidden name is what FinishWriting yields; moving the file away from it is the caller's
// business, and what still lies under it when the recorder goes is removed with it.
//
// Timing (RecordingTimeline): the first video frame is time zero of the file, for picture
// and sound alike; frame timestamps become frame numbers at the constant rate, a taken
// number is skipped and a gap is filled by repeating the previous frame, so the file keeps a
// constant 30 (or whatever) fps. Sound before the first frame is left out, sound that starts
// after it is preceded by silence, and sound that stops short of the last frame is completed
// with silence.
//
// Threads: the encoder and the file writer run on the recorder's own thread behind a
// bounded queue; the sound, once placed on the timeline there, is encoded on a thread of its
// own (RecorderSoundThread), beside the picture. Commit* may be called from any one thread
// (normally the main thread in the capture phase) and block while the queue is full: an export
// waits, it never drops. FinishWriting is called on the main thread; its operation completes there
// (inbox).
//
// Where the time goes: times() holds the producers' waits and the encoder thread's work
// (RecordingTimes), kept after the recorder has gone.
//
// Errors (cannot create the file, disk full, encoder failure) end the recording: later
// commits are discarded at once, the partial file is deleted, and the finishing operation
// fails with the text; stopReason() says which kind of failure it was. Abandon(), or
// destroying an unfinished recorder, gives the recording up in the same way.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "engine/core/async_operation.h"
#include "engine/media/bounded_queue.h"
#include "engine/media/pending_file.h"
#include "engine/media/recorder_error.h"
#include "engine/media/recorder_settings.h"
#include "engine/media/recording_times.h"
#include "engine/picture/yuv_frame.h"

namespace stage {

class Inbox;

class Mp4Recorder {
  public:
    explicit Mp4Recorder(RecorderSettings settings);
    ~Mp4Recorder();
    Mp4Recorder(const Mp4Recorder&) = delete;
    Mp4Recorder& operator=(const Mp4Recorder&) = delete;

    const RecorderSettings& settings() const { return settings_; }
    // The file being written: the settings' path, or the pending file's hidden name.
    const std::string& path() const { return path_; }
    // Where recordings are made when the settings name no folder: the user's cache folder
    // ($XDG_CACHE_HOME or ~/.cache)/<product name>/recordings, made on first use.
    static std::filesystem::path DefaultFolder();

    // Planes, or RGBA rows that the encoder thread converts (YuvFrame::kind).
    void CommitFrame(YuvFrame frame, double timestamp);
    // `rgba` is height rows of `stride` bytes, top row first, BT.709; it is copied.
    void CommitFrame(const std::uint8_t* rgba, int stride, double timestamp);
    // Interleaved, settings().channelCount values per sample frame; copied.
    void CommitSamples(std::span<const float> interleaved, double timestamp);

    // Ends the recording once everything committed is written. Main thread; a second call
    // returns the same operation.
    AsyncResult<std::string> FinishWriting();

    // Stops at once: what is queued is dropped, the partial file deleted, and the finishing
    // operation (asked for before or after) fails with RecorderStopReason::Abandoned. The
    // encoder thread deletes the file before that operation completes.
    // Main thread.
    void Abandon();

    bool finishing() const { return finishRequested_; }
    // Empty while all is well; the reason once the recording has failed. Any thread.
    std::string error() const;
    // None while all is well; what kind of failure stopped the recording. Any thread.
    RecorderStopReason stopReason() const;
    // Frames the encoder has taken so far (including repeats that fill gaps). Any thread.
    std::int64_t framesEncoded() const { return framesEncoded_.load(); }
    // Where the recording's time has gone so far; the inputs add their share. Any thread.
    const std::shared_ptr<RecordingTimes>& times() const { return times_; }
    // The most bytes of frames and sound the queue to the encoder holds (CommitFrame waits
    // beyond it).
    std::size_t queueCapacityBytes() const { return queue_.capacity(); }

  private:
    struct VideoItem {
        YuvFrame frame;
        double timestamp = 0;
    };
    struct AudioItem {
        std::vector<float> samples;
        double timestamp = 0;
    };
    struct FinishItem {
        AsyncResult<std::string> operation;
        Inbox* inbox = nullptr;
    };
    using Item = std::variant<VideoItem, AudioItem, FinishItem>;

    void Run();
    void Fail(RecorderStopReason reason, const std::string& text);
    bool accepting() const;

    RecorderSettings settings_;
    // The pending file and why it could not be made; the encoder thread's once it runs.
    std::optional<PendingFile> pending_;
    std::string pendingError_;
    std::string path_;
    std::shared_ptr<RecordingTimes> times_ = std::make_shared<RecordingTimes>();
    BoundedQueue<Item> queue_;
    std::thread thread_;
    mutable std::mutex errorMutex_;
    std::string error_;
    RecorderStopReason stopReason_ = RecorderStopReason::None;
    std::atomic<bool> failed_{false};
    std::atomic<bool> abandoned_{false};
    std::atomic<std::int64_t> framesEncoded_{0};
    bool finishRequested_ = false;
    AsyncResult<std::string> finish_;
};

}  // namespace stage
