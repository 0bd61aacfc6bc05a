// stage — the magnitude spectrum of a block of samples (kissfft, real FFT).
//
// For N bins the analyzer takes the newest 2N samples of one channel, multiplies them by the
// chosen window and runs a 2N-point real FFT. Bin k covers the frequency k × rate / 2N, so the
// N bins are evenly spaced from 0 Hz up to (but not including) half the sample rate.
//
// Magnitude scaling (content calibrates its thresholds against it):
//     magnitude[k] = |X[k]| × 2 / Σ w[n]
// where X is the FFT of the windowed samples and w the window. A sine of amplitude A whose
// frequency falls on a bin's centre reads A in that bin (a full-scale sine reads 1.0);
// between two centres the peak reads less (down to about 0.82 A with the Hamming window)
// and leaks into the neighbours. A constant offset c reads 2c in bin 0. Silence reads 0.
//
// Thread: one analyzer is used by one thread (the main thread's spectrum query). The FFT
// plan and buffers for a size are made on its first use and reused: a query allocates
// nothing after that.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace stage {

enum class FftWindow { Rectangular, Triangle, Hamming, Hanning, Blackman, BlackmanHarris };

class SpectrumAnalyzer {
  public:
    static constexpr std::size_t kMinimumBins = 64;
    static constexpr std::size_t kMaximumBins = 8192;

    SpectrumAnalyzer();
    ~SpectrumAnalyzer();
    SpectrumAnalyzer(const SpectrumAnalyzer&) = delete;
    SpectrumAnalyzer& operator=(const SpectrumAnalyzer&) = delete;

    // Throws std::invalid_argument unless `bins` is a power of two from 64 to 8192.
    static void CheckBinCount(std::size_t bins);

    // `samples` holds exactly 2 × out.size() samples of one channel, oldest first.
    void Analyze(std::span<const float> samples, std::span<float> out, FftWindow window);

    // The window's coefficient for sample n of `size` (used by tests and the analyzer).
    static float WindowValue(FftWindow window, std::size_t n, std::size_t size);

  private:
    struct Plan;
    Plan& PlanFor(std::size_t points, FftWindow window);

    std::vector<std::unique_ptr<Plan>> plans_;
};

}  // namespace stage
