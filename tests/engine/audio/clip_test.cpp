// AudioClip made in code: its format checks and reading frames out of it.
#include <gtest/gtest.h>

#include "engine/audio/audio_clip.h"

namespace {

using stage::AudioClip;

struct BadClipCase {
    const char* name;
    std::size_t samples;
    int channels;
    int frequency;
};

// GoogleTest finds this overload by argument type and prints the case's name in failure messages
// instead of its raw bytes.
void PrintTo(const BadClipCase& c, std::ostream* out) {
    *out << c.name;
}

class BadClip : public testing::TestWithParam<BadClipCase> {};

TEST_P(BadClip, IsRefused) {
    const BadClipCase& c = GetParam();
    EXPECT_THROW(AudioClip::Create("bad", std::vector<float>(c.samples), c.channels, c.frequency),
                 std::invalid_argument);
}

// Each row breaks one rule. Three channels come with 30 samples, a whole ten frames, so only the
// channel count is at fault; 11 samples leave the last stereo frame without its right side.
INSTANTIATE_TEST_SUITE_P(Formats, BadClip,
                         testing::Values(BadClipCase{"no_channels", 10, 0, 48000},
                                         BadClipCase{"three_channels", 30, 3, 48000},
                                         BadClipCase{"zero_rate", 10, 2, 0},
                                         BadClipCase{"half_a_frame", 11, 2, 48000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AudioClip, KnowsItsLengthAndCopiesFramesOut) {
    std::vector<float> samples(4800 * 2);
    // Each sample holds its own index, so frame f reads back as 2f on the left and 2f + 1 on the
    // right.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i);
    auto clip = AudioClip::Create("beep", samples, 2, 48000);
    EXPECT_EQ(clip->samples(), 4800);
    EXPECT_FLOAT_EQ(clip->length(), 0.1f);
    EXPECT_EQ(clip->sourceChannels(), 2);
    EXPECT_EQ(clip->sourceFrequency(), 48000);

    // Room for five frames, filled with -1 so that untouched samples show.
    std::vector<float> out(10, -1.0f);
    EXPECT_EQ(clip->GetData(out, 4797), 3);  // only three frames are left
    EXPECT_EQ(out[0], 4797 * 2.0f);
    EXPECT_EQ(out[5], 4799 * 2.0f + 1);
    EXPECT_EQ(out[6], -1.0f);
    // A start at the end or before the beginning copies nothing and does not throw.
    EXPECT_EQ(clip->GetData(out, 4800), 0);
    EXPECT_EQ(clip->GetData(out, -1), 0);
}

}  // namespace
