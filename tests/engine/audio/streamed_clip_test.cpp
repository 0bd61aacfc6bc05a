// Streamed clips: the samples a song gives as it plays are the samples of its whole decode,
// from the start, after a restart and after a seek, and a looping source replays them.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/audio/audio_clip_reader.h"
#include "engine/audio/audio_decoder.h"
#include "tests/engine/audio/audio_fixture.h"
#include "tests/engine/audio/tone_file_writer.h"

namespace {

using audiotest::TempDir;
using audiotest::ToneSpec;
using stage::AudioClip;
using stage::AudioClipReader;
using stage::AudioDecoder;

// Reads `frames` frames from `offset` in blocks of an awkward size, as a mixer would.
std::vector<float> ReadAll(AudioClipReader& reader, const AudioClip& clip, std::int64_t offset,
                           std::int64_t frames) {
    std::vector<float> out;
    std::vector<float> block(2 * 1000 + 2 * 37);
    while (frames > 0) {
        const std::int64_t want = std::min<std::int64_t>(frames, block.size() / 2);
        const std::int64_t got =
            reader.Read(clip, std::span<float>(block.data(), want * 2), offset);
        if (got == 0) break;
        out.insert(out.end(), block.begin(), block.begin() + got * 2);
        offset += got;
        frames -= got;
    }
    return out;
}

class StreamedClip : public testing::TestWithParam<ToneSpec> {};

TEST_P(StreamedClip, GivesTheSamplesOfTheWholeDecode) {
    TempDir dir;
    const auto path = dir / ("tone." + GetParam().extension);
    audiotest::WriteTone(path, GetParam());
    const auto whole = AudioDecoder::DecodeFile(path.string());
    const auto streamed = AudioDecoder::OpenFile(path.string());
    ASSERT_TRUE(streamed->isStreamed());
    EXPECT_TRUE(streamed->data().empty()) << "a streamed clip holds no samples";
    EXPECT_EQ(streamed->sourceFrequency(), GetParam().sampleRate);
    EXPECT_EQ(streamed->sourceChannels(), GetParam().channels);
    // Measured from the packets: the decoded length within a packet's worth.
    EXPECT_NEAR(streamed->length(), whole->length(), 0.03);

    const std::int64_t frames = std::min(whole->samples(), streamed->samples());
    const auto data = whole->data();
    const std::vector<float> expected(data.begin(), data.begin() + frames * 2);
    AudioClipReader reader;
    EXPECT_EQ(ReadAll(reader, *streamed, 0, frames), expected) << "the first pass";

    // A restart (the show's every start) and a seek forward give the same samples again.
    const std::int64_t half = frames / 2;
    EXPECT_EQ(ReadAll(reader, *streamed, 0, half),
              std::vector<float>(expected.begin(), expected.begin() + half * 2));
    EXPECT_EQ(ReadAll(reader, *streamed, half + 333, frames - half - 333),
              std::vector<float>(expected.begin() + (half + 333) * 2, expected.end()));
}

INSTANTIATE_TEST_SUITE_P(Files, StreamedClip,
                         testing::Values(ToneSpec{"wav", 22050, 1, 0.75, 300, 0.4},
                                         ToneSpec{"mp3", 44100, 2, 1.0, 440, 0.5},
                                         ToneSpec{"flac", 48000, 2, 0.6, 1000, 0.3},
                                         ToneSpec{"ogg", 44100, 2, 0.8, 500, 0.5},
                                         ToneSpec{"m4a", 48000, 2, 0.8, 500, 0.5}),
                         [](const testing::TestParamInfo<ToneSpec>& info) {
                             return info.param.extension;
                         });

// Ogg Vorbis states its packets' durations short (72 s of the 74.5 s of the shipped song) and
// its timestamps right: the measured length is the decoded one all the same.
TEST(StreamedClipLength, IsTheDecodedLengthWhereTheContainerUnderstatesItsPackets) {
    const std::string song =
        std::string(PULSEREEL_SOURCE_DIR) + "/content/sample/songs/speeditup.ogg";
    const auto whole = AudioDecoder::DecodeFile(song);
    const auto streamed = AudioDecoder::OpenFile(song);
    EXPECT_NEAR(streamed->length(), whole->length(), 0.03);
}

class StreamedSource : public audiotest::AudioTest {};

// A looping source wraps at the stream's end and starts it again from its first sample.
TEST_F(StreamedSource, LoopsBackToTheFirstSamples) {
    TempDir dir;
    const auto path = dir / "tone.wav";
    audiotest::WriteTone(path, {"wav", 48000, 2, 0.1, 440, 0.5});  // 4,800 frames: 3 frames' worth
    const auto whole = AudioDecoder::DecodeFile(path.string());
    const auto streamed = AudioDecoder::OpenFile(path.string());
    ASSERT_EQ(streamed->samples(), whole->samples());

    auto& source = Source(streamed);
    source.loop = true;
    audiotest::TapRecorder tap;
    source.AddTap(tap.Callback());
    source.Play();
    Frames(7);  // 11,200 frames: two passes and a third begun
    const std::size_t pass = whole->data().size();
    ASSERT_GE(tap.samples.size(), pass * 2 + 2);
    const auto data = whole->data();
    for (std::size_t start : {std::size_t{0}, pass, pass * 2}) {
        const std::size_t count = std::min(pass, tap.samples.size() - start);
        EXPECT_TRUE(std::equal(data.begin(), data.begin() + count, tap.samples.begin() + start))
            << "pass starting at sample " << start;
    }
    EXPECT_TRUE(source.isPlaying());
}

}  // namespace
