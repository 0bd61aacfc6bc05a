// The spectrum query on the mixed output: where tones land, the magnitude scale, silence,
// channels and the accepted sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/audio/audio_decoder.h"
#include "engine/audio/spectrum_analyzer.h"
#include "tests/engine/audio/audio_fixture.h"
#include "tests/engine/audio/tone_file_writer.h"

namespace {

using audiotest::AudioTest;
using audiotest::ToneClip;
using stage::FftWindow;

// Plays tones of known frequency and height through the mixer and checks the bins that
// GetSpectrumData returns for one channel. The query reads the newest mixed frames, two for every
// bin, so the tone tests mix enough frames to fill that span before they ask. Bin k of N is
// centred on k × 24,000 / N Hz, which gives the expected peak. Peak returns the index of the
// greatest bin, the first one on a tie.
std::size_t Peak(const std::vector<float>& bins) {
    return static_cast<std::size_t>(std::max_element(bins.begin(), bins.end()) - bins.begin());
}

class SpectrumTest : public AudioTest {
  protected:
    // Plays a new tone and reads the left channel. Five frames mix 8,000 samples per channel,
    // enough for up to 2,048 bins; 4,096 bins would read 8,192 and reach back to before the tone
    // began.
    std::vector<float> SpectrumOf(double hz, float amplitude, std::size_t bins = 128,
                                  FftWindow window = FftWindow::Hamming) {
        clip_ = ToneClip(hz, amplitude, 2.0);
        auto& source = Source(clip_);
        source.Play();
        Frames(5);
        std::vector<float> out(bins);
        audio->GetSpectrumData(out, 0, window);
        return out;
    }
    // Holds the clip for the life of the fixture. A source does not own its clip, so a local one
    // would be gone once SpectrumOf returned.
    std::shared_ptr<stage::AudioClip> clip_;
};

// A frequency with the range of bins it may peak in, both ends included, since a tone between two
// centres can peak on either side.
struct ToneCase {
    const char* name;
    double hz;
    std::size_t lowestPeakBin;
    std::size_t highestPeakBin;
};

void PrintTo(const ToneCase& c, std::ostream* out) {
    *out << c.name;
}

class SpectrumPeak : public SpectrumTest, public testing::WithParamInterface<ToneCase> {};

// 128 bins at 48 kHz are 187.5 Hz apart: 100 Hz lies between bins 0 and 1, 5 kHz at 26.7.
TEST_P(SpectrumPeak, APureTonePeaksInItsBin) {
    const ToneCase& c = GetParam();
    auto bins = SpectrumOf(c.hz, 0.5f);
    const std::size_t peak = Peak(bins);
    EXPECT_GE(peak, c.lowestPeakBin);
    EXPECT_LE(peak, c.highestPeakBin);
    // Far from the tone the Hamming window leaves only leakage.
    const std::size_t far = peak > 64 ? 10 : 100;
    // The probed bin is at least 36 away from the peak: 100 for peaks up to 64, and 10 for those
    // above.
    EXPECT_LT(bins[far], bins[peak] * 0.01f) << "bin " << far;
}

// 1,875 Hz is exactly 10 × 187.5, so a single bin is allowed. 20 kHz falls at 106.7, between 106
// and 107.
INSTANTIATE_TEST_SUITE_P(Tones, SpectrumPeak,
                         testing::Values(ToneCase{"hz100", 100, 0, 1},
                                         ToneCase{"hz5000", 5000, 26, 28},
                                         ToneCase{"hz1875_bin10", 1875, 10, 10},
                                         ToneCase{"hz20000", 20000, 106, 107}),
                         [](const auto& info) { return std::string(info.param.name); });

// The same through the whole road: an MP3 at 44.1 kHz, decoded, resampled, played, mixed.
TEST_F(SpectrumTest, TonesFromAnMp3PeakInTheirBins) {
    audiotest::TempDir dir;
    struct Case {
        double hz;
        std::size_t low, high;
    };
    for (Case c : {Case{100, 0, 1}, Case{5000, 26, 28}}) {
        const auto path = dir / ("tone" + std::to_string(static_cast<int>(c.hz)) + ".mp3");
        audiotest::WriteTone(path, {"mp3", 44100, 1, 1.0, c.hz, 0.5});
        clip_ = stage::AudioDecoder::DecodeFile(path.string());
        auto& source = Source(clip_);
        source.Play();
        Frames(5);
        std::vector<float> bins(128);
        // Reads the last 256 of 8,000 mixed frames, well past any short silence that MP3 encoding
        // puts before the tone.
        audio->GetSpectrumData(bins, 0, FftWindow::Hamming);
        EXPECT_GE(Peak(bins), c.low) << c.hz << " Hz";
        EXPECT_LE(Peak(bins), c.high) << c.hz << " Hz";
        // Without this the first tone would still be playing and would be mixed into the second
        // case's spectrum.
        stage::Engine::DestroyImmediate(source.gameObject());
    }
}

TEST_F(SpectrumTest, ASineCentredOnABinReadsItsAmplitude) {
    // Bin 10 is centred on 10 × 187.5 Hz.
    auto bins = SpectrumOf(1875, 0.5f);
    EXPECT_NEAR(bins[10], 0.5f, 0.01f);
    // The Hamming window's main lobe: the neighbours hold about half of it (0.23 / 0.54).
    EXPECT_NEAR(bins[9], 0.5f * 0.23f / 0.54f, 0.01f);
    // About 0.213 on either side: the window's cosine term of 0.46 splits into 0.23 for each
    // neighbour, against the constant 0.54 at the centre.
    EXPECT_NEAR(bins[11], 0.5f * 0.23f / 0.54f, 0.01f);
}

TEST_F(SpectrumTest, SilenceAndAMutedSourceGiveZeros) {
    // Filled with ones, so that a query which left the output untouched would fail.
    std::vector<float> bins(128, 1.0f);
    audio->GetSpectrumData(bins, 0, FftWindow::Hamming);  // nothing mixed yet
    for (float b : bins) ASSERT_EQ(b, 0.0f);

    auto clip = ToneClip(100, 0.9f, 2.0);
    auto& source = Source(clip);
    source.Play();
    Frames(3);
    audio->GetSpectrumData(bins, 0, FftWindow::Hamming);
    // Shows that the tone is heard before the mute; otherwise the zeros below would prove nothing.
    // At 100 Hz it lies about halfway between bins 0 and 1, so bin 0 gets a good share.
    EXPECT_GT(bins[0], 0.1f);

    source.mute = true;
    Frames(1);  // 1,600 frames of silence cover the 256 the query reads
    audio->GetSpectrumData(bins, 0, FftWindow::Hamming);
    for (float b : bins) ASSERT_EQ(b, 0.0f);

    // Unmuted first, so that the zeros that follow come from the pause and not from the mute.
    source.mute = false;
    source.Pause();
    Frames(1);
    audio->GetSpectrumData(bins, 0, FftWindow::Hamming);
    for (float b : bins) ASSERT_EQ(b, 0.0f);
}

TEST_F(SpectrumTest, EachChannelIsAnalysedOnItsOwn) {
    auto clip = ToneClip(1875, 0.5f, 2.0, /*leftOnly=*/true);
    auto& source = Source(clip);
    source.Play();
    Frames(2);
    std::vector<float> left(128), right(128);
    audio->GetSpectrumData(left, 0, FftWindow::Hamming);
    audio->GetSpectrumData(right, 1, FftWindow::Hamming);
    EXPECT_NEAR(left[10], 0.5f, 0.01f);
    // Exactly zero, not merely small: any sample of the left channel read by mistake would show.
    for (float b : right) ASSERT_EQ(b, 0.0f);
    EXPECT_THROW(audio->GetSpectrumData(left, 2, FftWindow::Hamming), std::out_of_range);
    EXPECT_THROW(audio->GetSpectrumData(left, -1, FftWindow::Hamming), std::out_of_range);
}

TEST_F(SpectrumTest, BinCountsMustBePowersOfTwoFrom64To8192) {
    // 0, 1 and 32 are too small, 16384 is too large, and 100 is within the range but no power of
    // two.
    for (std::size_t bins : {0, 1, 32, 100, 16384}) {
        std::vector<float> out(bins);
        EXPECT_THROW(audio->GetSpectrumData(out, 0, FftWindow::Hamming), std::invalid_argument)
            << bins;
    }
    // Every accepted size puts a 6 kHz tone at bin 6000 / (24000 / N).
    clip_ = ToneClip(6000, 0.5f, 2.0);
    Source(clip_).Play();
    Frames(12);  // more than the 16,384 frames the largest size reads
    // The tone's bin works out as N / 4, a whole number at each size: 16 of 64 bins, 2,048 of
    // 8,192. Being centred, the tone must also read its full amplitude at each size.
    for (std::size_t bins = 64; bins <= 8192; bins *= 2) {
        std::vector<float> out(bins);
        audio->GetSpectrumData(out, 0, FftWindow::Hamming);
        EXPECT_EQ(Peak(out), bins / 4) << bins << " bins";
        EXPECT_NEAR(out[bins / 4], 0.5f, 0.01f) << bins << " bins";
    }
}

// Two values that pin down a window's shape. start is expected at the last sample too, because the
// windows are symmetric.
struct WindowCase {
    FftWindow window;
    float start;   // w[0]
    float middle;  // w at the centre
};

void PrintTo(const WindowCase& c, std::ostream* out) {
    *out << "window " << static_cast<int>(c.window);
}

class Windows : public testing::TestWithParam<WindowCase> {};

TEST_P(Windows, HaveTheirTextbookShape) {
    const WindowCase& c = GetParam();
    constexpr std::size_t size = 257;  // odd, so that one sample sits on the centre
    EXPECT_NEAR(stage::SpectrumAnalyzer::WindowValue(c.window, 0, size), c.start, 1e-4);
    EXPECT_NEAR(stage::SpectrumAnalyzer::WindowValue(c.window, size - 1, size), c.start, 1e-4);
    // With 257 samples the indices run from 0 to 256, so 257 / 2 rounds down to 128, the exact
    // middle.
    EXPECT_NEAR(stage::SpectrumAnalyzer::WindowValue(c.window, size / 2, size), c.middle, 1e-4);
}

// The Hamming edge, for instance, is 0.54 − 0.46 = 0.08, and its centre 0.54 + 0.46 = 1.
INSTANTIATE_TEST_SUITE_P(All, Windows,
                         testing::Values(WindowCase{FftWindow::Rectangular, 1, 1},
                                         WindowCase{FftWindow::Triangle, 0, 1},
                                         WindowCase{FftWindow::Hamming, 0.08f, 1},
                                         WindowCase{FftWindow::Hanning, 0, 1},
                                         WindowCase{FftWindow::Blackman, 0, 1},
                                         WindowCase{FftWindow::BlackmanHarris, 0.00006f, 1}));

// Whatever the window, a centred sine reads its amplitude: the scale divides by the window's sum.
TEST_F(SpectrumTest, TheScaleHoldsForEveryWindow) {
    // A tone centred on bin 10 is needed here: off centre, the loss depends on the window and one
    // expected value would not fit all six.
    clip_ = ToneClip(1875, 0.25f, 2.0);
    Source(clip_).Play();
    Frames(2);
    for (FftWindow window : {FftWindow::Rectangular, FftWindow::Triangle, FftWindow::Hamming,
                             FftWindow::Hanning, FftWindow::Blackman, FftWindow::BlackmanHarris}) {
        std::vector<float> out(128);
        audio->GetSpectrumData(out, 0, window);
        // Over 256 samples the rectangular window sums to 256 and the Hamming window to about 138,
        // so a fixed divisor would make their readings differ by almost a factor of two.
        EXPECT_NEAR(out[10], 0.25f, 0.005f) << static_cast<int>(window);
    }
}

}  // namespace
