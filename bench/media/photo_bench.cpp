// Photo loading of a 12-megapixel JPEG to 1080 on the longer side: the loader (DCT-domain
// scaling plus a small area downscale) against a full decode followed by the same area
// downscale, on one thread; and a batch of 20 such photos on all cores.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <unistd.h>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/engine.h"
#include "engine/media/area_resampler.h"
#include "engine/media/jpeg_decoder.h"
#include "engine/media/photo_loader.h"

namespace {

// 4000x3000 with detail everywhere (a camera photo compresses to a few MB at quality 90).
const std::vector<std::uint8_t>& TwelveMegapixelJpeg() {
    // Built on the first call and shared by the benchmarks after that. Each of them calls this
    // before its timing loop, so generating and compressing the picture stays out of the measured
    // time.
    static const std::vector<std::uint8_t> bytes = [] {
        const int w = 4000, h = 3000;
        std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
        // A fixed seed gives the same picture, and so the same decoding work, on every run.
        std::uint32_t noise = 12345;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                noise = noise * 1664525u + 1013904223u;
                unsigned char* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
                const double wave = std::sin(x * 0.013) * std::cos(y * 0.017);
                // The top four bits of noise add 0 to 15 of grain. With wave between -1 and 1 the
                // sum stays within 38 to 233, inside the clamp's range.
                p[0] = static_cast<unsigned char>(
                    std::clamp(128 + 90 * wave + (noise >> 28), 0.0, 255.0));
                p[1] = static_cast<unsigned char>((x ^ y) & 0xFF);
                // The shift binds before the mask, so this takes bits 27 to 30, again 0 to 15.
                p[2] = static_cast<unsigned char>(
                    std::clamp(128 - 90 * wave + (noise >> 27 & 15), 0.0, 255.0));
            }
        tjhandle tj = tjInitCompress();
        // A null buffer with size 0 makes TurboJPEG allocate the output itself, so it has to go
        // back through tjFree, after the bytes are copied out.
        unsigned char* out = nullptr;
        unsigned long size = 0;
        tjCompress2(tj, rgb.data(), w, 0, h, TJPF_RGB, &out, &size, TJSAMP_420, 90, 0);
        std::vector<std::uint8_t> jpeg(out, out + size);
        tjFree(out);
        tjDestroy(tj);
        return jpeg;
    }();
    return bytes;
}

void LoaderTo1080(benchmark::State& state) {
    const auto& jpeg = TwelveMegapixelJpeg();
    for (auto _ : state) {
        auto photo = stage::PhotoLoader::LoadMemory(jpeg, "12 MP", {1080});
        benchmark::DoNotOptimize(photo.picture.pixels.data());
    }
    state.counters["bytes"] = static_cast<double>(jpeg.size());
}
BENCHMARK(LoaderTo1080)->Unit(benchmark::kMillisecond);

void FullDecodeThenResizeTo1080(benchmark::State& state) {
    const auto& jpeg = TwelveMegapixelJpeg();
    for (auto _ : state) {
        auto full = stage::DecodeJpeg(jpeg, 0, 0);
        // 4000x3000 scaled by 0.27 is 1080x810, the size that a limit of 1080 on the longer side
        // gives.
        auto small = stage::ResizeArea(full.picture, 1080, 810);
        benchmark::DoNotOptimize(small.pixels.data());
    }
}
BENCHMARK(FullDecodeThenResizeTo1080)->Unit(benchmark::kMillisecond);

// 20 photos through LoadBatch on a pool with one worker per core, handed back in order.
void BatchOf20OnAllCores(benchmark::State& state) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("bench-photo-" + std::to_string(::getpid()) + ".jpg");
    {
        const auto& jpeg = TwelveMegapixelJpeg();
        // The temporary stream closes at the end of this statement, so the file is complete on
        // disk before a worker opens it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg.data()),
                   static_cast<std::streamsize>(jpeg.size()));
    }
    // hardware_concurrency may return 0 when the count is unknown; the pool then gets one worker.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    stage::Engine engine(std::make_unique<stage::FixedClock>(1.0 / 30.0),
                         stage::EngineOptions{cores});
    const std::vector<std::string> paths(20, path.string());
    for (auto _ : state) {
        auto batch = stage::PhotoLoader::LoadBatch(paths, {1080});
        while (!batch.isDone()) {
            engine.RunFrame();
            // The pause keeps the polling thread from taking a core from the workers, and can add
            // about 200 microseconds to a batch's time.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        benchmark::DoNotOptimize(batch.result().size());
    }
    state.counters["workers"] = engine.workers().threadCount();
    // A rate counter is divided by the elapsed time: 10 iterations in 4 seconds give 200 / 4 = 50
    // photos/s.
    state.counters["photos/s"] = benchmark::Counter(20.0 * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
    std::filesystem::remove(path);
}
// Decoding runs on the workers, whose CPU time the default main-thread clock would miss, so wall
// time is used.
BENCHMARK(BatchOf20OnAllCores)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
