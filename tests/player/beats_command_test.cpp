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
    // Two interleaved samples per frame, zeroed so that everything between kicks is true silence:
    // 4 s gives 192000 frames and 384000 samples.
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * 2, 0);
    for (double at : kicks)
        for (std::uint32_t i = static_cast<std::uint32_t>(at * rate); i < frames; ++i) {
            const double t = i / static_cast<double>(rate) - at;
            // By half a second the decay is down to exp(-6.25), about 0.2 % of its start, so the
            // cut leaves no audible click for the detector to take as a kick.
            if (t > 0.5) break;
            const double v = 0.7 * std::exp(-t / 0.08) * std::sin(2 * std::numbers::pi * 55 * t);
            // The kick is assigned, not added, so kicks closer together than 0.5 s would overwrite
            // each other's tails; the ones used here are 0.75 s apart. The 0.7 peak keeps the
            // value inside 16 bits.
            samples[2 * i] = samples[2 * i + 1] = static_cast<std::int16_t>(v * 32767);
        }
    std::ofstream out(path, std::ios::binary);
    // Both helpers write the number's bytes as they lie in memory, which matches WAV's
    // little-endian fields only on a little-endian machine.
    auto put32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const std::uint32_t bytes = frames * 4;
    out << "RIFF";
    // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36, plus the samples.
    put32(36 + bytes);
    out << "WAVEfmt ";
    // In order: format chunk size, PCM, two channels, sample rate, bytes per second, bytes per
    // frame (2 channels × 2 bytes) and bits per sample.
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
    // The process id keeps test processes running at the same time out of each other's folder,
    // which the destructor removes whole.
    fs::path folder = fs::temp_directory_path() / ("beats-command-" + std::to_string(::getpid()));
};

TEST_F(BeatsCommandTest, EveryKickFiresABeatAndTheJsonSaysSoInTheDocumentedShape) {
    const std::vector<double> kicks{0.5, 1.25, 2.0, 2.75, 3.5};
    const fs::path song = folder / "kicks.wav";
    WriteKickWav(song, 4.0, kicks);

    auto run = Run({song.string(), "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The raw text is compared because a parsed object no longer tells the order of its keys;
    // rfind from position 0 makes this a starts-with check.
    EXPECT_EQ(run.out.rfind(R"({"fps":30,"multiplier":35.0,"bias":10.0,"frames":[)", 0), 0u)
        << "keys in the documented order: " << run.out.substr(0, 80);
    auto json = nlohmann::json::parse(run.out);
    EXPECT_NEAR(static_cast<double>(json["frames"].size()), 4.0 * 30, 1);
    const auto beats = json["beats"].get<std::vector<double>>();
    for (double kick : kicks) {
        bool near = false;
        // Two frames at 30 fps are about 0.067 s, and the 1e-9 keeps a beat exactly on that limit
        // from failing through rounding. This loop finds missed kicks only; a stray beat would
        // pass it.
        for (double beat : beats) near = near || std::abs(beat - kick) <= 2.0 / 30 + 1e-9;
        EXPECT_TRUE(near) << "no beat within two frames of the kick at " << kick << " s";
    }
    int flagged = 0;
    for (const auto& frame : json["frames"]) flagged += frame["beat"].get<bool>();
    EXPECT_EQ(flagged, static_cast<int>(beats.size()))
        << "the frames flag exactly the listed beats";

    // The value never exceeds the multiplier (a rise is at most the song's whole level).
    auto table = Run({song.string(), "--fps", "60", "--bias", "35"});
    ASSERT_EQ(table.exitCode, 0) << table.err;
    EXPECT_NE(table.out.find(", 0 beats"), std::string::npos)
        << "a threshold above any kick fires nothing: " << table.out;
    EXPECT_NE(table.out.find("60 fps"), std::string::npos) << table.out;
}

TEST_F(BeatsCommandTest, WithAKicksFileItCountsTheKicksCaughtAndTheStrayBeats) {
    const fs::path song = folder / "kicks.wav";
    WriteKickWav(song, 4.0, {0.5, 1.25, 2.0, 2.75, 3.5});
    // The file claims a sixth kick at 3.0 s, where the song has none, and a comment line.
    const fs::path kicks = folder / "song.kicks";
    // The temporary stream closes at the end of the statement, so the whole file is on disk before
    // the player reads it.
    std::ofstream(kicks) << "# kick times\n0.5\n1.25\n2.0\n2.75\n3.0\n3.5\n";

    auto table = Run({song.string(), "--kicks", kicks.string()});
    ASSERT_EQ(table.exitCode, 0) << table.err;
    // The nearest real kick to the false one at 3.0 s is 0.25 s away, far beyond two frames, so it
    // counts as missed: 5 / 6 = 83.3 %.
    EXPECT_NE(table.out.find("kicks: 5 of 6 caught within two frames (83.3 %), 0.00 stray"),
              std::string::npos)
        << table.out;

    auto json = Run({song.string(), "--kicks", kicks.string(), "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    auto figures = nlohmann::json::parse(json.out)["kicks"];
    EXPECT_EQ(figures["kicks"], 6);
    EXPECT_EQ(figures["caught"], 5);
    EXPECT_EQ(figures["straysPerSecond"], 0.0);

    // Without the kick at 3.0 s every beat is near a kick; with the kicks of another song,
    // every beat strays.
    std::ofstream(kicks) << "0.1\n";
    // The only listed kick is now at 0.1 s and the song's first is at 0.5 s, so the stray rate is
    // all beats over the 4 s length; five beats would give 1.25.
    auto elsewhere = Run({song.string(), "--kicks", kicks.string(), "--json"});
    ASSERT_EQ(elsewhere.exitCode, 0) << elsewhere.err;
    auto parsed = nlohmann::json::parse(elsewhere.out);
    EXPECT_NEAR(parsed["kicks"]["straysPerSecond"].get<double>(),
                static_cast<double>(parsed["beats"].size()) / 4.0, 1e-9);
}

TEST_F(BeatsCommandTest, AKicksFileThatIsNotTimesFailsNamingTheLine) {
    const fs::path song = folder / "kicks.wav";
    WriteKickWav(song, 1.0, {0.5});
    const fs::path kicks = folder / "bad.kicks";
    // In turn: a word on the second line, two numbers on one line, a negative time, and a file
    // with only a comment, which has no line to blame and so is named alone.
    const std::pair<const char*, const char*> cases[] = {
        {"0.5\nkick\n", "bad.kicks:2: not a time in seconds: kick"},
        {"0.5 0.7\n", "bad.kicks:1: not a time"},
        {"-1\n", "bad.kicks:1: not a time"},
        {"# nothing\n", "bad.kicks: no kick times"}};
    for (const auto& [text, reason] : cases) {
        std::ofstream(kicks) << text;
        auto run = Run({song.string(), "--kicks", kicks.string()});
        EXPECT_NE(run.exitCode, 0) << text;
        EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
        // Nothing may reach standard output on failure, so whoever pipes the result never gets
        // half a table.
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
}

TEST_F(BeatsCommandTest, AFileThatIsNoSongFailsWithItsReason) {
    const fs::path text = folder / "notes.mp3";
    std::ofstream(text) << "not a song";
    // The first file has a song's extension but not its contents, so it must fail in decoding; the
    // second fails because the path is not there.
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

namespace {

// The song analysis as the command prints it: the tracked beats with their strength, from the
// analysis cache the second time, and the cut plan a video makes on them.
TEST_F(BeatsCommandTest, TrackedBeatsComeFromTheCacheTheSecondTimeAndCutsFollowThem) {
    ::setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
    std::vector<double> kicks;
    for (double t = 0.5; t < 19.5; t += 0.5) kicks.push_back(t);  // 120 BPM
    const fs::path song = folder / "kicks.wav";
    WriteKickWav(song, 20.0, kicks);

    bool cached = false;
    for (bool second : {false, true}) {
        SCOPED_TRACE(second);
        const pulsereeltest::PlayerRun run = Run({song.string(), "--tracked", "--json"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const nlohmann::json json = nlohmann::json::parse(run.out);
        EXPECT_NEAR(json["tempo"].get<double>(), 120, 3);
        EXPECT_NEAR(json["seconds"].get<double>(), 20, 1e-3);
        // The tracker locks on within a few seconds; from then on every kick is a strong
        // beat on it (a beat it places after the last kick reads weak).
        int strong = 0;
        for (const nlohmann::json& beat : json["beats"]) {
            const double t = beat["t"];
            if (beat["strength"].get<double>() < 0.3) {
                EXPECT_GT(t, kicks.back()) << "a weak beat amid the kicks";
                continue;
            }
            ++strong;
            EXPECT_NEAR(std::remainder(t - 0.5, 0.5), 0, 0.005) << t;
        }
        EXPECT_GE(strong, 30);
        cached = json["cached"];
        EXPECT_EQ(cached, second);
    }

    const pulsereeltest::PlayerRun plan =
        Run({song.string(), "--cuts", "4", "--length", "9", "--song-start", "0.2", "--json"});
    ASSERT_EQ(plan.exitCode, 0) << plan.err;
    const nlohmann::json json = nlohmann::json::parse(plan.out);
    EXPECT_EQ(json["even"], (nlohmann::json{2.25, 4.5, 6.75}));
    ASSERT_EQ(json["cuts"].size(), 3u);
    // From 0.2 s in the kicks come at 0.3 + 0.5 k; each change moves onto one, the last to the
    // nearest (the first, before the tracker has locked on, to the first it found).
    for (const nlohmann::json& cut : json["cuts"])
        EXPECT_NEAR(std::remainder(cut.get<double>() - 0.3, 0.5), 0, 0.005) << cut;
    EXPECT_NEAR(json["cuts"][2].get<double>(), 6.8, 0.005);

    const pulsereeltest::PlayerRun mixed = Run({song.string(), "--tracked", "--bias", "3"});
    EXPECT_NE(mixed.exitCode, 0) << "the detector's settings are not the tracker's";
    ::unsetenv("XDG_CACHE_HOME");
}

}  // namespace
