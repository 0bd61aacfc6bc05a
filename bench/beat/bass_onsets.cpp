// bass_onsets — estimates where a song's kick drum hits, as a reference for tuning the beat
// threshold on real music whose kick times nobody wrote down.
//
//   bass_onsets SONG
//
// Prints the estimated kick times in seconds, one a line, and on standard error their count
// and the tempo their median spacing implies. The method is independent of the beat sampler
// (which reads one short window per frame): the whole song, mixed to mono, goes through a
// fourth-order low-pass at 150 Hz; its loudness is measured in 10 ms windows every 5 ms; an
// onset is a local peak of the loudness rise (over 10 ms) that stands out of the rises around
// it (the mean plus 2 standard deviations over the surrounding 2 s), that leads to a loud
// note (at least 40 % of the song's 95th-percentile loudness within 50 ms), and that
// lies at least 100 ms after the previous onset.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <numbers>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_decoder.h"

namespace {

constexpr double kLowPassHz = 150;
constexpr double kWindowSeconds = 0.010;
constexpr double kHopSeconds = 0.005;
constexpr double kNeighbourhoodSeconds = 1.0;  // on each side
constexpr double kMinimumGapSeconds = 0.100;
constexpr double kStandOut = 2.0;   // standard deviations
constexpr double kLoudShare = 0.4;  // of the 95th-percentile loudness

// A second-order Butterworth low-pass section (direct form I).
class LowPass {
  public:
    LowPass(double cutoff, double sampleRate) {
        double w = std::tan(std::numbers::pi * cutoff / sampleRate);
        double norm = 1 / (1 + std::numbers::sqrt2 * w + w * w);
        b0_ = w * w * norm;
        b1_ = 2 * b0_;
        b2_ = b0_;
        a1_ = 2 * (w * w - 1) * norm;
        a2_ = (1 - std::numbers::sqrt2 * w + w * w) * norm;
    }
    double operator()(double x) {
        double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

  private:
    double b0_, b1_, b2_, a1_, a2_;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

std::vector<double> BassLoudness(const stage::AudioClip& clip, double& hopSeconds) {
    const int rate = clip.frequency();
    const int channels = clip.channels();
    auto data = clip.data();
    LowPass first(kLowPassHz, rate), second(kLowPassHz, rate);
    std::vector<double> bass(static_cast<std::size_t>(clip.samples()));
    for (std::size_t n = 0; n < bass.size(); ++n) {
        double mono = 0;
        for (int c = 0; c < channels; ++c) mono += data[n * channels + c];
        bass[n] = second(first(mono / channels));
    }
    const auto window = static_cast<std::size_t>(kWindowSeconds * rate);
    const auto hop = static_cast<std::size_t>(kHopSeconds * rate);
    hopSeconds = static_cast<double>(hop) / rate;
    std::vector<double> loudness;
    for (std::size_t start = 0; start + window <= bass.size(); start += hop) {
        double sum = 0;
        for (std::size_t n = start; n < start + window; ++n) sum += bass[n] * bass[n];
        loudness.push_back(std::sqrt(sum / window));
    }
    return loudness;
}

std::vector<double> Onsets(const std::vector<double>& loudness, double hopSeconds) {
    const std::size_t count = loudness.size();
    std::vector<double> rise(count, 0.0);
    for (std::size_t j = 2; j < count; ++j) rise[j] = std::max(0.0, loudness[j] - loudness[j - 2]);

    std::vector<double> sorted = loudness;
    std::sort(sorted.begin(), sorted.end());
    const double loud = sorted.empty() ? 0 : sorted[static_cast<std::size_t>(0.95 * (count - 1))];

    const auto around = static_cast<std::size_t>(kNeighbourhoodSeconds / hopSeconds);
    const auto ahead = static_cast<std::size_t>(0.050 / hopSeconds);
    const auto peakSpan = static_cast<std::size_t>(0.030 / hopSeconds);
    std::vector<double> onsets;
    double last = -1e9;
    for (std::size_t j = 2; j < count; ++j) {
        if (rise[j] <= 0) continue;
        std::size_t from = j > peakSpan ? j - peakSpan : 0, to = std::min(count, j + peakSpan + 1);
        if (*std::max_element(rise.begin() + from, rise.begin() + to) > rise[j]) continue;

        from = j > around ? j - around : 0;
        to = std::min(count, j + around + 1);
        double mean = 0, square = 0;
        for (std::size_t k = from; k < to; ++k) {
            mean += rise[k];
            square += rise[k] * rise[k];
        }
        mean /= static_cast<double>(to - from);
        double deviation =
            std::sqrt(std::max(0.0, square / static_cast<double>(to - from) - mean * mean));
        if (rise[j] < mean + kStandOut * deviation) continue;

        double peak = *std::max_element(loudness.begin() + j,
                                        loudness.begin() + std::min(count, j + ahead + 1));
        if (peak < kLoudShare * loud) continue;

        // The rise is measured over the two windows before j; the note starts about there.
        double t = static_cast<double>(j - 1) * hopSeconds;
        if (t - last < kMinimumGapSeconds) continue;
        onsets.push_back(t);
        last = t;
    }
    return onsets;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: bass_onsets SONG\n";
        return 2;
    }
    try {
        auto clip = stage::AudioDecoder::DecodeFile(argv[1]);
        double hopSeconds = 0;
        std::vector<double> loudness = BassLoudness(*clip, hopSeconds);
        std::vector<double> onsets = Onsets(loudness, hopSeconds);
        for (double t : onsets) std::printf("%.6f\n", t);
        std::vector<double> gaps;
        for (std::size_t i = 1; i < onsets.size(); ++i) gaps.push_back(onsets[i] - onsets[i - 1]);
        std::sort(gaps.begin(), gaps.end());
        double median = gaps.empty() ? 0 : gaps[gaps.size() / 2];
        std::fprintf(
            stderr, "%s: %zu bass onsets in %.1f s, median spacing %.3f s (%.0f per minute)\n",
            argv[1], onsets.size(), clip->length(), median, median > 0 ? 60 / median : 0.0);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "bass_onsets: " << e.what() << "\n";
        return 1;
    }
}
