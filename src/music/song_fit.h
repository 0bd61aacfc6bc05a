// SongFit — a video as long as its song: the song's length from where the video starts it,
// rounded down to a whole bar (four beats at the analysed tempo) when the tempo is known,
// and kept within the duration slider's range (two seconds a photo up to the longest video).
// Pure; any thread.
#pragma once

#include <cstddef>

#include "engine/audio/song_analysis.h"

struct SongFit {
    static constexpr int kBeatsPerBar = 4;

    static float Length(const stage::SongAnalysis& analysis, double songStart, std::size_t photos);
};
