// The sound of a beat-cut render from a point of the song: it rises from silence at the start
// and falls to silence at the end, in a single run and in segments joined, and the two sound
// the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/audio/audio_decoder.h"
#include "tests/support/player_run.h"
#include "tests/support/sample_content.h"
#include "tests/support/scratch_home.h"

namespace {

namespace fs = std::filesystem;
using pulsereeltest::kContent;
using pulsereeltest::kPhotos;
using pulsereeltest::kSong;

constexpr int kRate = 48000;

struct Sound {
    std::vector<float> left;  // the left channel
    // The largest magnitude over [from, to) seconds.
    float Peak(double from, double to) const {
        const auto a = static_cast<std::size_t>(std::max(0.0, from) * kRate);
        const auto b = std::min(left.size(), static_cast<std::size_t>(to * kRate));
        float peak = 0;
        for (std::size_t i = a; i < b; ++i) peak = std::max(peak, std::abs(left[i]));
        return peak;
    }
    double seconds() const { return static_cast<double>(left.size()) / kRate; }
};

Sound SoundOf(const fs::path& video) {
    const auto clip = stage::AudioDecoder::DecodeFile(video.string());
    Sound sound;
    const auto data = clip->data();
    for (std::size_t i = 0; i < data.size(); i += 2) sound.left.push_back(data[i]);
    return sound;
}

// The fade's ends: silence in the first and the last milliseconds, the song in between, and
// the last second quieter than the one before it.
void ExpectFadedAtBothEnds(const Sound& sound, double length) {
    ASSERT_NEAR(sound.seconds(), length, 0.05);
    EXPECT_LT(sound.Peak(0, 0.002), 0.02f) << "the first samples";
    EXPECT_GT(sound.Peak(0.5, length - 1), 0.2f) << "the song";
    EXPECT_LT(sound.Peak(length - 0.2, length), 0.5f * sound.Peak(length - 2, length - 1));
    EXPECT_LT(sound.Peak(length - 0.01, length), 0.03f) << "the last samples";
}

TEST(SongFadeRender, TheSoundFadesAtBothEndsInOneRunAndInJoinedSegments) {
    pulsereeltest::ScratchHome scratch("fade-test");
    const fs::path record = scratch / "show.json";
    std::ofstream(record) << R"({"photos": [")" << kPhotos << "aqua.jpg\", \"" << kPhotos
                          << "dune.jpg\", \"" << kPhotos << R"(garden.jpg"], "song": ")" << kSong
                          << R"(", "resolution": "SD", "length": 6, "cuts": "beat",
                          "songStart": 20.5, "fadeOut": 1})";
    auto render = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(),
                         {"render", "--content", kContent, "--record", record.string()});
        return pulsereeltest::RunPlayer(PULSEREEL_PLAYER, arguments, scratch);
    };
    const pulsereeltest::PlayerRun whole = render({"-o", (scratch / "whole.mp4").string()});
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    const Sound single = SoundOf(scratch / "whole.mp4");
    ExpectFadedAtBothEnds(single, 6);

    std::vector<std::string> join = {"join"};
    for (const char* k : {"1/2", "2/2"}) {
        const fs::path part = scratch / (std::string("part") + k[0] + ".mp4");
        const pulsereeltest::PlayerRun run = render({"--segment", k, "-o", part.string()});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        join.push_back(part.string());
    }
    join.insert(join.end(), {"-o", (scratch / "joined.mp4").string()});
    const pulsereeltest::PlayerRun joined =
        pulsereeltest::RunPlayer(PULSEREEL_PLAYER, join, scratch);
    ASSERT_EQ(joined.exitCode, 0) << joined.err;
    const Sound fromSegments = SoundOf(scratch / "joined.mp4");
    ExpectFadedAtBothEnds(fromSegments, 6);
    // The same song from the same point with the same fade, window by window.
    for (double t = 0; t + 0.25 <= 6; t += 0.25)
        EXPECT_NEAR(fromSegments.Peak(t, t + 0.25), single.Peak(t, t + 0.25), 0.02) << t;
}

}  // namespace
