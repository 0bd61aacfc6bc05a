// `pulsereel beats` on a song whose kicks are known: the frames and beats it prints, as a
// table and as JSON, and a clear failure for a file that is no song.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/player_run.h"

namespace {

namespace fs = std::filesystem;

// 48 kHz stereo 16-bit PCM: a 55 Hz kick decaying over 80 ms at each of `kicks` (seconds).
void WriteKickWav(const fs::path& path, double seconds, const std::vector<double>& kicks) {
    constexpr int rate = 48000;
    const auto frames = static_cast<std::uint32_t>(seconds * rate);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * 2, 0);
    for (double at : kicks)
        for (std::uint32_t i = static_cast<std::uint32_t>(at * rate); i < frames; ++i) {
            const double t = i / static_cast<double>(rate) - at;
            if (t > 0.5) break;
            const double v = 0.7 * std::exp(-t / 0.08) * std::sin(2 * std::numbers::pi * 55 * t);
            samples[2 * i] = samples[2 * i + 1] = static_cast<std::int16_t>(v * 32767);
        }
    std::ofstream out(path, std::ios::binary);
    auto put32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const std::uint32_t bytes = frames * 4;
    out << "RIFF";
    put32(36 + bytes);
    out << "WAVEfmt ";
    put32(16), put16(1), put16(2), put32(rate), put32(rate * 4), put16(4), put16(16);
    out << "data";
    put32(bytes);
    out.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

class BeatsCommandTest : public ::testing::Test {
  protected:
    BeatsCommandTest() { fs::create_directories(folder); }
    ~BeatsCommandTest() override { fs::remove_all(folder); }
    pulsereeltest::PlayerRun Run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "beats");
        return pulsereeltest::RunPlayer(PULSEREEL_PLAYER, std::move(arguments), folder);
    }
    fs::path folder = fs::temp_directory_path() / ("beats-command-" + std::to_string(::getpid()));
};

TEST_F(BeatsCommandTest, EveryKickFiresABeatAndTheJsonSaysSoInTheDocumentedShape) {
    const std::vector<double> kicks{0.5, 1.25, 2.0, 2.75, 3.5};
    const fs::path song = folder / "kicks.wav";
    WriteKickWav(song, 4.0, kicks);

    auto run = Run({song.string(), "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.rfind(R"({"fps":30,"multiplier":30.0,"bias":10.0,"frames":[)", 0), 0u)
        << "keys in the documented order: " << run.out.substr(0, 80);
    auto json = nlohmann::json::parse(run.out);
    EXPECT_NEAR(static_cast<double>(json["frames"].size()), 4.0 * 30, 1);
    const auto beats = json["beats"].get<std::vector<double>>();
    for (double kick : kicks) {
        bool near = false;
        for (double beat : beats) near = near || std::abs(beat - kick) <= 2.0 / 30 + 1e-9;
        EXPECT_TRUE(near) << "no beat within two frames of the kick at " << kick << " s";
    }
    int flagged = 0;
    for (const auto& frame : json["frames"]) flagged += frame["beat"].get<bool>();
    EXPECT_EQ(flagged, static_cast<int>(beats.size()))
        << "the frames flag exactly the listed beats";

    auto table = Run({song.string(), "--fps", "60", "--multiplier", "1000"});
    ASSERT_EQ(table.exitCode, 0) << table.err;
    EXPECT_NE(table.out.find("0 beats"), std::string::npos)
        << "a threshold above any kick fires nothing: " << table.out;
    EXPECT_NE(table.out.find("60 fps"), std::string::npos) << table.out;
}

TEST_F(BeatsCommandTest, AFileThatIsNoSongFailsWithItsReason) {
    const fs::path text = folder / "notes.mp3";
    std::ofstream(text) << "not a song";
    const std::pair<fs::path, const char*> cases[] = {{text, "beats: "},
                                                      {folder / "missing.mp3", "does not exist"}};
    for (const auto& [song, reason] : cases) {
        auto run = Run({song.string()});
        EXPECT_NE(run.exitCode, 0) << song;
        EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
}

}  // namespace
