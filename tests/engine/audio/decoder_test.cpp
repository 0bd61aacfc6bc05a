// Decoding files into clips: formats, rates, lengths, levels and the failure paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

#include "engine/audio/audio_decoder.h"
#include "engine/audio/audio_settings.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "tests/engine/audio/tone_file_writer.h"

namespace {

using audiotest::TempDir;
using audiotest::ToneSpec;
using stage::AudioClip;
using stage::AudioDecodeError;
using stage::AudioDecoder;

// Root mean square of one channel over frames from (included) to to (excluded). Samples are
// interleaved, so channel 1 of frame 10 in a stereo clip is at index 21. The range must not be
// empty, since the sum is divided by its length.
double ChannelRms(const AudioClip& clip, int channel, std::int64_t from, std::int64_t to) {
    double sum = 0;
    auto data = clip.data();
    for (std::int64_t f = from; f < to; ++f) {
        const double v = data[static_cast<std::size_t>(f * clip.channels() + channel)];
        sum += v * v;
    }
    return std::sqrt(sum / static_cast<double>(to - from));
}

struct FormatCase {
    ToneSpec tone;
    double lengthTolerance;  // seconds; lossy codecs pad to whole packets
};

void PrintTo(const FormatCase& c, std::ostream* out) {
    *out << c.tone.extension << " " << c.tone.sampleRate << " Hz " << c.tone.channels << " ch";
}

class DecodedFormat : public testing::TestWithParam<FormatCase> {};

// Whatever the file's rate and channel count, the clip is at the output format with the
// file's length, and the tone keeps its level on both channels (mono is copied, not -3 dB).
TEST_P(DecodedFormat, LengthRateAndLevelAreRight) {
    const FormatCase& c = GetParam();
    TempDir dir;
    const auto path = dir / ("tone." + c.tone.extension);
    audiotest::WriteTone(path, c.tone);

    auto clip = AudioDecoder::DecodeFile(path.string());
    EXPECT_EQ(clip->frequency(), stage::AudioSettings::kOutputSampleRate);
    EXPECT_EQ(clip->channels(), stage::AudioSettings::kOutputChannels);
    EXPECT_EQ(clip->sourceFrequency(), c.tone.sampleRate);
    EXPECT_EQ(clip->sourceChannels(), c.tone.channels);
    EXPECT_NEAR(clip->length(), c.tone.seconds, c.lengthTolerance);
    // The same tolerance in frames: 0.03 s allows 1440 frames either way, 0.001 s only 48.
    EXPECT_NEAR(static_cast<double>(clip->samples()), c.tone.seconds * 48000,
                c.lengthTolerance * 48000);
    EXPECT_EQ(clip->data().size(), static_cast<std::size_t>(clip->samples()) * 2);
    EXPECT_EQ(clip->name(), "tone." + c.tone.extension);

    // Away from the edges (encoder ramps), RMS of a sine is amplitude / √2 on each side.
    const std::int64_t from = clip->samples() / 4;
    // The middle half: a 1.5 s clip has about 72000 frames, of which 18000 to 54000 are measured.
    const std::int64_t to = clip->samples() * 3 / 4;
    // For amplitude 0.5 this is 0.354. A mono file mixed in at -3 dB would give 0.25, far outside
    // the 0.02 allowed below.
    const double expected = c.tone.amplitude / std::sqrt(2.0);
    EXPECT_NEAR(ChannelRms(*clip, 0, from, to), expected, 0.02);
    EXPECT_NEAR(ChannelRms(*clip, 1, from, to), expected, 0.02);
}

// The rows cover mono and stereo, rates that need resampling up to 48000 and rates that do not.
// WAV and FLAC are lossless and get the tight length tolerance; the lossy formats get 0.03 s or
// more.
INSTANTIATE_TEST_SUITE_P(Files, DecodedFormat,
                         testing::Values(FormatCase{{"mp3", 44100, 1, 1.5, 440, 0.5}, 0.03},
                                         FormatCase{{"mp3", 44100, 2, 1.5, 440, 0.5}, 0.03},
                                         FormatCase{{"mp3", 48000, 1, 1.5, 440, 0.5}, 0.03},
                                         FormatCase{{"mp3", 48000, 2, 1.5, 440, 0.5}, 0.03},
                                         FormatCase{{"wav", 22050, 1, 0.75, 300, 0.4}, 0.001},
                                         FormatCase{{"flac", 44100, 2, 1.0, 1000, 0.3}, 0.001},
                                         FormatCase{{"ogg", 44100, 2, 1.0, 500, 0.5}, 0.03},
                                         FormatCase{{"m4a", 48000, 2, 1.0, 500, 0.5}, 0.05}),
                         [](const testing::TestParamInfo<FormatCase>& info) {
                             // Yields names such as mp3_44100_1ch. GoogleTest requires them to be
                             // unique and made of letters, digits and underscores, so a new row
                             // must differ in format, rate or channel count.
                             const ToneSpec& t = info.param.tone;
                             return t.extension + "_" + std::to_string(t.sampleRate) + "_" +
                                    std::to_string(t.channels) + "ch";
                         });

TEST(AudioDecoder, MemoryDecodeMatchesFileDecode) {
    TempDir dir;
    const auto path = dir / "tone.mp3";
    audiotest::WriteTone(path, {"mp3", 44100, 2, 0.5, 440, 0.5});
    auto fromFile = AudioDecoder::DecodeFile(path.string());
    auto fromMemory = AudioDecoder::DecodeMemory(audiotest::ReadBytes(path), "download.mp3");
    // Must stop the test on a mismatch: the std::equal below takes no end for its second range and
    // would read past a shorter clip.
    ASSERT_EQ(fromFile->samples(), fromMemory->samples());
    EXPECT_TRUE(
        std::equal(fromFile->data().begin(), fromFile->data().end(), fromMemory->data().begin()));
    // Memory has no path to take a name from, so the clip carries the name given by the caller.
    EXPECT_EQ(fromMemory->name(), "download.mp3");
}

// Bad input: each case is an error that names the file and says what is wrong.
struct BadFileCase {
    // Used both as the file name on disk and as text that the error message must contain.
    std::string name;
    std::function<void(const std::filesystem::path&)> make;  // writes the bad file (or not)
    // A fragment of the expected message, not the whole of it, so the wording around it can
    // change.
    std::string reason;
};

void PrintTo(const BadFileCase& c, std::ostream* out) {
    *out << c.name;
}

class BadFile : public testing::TestWithParam<BadFileCase> {};

// Runs each bad input through the file path, checking the message, and then through the memory
// path, checking only the exception type.
TEST_P(BadFile, GivesAClearError) {
    const BadFileCase& c = GetParam();
    TempDir dir;
    const auto path = dir / c.name;
    c.make(path);
    try {
        AudioDecoder::DecodeFile(path.string());
        FAIL() << "decoding " << c.name << " should fail";
    } catch (const AudioDecodeError& e) {
        EXPECT_NE(std::string(e.what()).find(c.name), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
    // The missing file was never written, so there are no bytes to try from memory.
    if (std::filesystem::exists(path)) {
        EXPECT_THROW(AudioDecoder::DecodeMemory(audiotest::ReadBytes(path), c.name),
                     AudioDecodeError);
    }
}

// Gives the encoded bytes of a tone for a case to cut down. The scratch file is removed again,
// leaving only the bad file in the test's folder.
std::vector<std::uint8_t> ToneBytes(const ToneSpec& spec, const std::filesystem::path& scratch) {
    audiotest::WriteTone(scratch, spec);
    auto bytes = audiotest::ReadBytes(scratch);
    std::filesystem::remove(scratch);
    return bytes;
}

// A mono 8-bit PCM WAV file of 800 silent samples whose header declares `rate`.
std::vector<std::uint8_t> PcmWavWithRate(std::uint32_t rate) {
    std::vector<std::uint8_t> bytes;
    auto text = [&](const char* four) { bytes.insert(bytes.end(), four, four + 4); };
    auto number = [&](std::uint32_t value, int size) {
        // WAV numbers are little-endian, so the low byte goes first: 800 in four bytes is 20 03 00
        // 00 in hex.
        for (int i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    const std::uint32_t samples = 800;
    text("RIFF");
    // The RIFF size leaves out its own tag and size field: the file is 44 + 800 bytes long, so 836
    // is written.
    number(36 + samples, 4);
    text("WAVE");
    text("fmt ");
    // Length of the format chunk's body: the six fields that follow add up to 16 bytes.
    number(16, 4);
    number(1, 2);  // PCM
    number(1, 2);  // mono
    number(rate, 4);
    // Equal to the sample rate because a mono 8-bit frame is a single byte.
    number(rate, 4);  // bytes per second
    number(1, 2);     // bytes per frame
    number(8, 2);     // bits per sample
    text("data");
    number(samples, 4);
    // 8-bit WAV samples are unsigned, so silence is the midpoint 0x80 rather than 0.
    bytes.insert(bytes.end(), samples, 0x80);
    return bytes;
}

// The cases go from no file at all, through content that is not audio, to real audio cut short and
// a well-formed header with an absurd rate. Each reason is matched as a substring, so the text has
// to stay in step with the decoder's messages.
INSTANTIATE_TEST_SUITE_P(
    Files, BadFile,
    testing::Values(
        BadFileCase{"missing.mp3", [](const auto&) {}, "not found"},
        BadFileCase{"empty.mp3", [](const auto& p) { audiotest::WriteBytes(p, {}); }, "empty"},
        BadFileCase{"notes.mp3",
                    [](const auto& p) {
                        const std::string text =
                            "This is a shopping list, not a song.\nEggs\nMilk\n";
                        audiotest::WriteBytes(p,
                                              std::vector<std::uint8_t>(text.begin(), text.end()));
                    },
                    "not a readable audio file"},
        BadFileCase{
            "cut_header.mp3",
            [](const auto& p) {
                auto bytes = ToneBytes({"mp3", 44100, 2, 2.0, 440, 0.5}, p.string() + ".full.mp3");
                // Sixty bytes of a two-second MP3 leave next to nothing to decode. The expected
                // reason is just "audio", which does not tie the case to one particular message.
                bytes.resize(60);
                audiotest::WriteBytes(p, bytes);
            },
            "audio"},
        BadFileCase{
            "half.mp3",
            [](const auto& p) {
                auto bytes = ToneBytes({"mp3", 44100, 2, 4.0, 440, 0.5}, p.string() + ".full.mp3");
                // The first half is intact audio, yet a file that stops early has to be an error
                // and not a clip of half the length.
                bytes.resize(bytes.size() / 2);
                audiotest::WriteBytes(p, bytes);
            },
            "truncated"},
        BadFileCase{
            "half.wav",
            [](const auto& p) {
                auto bytes = ToneBytes({"wav", 44100, 2, 4.0, 440, 0.5}, p.string() + ".full.wav");
                bytes.resize(bytes.size() / 2);
                audiotest::WriteBytes(p, bytes);
            },
            "truncated"},
        // A header that declares 637 MHz: resampling that down would take minutes.
        BadFileCase{"fast.wav",
                    [](const auto& p) { audiotest::WriteBytes(p, PcmWavWithRate(637542208)); },
                    "sample rate"}),
    [](const testing::TestParamInfo<BadFileCase>& info) {
        // Dots are not allowed in GoogleTest names, so half.mp3 becomes half_mp3. The extension
        // stays in, which keeps it apart from half_wav.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// Unlike a truncated file, damage with good audio on both sides is tolerated: the decoder returns
// a clip and logs a warning that names the file.
TEST(AudioDecoder, DamagedMiddleDecodesWhatItCanAndLogsIt) {
    TempDir dir;
    const auto path = dir / "damaged.mp3";
    audiotest::WriteTone(path, {"mp3", 44100, 2, 4.0, 440, 0.5});
    auto bytes = audiotest::ReadBytes(path);
    // Scribble over a stretch in the middle, frame headers included.
    for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 3000; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7919);
    audiotest::WriteBytes(path, bytes);

    // Has to exist before the decode, because it is what the warning is looked up in afterwards.
    stage::LogCapture log;
    auto clip = AudioDecoder::DecodeFile(path.string());
    // Of the four seconds less than one may be lost, so decoding has to pick up again after the
    // damage; stopping at the middle would leave about two. The upper bound leaves 0.1 s for codec
    // padding.
    EXPECT_GT(clip->length(), 3.0f);
    EXPECT_LT(clip->length(), 4.1f);
    EXPECT_TRUE(log.Contains(stage::LogLevel::Warning, "damaged")) << log.Text();
    EXPECT_TRUE(log.Contains("damaged.mp3")) << log.Text();
}

TEST(AudioDecoder, ReportsProgressAndStopsWhenCancelled) {
    TempDir dir;
    const auto path = dir / "song.mp3";
    audiotest::WriteTone(path, {"mp3", 44100, 2, 1.0, 440, 0.5});
    stage::AsyncOperation progress;
    AudioDecoder::DecodeFile(path.string(), &progress);
    EXPECT_GT(progress.progress(), 0.9f);

    stage::AsyncOperation cancelled;
    // Cancelled before decoding begins, so the outcome does not depend on how fast the file
    // decodes.
    cancelled.RequestCancel();
    try {
        AudioDecoder::DecodeFile(path.string(), &cancelled);
        FAIL() << "a cancelled decode should stop";
    } catch (const AudioDecodeError& e) {
        // Cancellation arrives as the same exception type as a bad file, so the message is what
        // tells the two apart.
        EXPECT_NE(std::string(e.what()).find("cancelled"), std::string::npos) << e.what();
    }
}

// Loading goes through the worker pool and completes on the main thread, in the inbox phase
// of a later frame; the clip is then owned by whoever took the result.
TEST(AudioClipLoad, CompletesOnTheMainThreadWithTheClipOrTheError) {
    TempDir dir;
    const auto good = dir / "song.mp3";
    audiotest::WriteTone(good, {"mp3", 48000, 2, 1.0, 440, 0.5});
    const auto bad = dir / "song.txt";
    audiotest::WriteBytes(bad, {'h', 'e', 'l', 'l', 'o'});

    stage::Engine engine(std::make_unique<stage::FixedClock>(1.0 / 30.0));
    // Three loads are in flight together: a good file, a bad one and the good file's bytes, so one
    // failure must not disturb the others.
    auto loading = AudioClip::LoadAsync(good.string());
    auto failing = AudioClip::LoadAsync(bad.string());
    auto fromMemory = AudioClip::LoadAsync(audiotest::ReadBytes(good), "memory.mp3");
    // Holds however quick the workers are, because completion is delivered by a later engine step
    // and none has run yet.
    EXPECT_FALSE(loading.isDone());  // never inside the call
    // Up to 6 s of real time: the workers may be slow on a busy machine, and a frame loop
    // that only sleeps for the first load spins through its frames before the others end.
    auto allDone = [&] { return loading.isDone() && failing.isDone() && fromMemory.isDone(); };
    // 1200 frames with a 5 ms sleep each make up the 6 s; the loop ends as soon as all three loads
    // are done.
    for (int frame = 0; frame < 1200 && !allDone(); ++frame) {
        engine.Step(1.0 / 30.0);
        if (!allDone()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(loading.isDone());
    ASSERT_FALSE(loading.failed()) << loading.error();
    std::shared_ptr<AudioClip> clip = loading.result();
    EXPECT_NEAR(clip->length(), 1.0, 0.03);
    // Exactly 1 once finished, in contrast to the direct decode above, which is only checked to
    // pass 0.9.
    EXPECT_EQ(loading.progress(), 1.0f);

    // A failed load still counts as done, so callers have to check failed() before they take the
    // result.
    ASSERT_TRUE(failing.isDone());
    EXPECT_TRUE(failing.failed());
    EXPECT_NE(failing.error().find("song.txt"), std::string::npos) << failing.error();

    ASSERT_TRUE(fromMemory.isDone());
    ASSERT_FALSE(fromMemory.failed()) << fromMemory.error();
    // Both loads decode the same bytes, so the frame counts must match exactly, with no codec
    // tolerance.
    EXPECT_EQ(fromMemory.result()->samples(), clip->samples());
}

}  // namespace
