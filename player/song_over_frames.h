// pulsereel — the song of a video as its recording hears it, made apart from the picture: the
// sound `pulsereel join` encodes once over the whole length of a video rendered in segments.
//
// The song plays as the render scene's "Music" source plays it: one AudioSource with the clip,
// looping, started in the frame that takes the video's first picture from the record's song
// start, with the record's fade (SongPlayback), its output tapped (as
// the recorder's audio input taps it) while the offline mixer pulls one video frame's worth of
// samples at a time. The block mixed in that first frame ends at the first picture's time, so
// the recording leaves it out, and so does this: the sound starts one frame into the song, as
// a single run's file does. Main thread; makes its own engine and audio system, so none may
// exist when it is called.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/media/encoded_sound.h"
#include "src/export/export_record.h"

namespace pulsereel {

struct SongSamples {
    std::vector<float> interleaved;
    int sampleRate = 0;
    int channels = 0;
};

// `frames` video frames at `frameRate` of `record`'s song; throws std::runtime_error naming
// the song when it cannot be decoded.
SongSamples SongOverFrames(const ExportRecord& record, std::int64_t frames, int frameRate);

// The sound track of such a video, encoded as the recordings' sound is, with what it was made
// for, so that a join can tell whether it fits the segments it puts together.
struct VideoSound {
    std::string song;
    float songStart = 0;
    float fadeOut = 0;
    std::int64_t frames = 0;
    int frameRate = 0;
    stage::EncodedSound track;

    // The same song from the same point with the same fade over as many frames.
    bool Fits(const ExportRecord& record, std::int64_t otherFrames, int otherRate) const {
        return song == record.song && songStart == record.songStart && fadeOut == record.fadeOut &&
               frames == otherFrames && frameRate == otherRate;
    }
};

// SongOverFrames, encoded; throws as it does, and RecorderError when the encoder fails.
VideoSound MakeVideoSound(const ExportRecord& record, std::int64_t frames, int frameRate);

}  // namespace pulsereel
