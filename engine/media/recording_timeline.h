// stage — where the recorder puts each frame and each block of sound on the file's timeline.
//
// The rules, in one place and free of FFmpeg and threads:
// - Origin: the first video frame is time zero of the file, for picture and sound alike.
// - Frames: a timestamp becomes a frame number at the constant rate (round(t × rate)). A
//   frame that lands on a number already used is skipped; a gap is filled by repeating the
//   previous frame (up to kLongestFilledGapSeconds, so that a stall of a debugger or a
//   suspended app does not become minutes of repeats), so the file keeps a constant rate.
// - Early sound: blocks that arrive before the first frame are held (at most
//   kMostHeldBlocks) and placed once the origin is known; a block that ends before the
//   origin is dropped, one that straddles it loses its start.
// - Late sound: if the first placed block starts after the origin, silence precedes it.
//   After that, blocks follow each other without gaps: their sample count is the clock.
// - End: sound that stops short of the end of the last frame is completed with silence.
// Not thread-safe; the recorder's encoder thread owns one per recording.
#pragma once

#include <cstdint>

namespace stage {

struct FramePlacement {
    bool keep = false;       // false: the frame's number is taken, so it is skipped
    std::int64_t index = 0;  // the frame's number at the constant rate
    // Numbers [repeatFrom, repeatUntil) are filled with the previous frame first.
    std::int64_t repeatFrom = 0, repeatUntil = 0;
    std::int64_t repeats() const { return repeatUntil - repeatFrom; }
};

enum class SoundAction {
    Hold,   // no frame yet: keep the block and offer it again after the first frame
    Drop,   // nothing of it belongs in the file
    Write,  // write `silenceBefore` frames of silence, then the block from `skipFrames` on
};

struct SoundPlacement {
    SoundAction action = SoundAction::Drop;
    std::int64_t silenceBefore = 0;  // sample frames
    std::int64_t skipFrames = 0;     // sample frames left out at the block's start
};

class RecordingTimeline {
  public:
    static constexpr std::int64_t kLongestFilledGapSeconds = 30;
    static constexpr int kMostHeldBlocks = 64;

    RecordingTimeline(int frameRate, int sampleRate);

    // The first call sets the origin; the caller then offers its held sound again.
    FramePlacement PlaceFrame(double timestamp);
    // A block of `sampleFrames` sample frames that starts at `timestamp`.
    SoundPlacement PlaceSound(double timestamp, std::int64_t sampleFrames);
    // Sample frames of silence that end the sound with the last frame.
    std::int64_t EndPadding() const;

    bool hasOrigin() const { return lastIndex_ >= 0; }
    std::int64_t lastFrameIndex() const { return lastIndex_; }
    std::int64_t samplesPlaced() const { return samplesPlaced_; }

  private:
    int frameRate_, sampleRate_;
    double origin_ = 0;
    std::int64_t lastIndex_ = -1;
    bool soundStarted_ = false;
    int held_ = 0;
    std::int64_t samplesPlaced_ = 0;
};

}  // namespace stage
