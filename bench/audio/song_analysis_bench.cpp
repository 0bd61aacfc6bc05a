// The song analysis of a four-minute song on one thread (the caller's): aubio's beat tracker
// and the low-band meter on a song held in memory (a synthetic house track: kick, bass, hats),
// and the whole job on a streamed MP3 (decoding, tracker and meter). The target: under a
// second. With PULSEREEL_BENCH_SONG set to a sound file, that file is analysed as well.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/audio/audio_decoder.h"
#include "engine/audio/song_analysis.h"
#include "tests/engine/audio/tone_file_writer.h"
#include "tests/src/beat/kick_songs.h"

namespace {

constexpr double kFourMinutes = 240;

void Report(benchmark::State& state, const stage::SongAnalysis& analysis) {
    state.counters["beats"] = static_cast<double>(analysis.beats.size());
    state.counters["tempo"] = analysis.tempo;
    state.counters["song_seconds"] = analysis.seconds;
}

void BM_AnalyseFourMinutesInMemory(benchmark::State& state) {
    const kicksongs::KickSong song = kicksongs::Make("house", kFourMinutes);
    const auto clip = stage::AudioClip::Create("house", song.samples, 1, kicksongs::kSampleRate);
    stage::SongAnalysis analysis;
    for (auto _ : state) analysis = stage::AnalyseSong(*clip);
    Report(state, analysis);
}
BENCHMARK(BM_AnalyseFourMinutesInMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AnalyseFourMinuteMp3(benchmark::State& state) {
    audiotest::TempDir dir;
    const auto path = dir / "song.mp3";
    audiotest::WriteTone(path, {"mp3", 44100, 2, kFourMinutes, 440.0, 0.5});
    stage::SongAnalysis analysis;
    for (auto _ : state)
        analysis = stage::AnalyseSong(*stage::AudioDecoder::OpenFile(path.string()));
    Report(state, analysis);
}
BENCHMARK(BM_AnalyseFourMinuteMp3)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AnalyseGivenSong(benchmark::State& state) {
    const char* path = std::getenv("PULSEREEL_BENCH_SONG");
    if (!path || !*path) {
        state.SkipWithError("PULSEREEL_BENCH_SONG names no song");
        return;
    }
    stage::SongAnalysis analysis;
    for (auto _ : state) analysis = stage::AnalyseSong(*stage::AudioDecoder::OpenFile(path));
    Report(state, analysis);
}
BENCHMARK(BM_AnalyseGivenSong)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
