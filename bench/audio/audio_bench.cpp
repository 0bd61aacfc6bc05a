// Audio kernels: the per-frame spectrum query, one frame's mix, and decoding a song.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <random>

#include "engine/audio/audio_decoder.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "tests/engine/audio/tone_file_writer.h"

namespace {

std::shared_ptr<stage::AudioClip> Noise(double seconds) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> sample(-0.3f, 0.3f);
    std::vector<float> samples(static_cast<std::size_t>(seconds * 48000) * 2);
    for (float& s : samples) s = sample(random);
    return stage::AudioClip::Create("noise", std::move(samples), 2, 48000);
}

// What the beat sampler pays every frame: 128 bins, Hamming, channel 0.
void BM_Spectrum(benchmark::State& state) {
    stage::Engine engine(std::make_unique<stage::FixedClock>(1.0 / 30));
    stage::AudioSystem audio(engine);
    auto clip = Noise(2);
    auto& source = stage::GameObject::Create("music").AddComponent<stage::AudioSource>();
    source.clip = clip;
    source.Play();
    engine.Run(2);
    std::vector<float> bins(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        audio.GetSpectrumData(bins, 0, stage::FftWindow::Hamming);
        benchmark::DoNotOptimize(bins.data());
    }
}
BENCHMARK(BM_Spectrum)->Arg(128)->Arg(1024)->Arg(8192);

// One 30 fps frame of the offline pull (1,600 frames) with N sources playing.
void BM_MixOneFrame(benchmark::State& state) {
    stage::Engine engine(std::make_unique<stage::FixedClock>(1.0 / 30));
    stage::AudioSystem audio(engine);
    auto clip = Noise(10);
    for (int i = 0; i < state.range(0); ++i) {
        auto& source = stage::GameObject::Create("source").AddComponent<stage::AudioSource>();
        source.clip = clip;
        source.loop = true;
        source.Play();
    }
    for (auto _ : state) audio.MixFrames(1600);
    state.SetItemsProcessed(state.iterations() * 1600);
}
BENCHMARK(BM_MixOneFrame)->Arg(1)->Arg(8);

// A 30 s WAV at 44.1 kHz, written in place: demuxing, resampling to 48 kHz and filling the
// clip, which is the decoder's own work around whichever codec FFmpeg runs.
void BM_DecodeWav44k(benchmark::State& state) {
    const auto path = std::filesystem::temp_directory_path() / "pulsereel-audio-bench.wav";
    {
        const int rate = 44100;
        const int seconds = 30;
        std::vector<std::int16_t> pcm(static_cast<std::size_t>(rate * seconds) * 2);
        for (std::size_t i = 0; i < pcm.size() / 2; ++i) {
            auto v = static_cast<std::int16_t>(
                10000 * std::sin(2 * std::numbers::pi * 440 * static_cast<double>(i) / rate));
            pcm[i * 2] = pcm[i * 2 + 1] = v;
        }
        std::FILE* file = std::fopen(path.c_str(), "wb");
        auto u32 = [&](std::uint32_t v) { std::fwrite(&v, 4, 1, file); };
        auto u16 = [&](std::uint16_t v) { std::fwrite(&v, 2, 1, file); };
        const auto bytes = static_cast<std::uint32_t>(pcm.size() * 2);
        std::fwrite("RIFF", 1, 4, file);
        u32(36 + bytes);
        std::fwrite("WAVEfmt ", 1, 8, file);
        u32(16), u16(1), u16(2), u32(rate), u32(rate * 4), u16(4), u16(16);
        std::fwrite("data", 1, 4, file);
        u32(bytes);
        std::fwrite(pcm.data(), 2, pcm.size(), file);
        std::fclose(file);
    }
    for (auto _ : state) {
        auto clip = stage::AudioDecoder::DecodeFile(path.string());
        benchmark::DoNotOptimize(clip->data().data());
        state.counters["clip_MB"] = static_cast<double>(clip->data().size_bytes()) / 1e6;
    }
    state.counters["audio_seconds_per_second"] = benchmark::Counter(
        30.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    std::filesystem::remove(path);
}
BENCHMARK(BM_DecodeWav44k)->Unit(benchmark::kMillisecond);

// Peak resident memory of the process so far, in megabytes.
double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Resident memory now, in megabytes.
double ResidentMegabytes() {
    long pages = 0, resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

// A 5-minute 44.1 kHz stereo MP3 (128 kbit/s), the kind of song the music player loads:
// decoding, resampling to 48 kHz and the memory the clip costs. `peak_growth_MiB` is the
// process's peak memory after the first decode less what it held just before (run it on its
// own, --benchmark_filter=Mp3, so that no earlier benchmark has left a higher peak); the clip
// itself is 300 s x 48,000 x 2 floats = 115 MB (110 MiB), so anything above that is a copy
// or slack.
void BM_DecodeMp3FiveMinutes(benchmark::State& state) {
    audiotest::TempDir dir;
    const auto path = dir / "song.mp3";
    audiotest::WriteTone(path, {"mp3", 44100, 2, 300.0, 440.0, 0.5});
    const double before = ResidentMegabytes();
    double growth = -1;
    for (auto _ : state) {
        auto clip = stage::AudioDecoder::DecodeFile(path.string());
        benchmark::DoNotOptimize(clip->data().data());
        if (growth < 0) growth = PeakMegabytes() - before;
        state.counters["clip_MiB"] =
            static_cast<double>(clip->data().size_bytes()) / (1024.0 * 1024.0);
    }
    state.counters["peak_growth_MiB"] = growth;
    state.counters["audio_seconds_per_second"] = benchmark::Counter(
        300.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeMp3FiveMinutes)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
