// The editor's photo loading, whole: a list of large photos through ImageController to the
// sprites the slideshow plays, against the same photos loaded one after another on one thread.
// Decoding runs on the engine's workers in parallel while the progress screen counts the
// photos in the user's order, so the wall time should come near the slowest photos, not their
// sum. Run it on all cores and under `taskset -c 0,1`.
//
//   scripts/tools/bench_photos.sh                  # twenty 4-20 MP photos into build/bench-photos
//   build/bench/slideshow/bench_photo_loading [build/bench-photos] [--workers N] [--rounds R]
#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/stage.h"
#include "engine/media/photo_texture.h"
#include "tests/support/editor_stand_in.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

std::vector<std::string> PhotosIn(const std::string& folder) {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".jpg" || ext == ".jpeg" || ext == ".png"))
            paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// One load of every photo through ImageController; the wall time from the request to its
// callback.
double LoadThroughImageController(const std::vector<std::string>& paths, unsigned workers) {
    stage::Engine engine(std::make_unique<stage::FixedClock>(1.0 / 30),
                         stage::EngineOptions{workers});
    stage::Log::SetLevel(stage::LogLevel::Warning);
    pulsereeltest::EditorStandIn editor;
    editor.settings->isLogEnabled = false;
    engine.RunFrame();
    std::string joined;
    for (const std::string& path : paths) joined += (joined.empty() ? "" : "?") + path;

    bool done = false;
    const auto start = Clock::now();
    editor.photos->SetImagesPath(joined, [&done] { done = true; });
    while (!done) {
        engine.RunFrame();
        // The loader's own waits are game time; between frames the workers decode.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const double wall = Seconds(Clock::now() - start);
    if (editor.record->selectedImagesSprites.size() != paths.size())
        std::fprintf(stderr, "warning: %zu of %zu photos loaded\n",
                     editor.record->selectedImagesSprites.size(), paths.size());
    return wall;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Photo loading through ImageController against one-by-one loads"};
    std::string folder = "build/bench-photos";
    unsigned workers = 0;
    int rounds = 3;
    app.add_option("folder", folder, "Folder of photos (scripts/tools/bench_photos.sh)");
    app.add_option("--workers", workers, "Engine worker threads (0: the engine's default)");
    app.add_option("--rounds", rounds, "Rounds of each measurement (the median is shown)")
        ->check(CLI::Range(1, 20));
    CLI11_PARSE(app, argc, argv);

    const std::vector<std::string> paths = PhotosIn(folder);
    if (paths.empty()) {
        std::fprintf(stderr, "no photos in %s (run scripts/tools/bench_photos.sh)\n",
                     folder.c_str());
        return 1;
    }

    // One after another on this thread: what a sequential loader would take.
    std::vector<double> each(paths.size(), 1e9);
    double megapixels = 0;
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < paths.size(); ++i) {
            stage::PhotoLoadOptions options;
            options.maxSize = ImageController::kMaximumPhotoSize;
            const auto start = Clock::now();
            stage::LoadedPhotoTexture photo = stage::PhotoTexture::Load(paths[i], options);
            each[i] = std::min(each[i], Seconds(Clock::now() - start));
            if (round == 0) {
                megapixels += photo.info.sourceWidth * double(photo.info.sourceHeight) / 1e6;
                if (!photo.ok())
                    std::fprintf(stderr, "%s: %s\n", paths[i].c_str(), photo.error.c_str());
            }
        }
    }
    double sum = 0;
    for (double s : each) sum += s;
    std::vector<double> sorted = each;
    std::sort(sorted.rbegin(), sorted.rend());
    const double slowestTwo = sorted[0] + (sorted.size() > 1 ? sorted[1] : 0);

    std::vector<double> walls;
    for (int round = 0; round < rounds; ++round)
        walls.push_back(LoadThroughImageController(paths, workers));
    const double wall = Median(walls);

    std::printf("photos                         %zu (%.1f MP in all)\n", paths.size(), megapixels);
    std::printf("hardware threads               %u\n", std::thread::hardware_concurrency());
    std::printf("one by one, one thread (sum)   %.3f s\n", sum);
    std::printf("slowest photo / slowest two    %.3f s / %.3f s\n", sorted[0], slowestTwo);
    std::printf(
        "ImageController, wall          %.3f s (median of %d; includes its 0.61 s of waits"
        " on the fixed clock's frames)\n",
        wall, rounds);
    std::printf("speed-up over the sum          %.2fx\n", sum / wall);
    return 0;
}
