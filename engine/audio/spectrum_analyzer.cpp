/*
 * Turns a block of samples into one magnitude per bin. Analyze checks both sizes, fetches the plan
 * for that FFT size, multiplies the samples by the plan's coefficients, and takes the length of
 * each complex output. Plans are cached per size in plans_ and hold scratch buffers that a query
 * overwrites, so two queries must not run on one analyzer at once.
 */
#include "engine/audio/spectrum_analyzer.h"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include <kiss_fftr.h>

namespace stage {

// Owns the kissfft configuration and frees it in the destructor. A copy would free it twice, so
// plans are held by unique_ptr and handed out by reference.
struct SpectrumAnalyzer::Plan {
    std::size_t points = 0;
    kiss_fftr_cfg config = nullptr;
    FftWindow window = FftWindow::Hamming;
    std::vector<float> coefficients;  // the window, scaled by 2 / Σ w
    std::vector<float> input;
    std::vector<kiss_fft_cpx> output;

    ~Plan() {
        if (config) kiss_fftr_free(config);
    }
};

namespace {

// The window folded together with the magnitude scale 2 / Σ w, so that a query is one
// multiply per sample.
template <class PlanType>
void FillCoefficients(PlanType& plan, FftWindow window) {
    // With the rectangular window and 128 points the sum is 128 and every coefficient becomes 2 /
    // 128 = 0.015625.
    double sum = 0;
    for (std::size_t n = 0; n < plan.points; ++n)
        sum += SpectrumAnalyzer::WindowValue(window, n, plan.points);
    for (std::size_t n = 0; n < plan.points; ++n) {
        plan.coefficients[n] =
            static_cast<float>(SpectrumAnalyzer::WindowValue(window, n, plan.points) * 2.0 / sum);
    }
    plan.window = window;
}

}  // namespace

// Defined here, where Plan is complete, because destroying the unique_ptrs in plans_ needs the
// full type.
SpectrumAnalyzer::SpectrumAnalyzer() = default;
SpectrumAnalyzer::~SpectrumAnalyzer() = default;

void SpectrumAnalyzer::CheckBinCount(std::size_t bins) {
    // A power of two shares no bit with its predecessor: 64 & 63 is 0, while 96 & 95 is 64.
    const bool powerOfTwo = bins != 0 && (bins & (bins - 1)) == 0;
    if (!powerOfTwo || bins < kMinimumBins || bins > kMaximumBins) {
        throw std::invalid_argument("spectrum: " + std::to_string(bins) +
                                    " bins requested; a power of two from 64 to 8192 is needed");
    }
}

float SpectrumAnalyzer::WindowValue(FftWindow window, std::size_t n, std::size_t size) {
    constexpr double kTwoPi = 2.0 * std::numbers::pi;
    // Dividing by size - 1 makes the window symmetric, with x running from 0 to exactly 1; a size
    // of 1 would divide by zero.
    const double x = static_cast<double>(n) / static_cast<double>(size - 1);
    switch (window) {
        case FftWindow::Rectangular:
            return 1.0f;
        case FftWindow::Triangle:
            return static_cast<float>(1.0 - std::abs(2.0 * x - 1.0));
        case FftWindow::Hamming:
            return static_cast<float>(0.54 - 0.46 * std::cos(kTwoPi * x));
        case FftWindow::Hanning:
            return static_cast<float>(0.5 - 0.5 * std::cos(kTwoPi * x));
        case FftWindow::Blackman:
            return static_cast<float>(0.42 - 0.5 * std::cos(kTwoPi * x) +
                                      0.08 * std::cos(2 * kTwoPi * x));
        case FftWindow::BlackmanHarris:
            return static_cast<float>(0.35875 - 0.48829 * std::cos(kTwoPi * x) +
                                      0.14128 * std::cos(2 * kTwoPi * x) -
                                      0.01168 * std::cos(3 * kTwoPi * x));
    }
    return 1.0f;
}

SpectrumAnalyzer::Plan& SpectrumAnalyzer::PlanFor(std::size_t points, FftWindow window) {
    for (auto& plan : plans_) {
        if (plan->points == points) {
            // Only one window is kept per size, so alternating windows at the same size recomputes
            // the coefficients on each switch.
            if (plan->window != window) FillCoefficients(*plan, window);
            return *plan;
        }
    }
    auto plan = std::make_unique<Plan>();
    plan->points = points;
    // The 0 selects the forward transform, and the null memory arguments make kissfft allocate the
    // configuration itself.
    plan->config = kiss_fftr_alloc(static_cast<int>(points), 0, nullptr, nullptr);
    if (!plan->config)
        throw std::runtime_error("spectrum: cannot make an FFT of " + std::to_string(points) +
                                 " points");
    plan->coefficients.resize(points);
    FillCoefficients(*plan, window);
    plan->input.resize(points);
    plan->output.resize(points / 2 + 1);
    plans_.push_back(std::move(plan));
    return *plans_.back();
}

void SpectrumAnalyzer::Analyze(std::span<const float> samples, std::span<float> out,
                               FftWindow window) {
    CheckBinCount(out.size());
    const std::size_t points = out.size() * 2;
    if (samples.size() != points) {
        throw std::invalid_argument("spectrum: " + std::to_string(samples.size()) +
                                    " samples given for " + std::to_string(out.size()) +
                                    " bins (twice as many are needed)");
    }
    Plan& plan = PlanFor(points, window);
    for (std::size_t n = 0; n < points; ++n) plan.input[n] = samples[n] * plan.coefficients[n];
    kiss_fftr(plan.config, plan.input.data(), plan.output.data());
    // The FFT yields one value more than `out` holds; the last, at half the sample rate, is left
    // out.
    for (std::size_t k = 0; k < out.size(); ++k) {
        out[k] =
            std::sqrt(plan.output[k].r * plan.output[k].r + plan.output[k].i * plan.output[k].i);
    }
}

}  // namespace stage
