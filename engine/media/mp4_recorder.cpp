#include "engine/media/mp4_recorder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/media/mp4_writer.h"
#include "engine/media/recorder_sound_thread.h"
#include "engine/media/recording_timeline.h"
#include "engine/picture/rgba_to_yuv.h"
#include "engine/platform/application.h"

namespace stage {
namespace {

// The queue to the encoder is a memory budget, whatever the frame size: at 720x1280 six
// frames of YUV planes (1.4 MB each, from the GPU pass) or two of RGBA rows (3.7 MB, from
// the read-back's CPU path), never less than two frames. Measured on the whole-run export,
// the main thread waits on a full queue for under 0.5 % of the recording with this or a
// 30 MB budget, on all cores and on two: a deeper queue buys no speed, only memory.
constexpr std::size_t kQueueBytes = 8u << 20;

std::size_t QueueBytes(const RecorderSettings& settings) {
    const std::size_t frame = static_cast<std::size_t>(std::max(settings.width, 0)) *
                              static_cast<std::size_t>(std::max(settings.height, 0)) * 4;
    return std::max(kQueueBytes, 2 * frame);
}

// An item's weight in the queue: the bytes it holds.
std::size_t Bytes(const YuvFrame& frame) {
    return frame.rgba.size() + frame.y.size() + frame.u.size() + frame.v.size();
}

// The frames the encoder is given, written raw for the encoder benches. A dump that cannot be
// written is reported once and given up; the recording goes on.
class FrameDump {
  public:
    explicit FrameDump(const std::string& path) : path_(path) {
        if (path.empty()) return;
        file_ = std::fopen(path.c_str(), "wb");
        if (!file_) Log::Warning("recorder: cannot write the frame dump " + path);
    }
    ~FrameDump() { Close(); }
    FrameDump(const FrameDump&) = delete;
    FrameDump& operator=(const FrameDump&) = delete;

    void Write(const YuvFrame& frame) {
        if (!file_) return;
        for (const std::vector<std::uint8_t>* plane : {&frame.y, &frame.u, &frame.v}) {
            if (std::fwrite(plane->data(), 1, plane->size(), file_) != plane->size()) {
                Log::Warning("recorder: the frame dump " + path_ + " stopped: cannot write");
                Close();
                return;
            }
        }
    }

    // Complete on disk before the recording's finish is reported.
    void Close() {
        if (file_) std::fclose(file_);
        file_ = nullptr;
    }

  private:
    std::string path_;
    std::FILE* file_ = nullptr;
};

std::string DumpPath(const RecorderSettings& settings) {
    if (!settings.frameDumpPath.empty()) return settings.frameDumpPath;
    const char* path = std::getenv("PULSEREEL_FRAME_DUMP");
    return path ? path : "";
}

// A folder of the user's own: another user can neither read the recordings nor put a link
// in their place.
std::filesystem::path MakePrivateFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder.parent_path(), error);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    return folder;
}

}  // namespace

std::filesystem::path Mp4Recorder::DefaultFolder() {
    namespace fs = std::filesystem;
    fs::path base;
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache)
        base = cache;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = fs::path(home) / ".cache";
    if (!base.empty())
        if (fs::path folder = MakePrivateFolder(base / Application::productName() / "recordings");
            !folder.empty())
            return folder;
    return MakePrivateFolder(Application::temporaryCachePath() / "recordings");
}

namespace {}  // namespace

Mp4Recorder::Mp4Recorder(RecorderSettings settings)
    : settings_(std::move(settings)), path_(settings_.outputPath), queue_(QueueBytes(settings_)) {
    if (path_.empty()) {
        // Made here, so that path() holds from the start; a failure ends the recording on the
        // encoder thread like any other.
        const std::filesystem::path folder = settings_.outputFolder.empty()
                                                 ? DefaultFolder()
                                                 : std::filesystem::path(settings_.outputFolder);
        try {
            pending_.emplace(PendingFile::Create(folder));
            path_ = pending_->hiddenPath().string();
        } catch (const std::exception& e) {
            pendingError_ = e.what();
            path_ = folder.string();
        }
    }
    thread_ = std::thread([this] { Run(); });
}

Mp4Recorder::~Mp4Recorder() {
    if (!finishRequested_) abandoned_ = true;
    queue_.Close();
    if (thread_.joinable()) thread_.join();
    // A finished file nobody moved away goes with the recorder (pending_'s destructor).
}

std::string Mp4Recorder::error() const {
    std::lock_guard lock(errorMutex_);
    return error_;
}

RecorderStopReason Mp4Recorder::stopReason() const {
    std::lock_guard lock(errorMutex_);
    return stopReason_;
}

bool Mp4Recorder::accepting() const {
    return !failed_ && !finishRequested_;
}

void Mp4Recorder::Fail(RecorderStopReason reason, const std::string& text) {
    {
        std::lock_guard lock(errorMutex_);
        if (!error_.empty()) return;
        error_ = text;
        stopReason_ = reason;
    }
    failed_ = true;
    // Giving a recording up is the caller's choice, not a fault.
    const std::string line = "recorder: " + text + " (" + ToString(reason) + ")";
    if (reason == RecorderStopReason::Abandoned)
        Log::Info(line);
    else
        Log::Error(line);
}

void Mp4Recorder::Abandon() {
    abandoned_ = true;
    Fail(RecorderStopReason::Abandoned, "the recording was abandoned");
}

void Mp4Recorder::CommitFrame(YuvFrame frame, double timestamp) {
    if (!accepting()) return;
    const std::size_t bytes = Bytes(frame);
    ScopedTally waiting(times_->frameWait);
    queue_.Push(VideoItem{std::move(frame), timestamp}, bytes);
}

void Mp4Recorder::CommitFrame(const std::uint8_t* rgba, int stride, double timestamp) {
    if (!accepting()) return;
    // Stored bottom row first, as the read-back's CPU path hands its rows over.
    VideoItem item;
    item.timestamp = timestamp;
    YuvFrame& frame = item.frame;
    frame.kind = YuvFrameKind::RgbaRows;
    frame.matrix = YuvMatrix::Bt709;
    frame.width = settings_.width;
    frame.height = settings_.height;
    const std::size_t rowBytes = static_cast<std::size_t>(settings_.width) * 4;
    frame.rgba.resize(rowBytes * settings_.height);
    for (int r = 0; r < settings_.height; ++r) {
        const std::uint8_t* source = rgba + static_cast<std::size_t>(stride) * r;
        std::copy(source, source + rowBytes,
                  frame.rgba.begin() +
                      static_cast<std::ptrdiff_t>(rowBytes) * (settings_.height - 1 - r));
    }
    const std::size_t bytes = Bytes(item.frame);
    ScopedTally waiting(times_->frameWait);
    queue_.Push(std::move(item), bytes);
}

void Mp4Recorder::CommitSamples(std::span<const float> interleaved, double timestamp) {
    if (!accepting() || settings_.channelCount <= 0 || interleaved.empty()) return;
    AudioItem item{std::vector<float>(interleaved.begin(), interleaved.end()), timestamp};
    const std::size_t bytes = item.samples.size() * sizeof(float);
    ScopedTally waiting(times_->soundWait);
    queue_.Push(std::move(item), bytes);
}

AsyncResult<std::string> Mp4Recorder::FinishWriting() {
    if (finishRequested_) return finish_;
    finishRequested_ = true;
    queue_.Push(FinishItem{finish_, &Engine::Current().inbox()});
    return finish_;
}

void Mp4Recorder::Run() {
    std::unique_ptr<Mp4Writer> writer;
    std::unique_ptr<RecorderSoundThread> sound;  // AAC beside libx264
    // A failed or abandoned recording leaves no partial file behind.
    auto dropFile = [&] {
        sound.reset();
        writer.reset();
        if (pending_) pending_->Discard();
    };
    try {
        if (!pendingError_.empty())
            throw RecorderError(RecorderStopReason::CannotCreate, pendingError_);
        writer = pending_ ? std::make_unique<Mp4Writer>(settings_, *pending_)
                          : std::make_unique<Mp4Writer>(settings_, path_);
    } catch (const RecorderError& e) {
        Fail(e.reason(), std::string("cannot start the recording: ") + e.what());
    } catch (const std::exception& e) {
        Fail(RecorderStopReason::CannotCreate,
             std::string("cannot start the recording: ") + e.what());
    }

    RecordingTimeline timeline(settings_.frameRate, settings_.sampleRate);
    FrameDump dump(DumpPath(settings_));
    YuvFrame last;
    std::vector<AudioItem> held;  // sound that arrived before the first frame
    const int channels = settings_.channelCount;
    RecordingTimes& times = *times_;
    if (writer && channels > 0) {
        sound = std::make_unique<RecorderSoundThread>(
            [&writer](std::span<const float> samples) { writer->WriteAudio(samples); },
            [this](RecorderStopReason reason, const std::string& text) { Fail(reason, text); },
            times.soundEncoding, times.soundCpu);
    }

    // Returns false when the timeline holds the block for later.
    auto writeSound = [&](AudioItem& item) {
        const auto frames = static_cast<std::int64_t>(item.samples.size()) / channels;
        const SoundPlacement placement = timeline.PlaceSound(item.timestamp, frames);
        if (placement.action == SoundAction::Hold) return false;
        if (placement.action == SoundAction::Drop || !sound) return true;
        if (placement.silenceBefore == 0 && placement.skipFrames == 0) {
            sound->Push(std::move(item.samples));
            return true;
        }
        const std::size_t skip = static_cast<std::size_t>(placement.skipFrames) * channels;
        std::vector<float> kept(static_cast<std::size_t>(placement.silenceBefore) * channels, 0.0f);
        kept.insert(kept.end(), item.samples.begin() + static_cast<std::ptrdiff_t>(skip),
                    item.samples.end());
        sound->Push(std::move(kept));
        return true;
    };

    // Everything between two Pops is the thread's work: its wall time and its CPU time.
    struct WorkTimer {
        RecordingTimes& times;
        TimeTally::Clock::time_point start = TimeTally::Clock::now();
        std::chrono::nanoseconds cpuStart = ThreadCpuTime();
        ~WorkTimer() {
            times.busy.Add(TimeTally::Clock::now() - start);
            times.busyCpu.Add(ThreadCpuTime() - cpuStart);
        }
    };
    Item item;
    bool finished = false;  // after the finish, waiting for the recorder to go is not idling
    for (;;) {
        const TimeTally::Clock::time_point waitStart = TimeTally::Clock::now();
        if (!queue_.Pop(item)) break;
        if (!finished) times.idle.Add(TimeTally::Clock::now() - waitStart);
        WorkTimer work{times};
        if (auto* finish = std::get_if<FinishItem>(&item)) {
            finished = true;
            dump.Close();
            if (!failed_) {
                ScopedTally finishing(times.finishing);
                try {
                    if (!timeline.hasOrigin())
                        throw RecorderError(RecorderStopReason::EncoderFailed,
                                            "no frame was recorded");
                    // The sound of the last frames is mixed after their picture was taken, so
                    // it may be missing when the inputs stop together: end both at once.
                    if (const std::int64_t missing = timeline.EndPadding(); sound && missing > 0)
                        sound->Push(
                            std::vector<float>(static_cast<std::size_t>(missing) * channels, 0.0f));
                    // The sound's last packets go in before the picture's tail and the index.
                    if (sound && !sound->Finish())
                        throw RecorderError(RecorderStopReason::EncoderFailed, error());
                    writer->Finish();
                    if (pending_) pending_->Name();
                } catch (const RecorderError& e) {
                    Fail(e.reason(), e.what());
                } catch (const std::exception& e) {
                    Fail(RecorderStopReason::EncoderFailed, e.what());
                }
            }
            const std::string reason = error();
            AsyncResult<std::string> operation = finish->operation;
            if (reason.empty()) {
                Log::Info("recorder: wrote " + path_ + " (" +
                          std::to_string(writer->videoFramesWritten()) + " frames, " +
                          std::to_string(writer->audioSamplesWritten()) + " samples)");
                finish->inbox->Post(
                    [operation, path = path_]() mutable { operation.Complete(path); },
                    "recorder finish");
            } else {
                dropFile();
                finish->inbox->Post([operation, reason]() mutable { operation.Fail(reason); },
                                    "recorder finish");
            }
            continue;  // the queue closes when the recorder goes away
        }
        if (failed_ || abandoned_) {
            dropFile();
            continue;
        }
        try {
            if (auto* video = std::get_if<VideoItem>(&item)) {
                const bool first = !timeline.hasOrigin();
                const FramePlacement placement = timeline.PlaceFrame(video->timestamp);
                if (first) {
                    for (AudioItem& audio : held) writeSound(audio);
                    held.clear();
                }
                if (!placement.keep) continue;
                // RGBA rows from the read-back's CPU path are converted here, off the main
                // thread, and only for the frames that are kept.
                {
                    ScopedTally converting(times.conversion);
                    ConvertToPlanes(video->frame);
                }
                ScopedTally encoding(times.videoEncoding);
                for (std::int64_t k = placement.repeatFrom; k < placement.repeatUntil; ++k) {
                    writer->WriteVideo(last, k);
                    dump.Write(last);
                    ++framesEncoded_;
                }
                writer->WriteVideo(video->frame, placement.index);
                dump.Write(video->frame);
                ++framesEncoded_;
                last = std::move(video->frame);
            } else if (auto* audio = std::get_if<AudioItem>(&item)) {
                if (!writeSound(*audio)) held.push_back(std::move(*audio));
            }
        } catch (const RecorderError& e) {
            Fail(e.reason(), e.what());
        } catch (const std::exception& e) {
            Fail(RecorderStopReason::EncoderFailed, e.what());
        }
    }
    // Leaving without a finished file (abandoned, or failed): it goes.
    if (!writer || !writer->finished()) dropFile();
}

}  // namespace stage
