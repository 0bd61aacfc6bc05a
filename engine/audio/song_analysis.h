// stage — a song's beats and tempo, found once for the whole file.
//
// AnalyseSong plays a clip through aubio's beat tracker (mono: the channels averaged) and
// reads, around every beat it reports, the low band's level with a LowBandMeter: how hard the
// bass hits there. A kick reads high, a beat the tracker places between kicks (an off-beat, a
// hi-hat) reads low, so callers can keep the strong beats and leave the rest. The tracker's
// grid is steady and drifts from the kicks by up to a hop or two, so each beat is moved to the
// nearest rise of the low band within 64 ms (where its kick starts), when there is one. The
// tracker needs a few seconds to lock on: the first seconds before its first beat take beats
// at its opening period, counted back and moved onto their kicks the same way. The tempo is
// the tracker's estimate at the end of the song (0 when it found none).
//
// The clip is read with an AudioClipReader a block at a time, so a streamed song is decoded
// as it is analysed and never held whole; only the last second of mono samples is kept, for
// the meter, and the first eight seconds, for the beats before the tracker's first.
//
// Thread: any; the analysis shares nothing with other threads except aubio's set-up and
// tear-down, which are serialised here (its FFT planner is not thread-safe). The optional
// operation receives progress (0..1) and is checked for a cancel request between blocks.
#pragma once

#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/async_operation.h"

namespace stage {

struct SongBeat {
    double seconds = 0;  // from the clip's start
    float strength = 0;  // the low band's peak level just after the beat (0..1)
    bool operator==(const SongBeat&) const = default;
};

struct SongAnalysis {
    double seconds = 0;           // the clip's length
    double tempo = 0;             // beats per minute; 0: unknown
    std::vector<SongBeat> beats;  // ascending
    bool operator==(const SongAnalysis&) const = default;
};

class SongAnalysisCancelled : public std::runtime_error {
  public:
    SongAnalysisCancelled() : std::runtime_error("the song analysis was cancelled") {}
};

// Throws std::runtime_error when aubio cannot be set up for the clip's rate, and
// SongAnalysisCancelled when `operation` asks it to stop.
SongAnalysis AnalyseSong(const AudioClip& clip, AsyncOperation* operation = nullptr);

}  // namespace stage
