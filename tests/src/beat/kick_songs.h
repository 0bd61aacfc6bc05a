// Test songs with exactly known kick times, one for each kind of music the beat value must
// suit: a steady house bass line, long hip-hop sub kicks, a sparse ballad over piano bass
// notes, side-chained electronic bass, the same pop track mastered quiet and loud, a
// half-time and a double-time groove. Everything is synthesised from a fixed seed, so a kind
// always gives the same samples; the tempos do not divide into 30 or 60 frames per second, so
// frames catch every kick at a different point of its waveform, as with real music.
//
// Shared by the beat tests and bench/beat/kick_track (which writes them as WAV files).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kicksongs {

constexpr int kSampleRate = 48000;

struct KickSong {
    std::string kind;
    std::vector<float> samples;  // mono, kSampleRate, in [-1, 1]
    std::vector<double> kicks;   // seconds, ascending
};

// The kinds, in a fixed order: "house", "hiphop", "ballad", "sidechain", "quiet-master",
// "loud-master", "halftime", "doubletime".
const std::vector<std::string>& Kinds();

// `seconds` of the song of `kind` (at least 1). Throws std::invalid_argument for an unknown
// kind, naming the known ones.
KickSong Make(std::string_view kind, double seconds);

}  // namespace kicksongs
