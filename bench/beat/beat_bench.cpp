// The beat sampler's cost per frame: its pieces (the spectrum, the copy of the newest output,
// the low-band meter, the rise) and whole engine frames with and without samplers. The
// sampler's own cost is (frame with N samplers − frame with none) / N. Every benchmark also
// counts the heap allocations its timed loop makes ("allocs" per iteration): the frame path
// must make none.
#include <benchmark/benchmark.h>

#include "bench/beat/allocation_count.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/low_band_meter.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "src/beat/audio_spectrum.h"
#include "src/beat/bass_rise.h"
#include "tests/src/beat/kick_songs.h"

namespace {

std::shared_ptr<stage::AudioClip> HouseClip() {
    kicksongs::KickSong song = kicksongs::Make("house", 8);
    std::vector<float> stereo(song.samples.size() * 2);
    for (std::size_t i = 0; i < song.samples.size(); ++i)
        stereo[2 * i] = stereo[2 * i + 1] = song.samples[i];
    return stage::AudioClip::Create("house", std::move(stereo), 2, kicksongs::kSampleRate);
}

// An engine at 30 fps with the house song playing in a loop, one second in.
struct PlayingSong {
    stage::Engine engine{std::make_unique<stage::FixedClock>(1.0 / 30), stage::EngineOptions{1}};
    stage::AudioSystem audio{engine};
    std::shared_ptr<stage::AudioClip> clip;
    PlayingSong() {
        auto& source = stage::GameObject::Create("music").AddComponent<stage::AudioSource>();
        clip = HouseClip();
        source.SetClip(clip);
        source.loop = true;
        source.Play();
        engine.Run(30);
    }
};

void CountAllocations(benchmark::State& state, long before) {
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(AllocationCount() - before),
                                                  benchmark::Counter::kAvgIterations);
}

void BM_OutputCopy(benchmark::State& state) {
    PlayingSong song;
    std::vector<float> samples(stage::LowBandMeter().inputFrames());
    const long before = AllocationCount();
    for (auto _ : state) {
        song.audio.GetOutputData(samples, 0);
        benchmark::DoNotOptimize(samples.data());
    }
    CountAllocations(state, before);
}
BENCHMARK(BM_OutputCopy);

void BM_LowBandMeter(benchmark::State& state) {
    PlayingSong song;
    stage::LowBandMeter meter;
    std::vector<float> samples(meter.inputFrames());
    song.audio.GetOutputData(samples, 0);
    const long before = AllocationCount();
    for (auto _ : state) benchmark::DoNotOptimize(meter.Measure(samples));
    CountAllocations(state, before);
}
BENCHMARK(BM_LowBandMeter);

void BM_BassRise(benchmark::State& state) {
    BassRise rise;
    float level = 0.3f;
    const long before = AllocationCount();
    for (auto _ : state) {
        level = level > 0.5f ? 0.1f : level + 0.05f;
        benchmark::DoNotOptimize(rise.Next(level, 1.0f / 30));
    }
    CountAllocations(state, before);
}
BENCHMARK(BM_BassRise);

// Whole frames (the mix of 1,600 samples included) with N samplers on the playing song.
void BM_FrameWithSamplers(benchmark::State& state) {
    PlayingSong song;
    for (int i = 0; i < state.range(0); ++i) {
        auto& sampler = stage::GameObject::Create("sampler").AddComponent<AudioSpectrum>();
        sampler.specturmMultipler = 30;
    }
    song.engine.RunFrame();
    const long before = AllocationCount();
    for (auto _ : state) song.engine.RunFrame();
    CountAllocations(state, before);
}
BENCHMARK(BM_FrameWithSamplers)->Arg(0)->Arg(16);

}  // namespace
BENCHMARK_MAIN();
