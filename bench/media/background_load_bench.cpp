// Main-thread time per frame while a scene naming four 12-megapixel JPEGs loads in the
// background: with the pictures decoded on the main thread as the scene is built (the
// pictures registered as MainThreadOnly, as every extension was before background loads
// decoded on workers) against decoded on the workers while the frames go on.
//
// Each iteration loads the scene from a fresh database and steps frames about a millisecond
// apart until the scene is active. The iteration's time is its longest frame on the main
// thread; "main_ms" is the main thread's time over all its frames, "frames" how many it took.
// No GL device runs, so neither case pays for the upload, which both would pay alike.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/content/asset_loaders.h"
#include "engine/content/content_scene_loader.h"
#include "engine/core/stage.h"
#include "engine/render/texture.h"

namespace stage {
namespace {

// Holds a picture, as a raw image would, without the UI module.
class PictureHolder : public Component {
    STAGE_COMPONENT(PictureHolder, Component)

  public:
    Ref<Texture> picture;
};
STAGE_REGISTER(PictureHolder) {
    type.Field("picture", &PictureHolder::picture);
}

constexpr int kPictures = 4;

std::string CameraJpeg(int seed) {
    const int w = 4000, h = 3000;
    std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
    std::uint32_t noise = 12345u + static_cast<std::uint32_t>(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            noise = noise * 1664525u + 1013904223u;
            unsigned char* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
            const double wave = std::sin(x * 0.013 + seed) * std::cos(y * 0.017);
            p[0] =
                static_cast<unsigned char>(std::clamp(128 + 90 * wave + (noise >> 28), 0.0, 255.0));
            p[1] = static_cast<unsigned char>((x ^ y) & 0xFF);
            p[2] = static_cast<unsigned char>(
                std::clamp(128 - 90 * wave + (noise >> 27 & 15), 0.0, 255.0));
        }
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    tjCompress2(tj, rgb.data(), w, 0, h, TJPF_RGB, &out, &size, TJSAMP_420, 90, 0);
    std::string jpeg(reinterpret_cast<const char*>(out), size);
    tjFree(out);
    tjDestroy(tj);
    return jpeg;
}

// The content folder, written once and removed at exit.
const std::filesystem::path& ContentFolder() {
    struct Folder {
        std::filesystem::path path;
        Folder() {
            path = std::filesystem::temp_directory_path() /
                   ("pulsereel-bench-" + std::to_string(getpid()));
            std::filesystem::create_directories(path / "pictures");
            std::filesystem::create_directories(path / "scenes");
            std::string roots;
            for (int i = 0; i < kPictures; ++i) {
                const std::string picture = "pictures/photo" + std::to_string(i) + ".jpg";
                std::ofstream(path / picture, std::ios::binary) << CameraJpeg(i);
                roots += std::string(i ? "," : "") + R"({"name": "Photo)" + std::to_string(i) +
                         R"(", "components": [{"type": "PictureHolder", "fields": {"picture": ")" +
                         picture + "\"}}]}";
            }
            std::ofstream(path / "scenes/Photos.json")
                << R"({"kind": "scene", "roots": [)" + roots + "]}";
        }
        ~Folder() {
            std::error_code error;
            std::filesystem::remove_all(path, error);
        }
    };
    static Folder folder;
    return folder.path;
}

// Registers the picture extensions' loader again with the given safety; the loader stays.
void SetPictureSafety(WorkerSafety safety) {
    for (const char* extension : {".png", ".jpg", ".jpeg"})
        AssetLoaders::Global().RegisterExtension(
            extension, AssetLoaders::Global().FindExtension(extension), safety);
}

void BackgroundLoadOfLargePictures(benchmark::State& state) {
    const auto safety = state.range(0) ? WorkerSafety::AnyThread : WorkerSafety::MainThreadOnly;
    const std::filesystem::path& folder = ContentFolder();
    const WorkerSafety registered = AssetLoaders::Global().SafetyOfExtension(".jpg");
    SetPictureSafety(safety);
    Engine engine(std::make_unique<FixedClock>(1.0 / 30.0));
    double mainSeconds = 0;
    std::size_t frames = 0;
    for (auto _ : state) {
        AssetDatabase database(std::make_shared<DirectorySource>(folder));
        ContentSceneLoader loader(database);
        engine.scenes().SetLoader(&loader);
        auto load = engine.scenes().LoadSceneInBackground("Photos");
        load.AllowActivation();
        double longest = 0;
        while (!load.operation().isDone()) {
            const auto start = std::chrono::steady_clock::now();
            engine.RunFrame();
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            longest = std::max(longest, seconds);
            mainSeconds += seconds;
            ++frames;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (load.operation().failed()) state.SkipWithError(load.operation().error().c_str());
        engine.scenes().SetLoader(nullptr);  // the loader goes with this iteration
        state.SetIterationTime(longest);
    }
    state.counters["main_ms"] =
        benchmark::Counter(mainSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["frames"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
    state.SetLabel(state.range(0) ? "decoded on workers" : "decoded on the main thread");
    SetPictureSafety(registered);
}
BENCHMARK(BackgroundLoadOfLargePictures)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
}  // namespace stage

BENCHMARK_MAIN();
