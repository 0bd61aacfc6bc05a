#include "engine/media/recorder_settings.h"

#include <algorithm>

#include "engine/core/worker_pool.h"

namespace stage {

// On two CPUs the drawing and the encoding share them, so x264's CPU time is the export's
// wall time. For the whole-run show's 600 frames at 720x1280 on two cores: veryfast 13.1
// CPU-seconds (SSIM 0.992 at the export's bit rate), superfast 8.7–11 (0.9915), ultrafast
// with CABAC, the deblocking filter and 8x8 transforms put back 6.3–7.6 (0.988; the last
// keeps the High profile the recording promises), plain ultrafast 3.5 (0.981).
// With more CPUs x264 runs beside the drawing and veryfast costs no wall time. The figures:
// docs/performance.md, whole run.
std::string X264PresetFor(unsigned cpus) {
    return cpus <= 2 ? "ultrafast" : "veryfast";
}

std::string X264OptionsFor(unsigned cpus) {
    return cpus <= 2 ? "cabac=1:deblock=0,0:8x8dct=1" : "";
}

std::string X264OptionsForThisProcess() {
    return X264OptionsFor(WorkerPool::DefaultThreadCount());
}

std::string X264PresetForThisProcess() {
    return X264PresetFor(WorkerPool::DefaultThreadCount());
}

// x264 left to itself takes one and a half frame threads per CPU, each with its own frames
// and look-ahead: 22 threads and 380 MB on 15 CPUs for the whole-run show. Six encode its
// frames as fast (3.3 s against 3.5 s for 600 frames at 720x1280, several times faster than
// they are drawn) in 190 MB.
int X264ThreadsFor(unsigned cpus) {
    return static_cast<int>(std::clamp(cpus * 3 / 2, 1u, 6u));
}

// A worker of a parallel render shares the CPUs with the others, each running its own x264:
// one frame thread per CPU of its share keeps them all busy, and each frame thread fewer is
// about 15 MB fewer at 720x1280 (a worker of four at a share of four: 451 MB, not 481 MB).
int X264ThreadsForThisProcess() {
    const unsigned budget = WorkerPool::ThreadBudget();
    if (budget < WorkerPool::DefaultThreadCount())
        return static_cast<int>(std::clamp(budget, 1u, 6u));
    return X264ThreadsFor(budget);
}

}  // namespace stage
