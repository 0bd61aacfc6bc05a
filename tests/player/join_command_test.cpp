// `pulsereel join` run as a user would, on segment files written with the recorder's writer
// and the segment info a segment render attaches.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "player/segment_info.h"
#include "tests/engine/media/gradient_video.h"
#include "tests/engine/media/mp4_probe.h"
#include "tests/support/player_run.h"

namespace {

namespace fs = std::filesystem;

// Checks how separately made segment files are joined into one video, and which sets of files are
// refused. Each test describes its files as Segment values; Write turns one into a file and
// returns its path, and Join runs the player on such paths and hands back its exit code and
// output. The files and the joined video share one scratch folder per test, which is removed
// afterwards.
constexpr int kWidth = 320, kHeight = 240;

// Only the text varies, so two segments count as parts of the same record when their texts match.
// The length of 7 seconds agrees with the 210 frames used below, at 30 frames a second.
ExportRecord Record(const std::string& text) {
    ExportRecord record;
    record.photos = {"a.jpg", "b.jpg", "c.jpg"};
    record.song = PULSEREEL_SOURCE_DIR "/content/sample/songs/speeditup.ogg";
    record.length = 7;
    record.text = text;
    return record;
}

// The tests fill this by position, so the order of the fields matters: {3, 180, 210, "Hello", 20}
// is segment 3 with 20 of its 30 frames written. A new field belongs at the end.
struct Segment {
    int k = 1;
    // The end is exclusive: 0 and 90 mean frames 0 to 89, and the next segment starts at 90.
    std::int64_t first = 0, end = 0;
    std::string text = "Hello";  // the record's text: another one is another record
    std::int64_t written = -1;   // frames actually in the file; -1: all of them
    int width = kWidth, height = kHeight;
    enum class Damage { None, CutShort, Absent } damage = Damage::None;
};

class JoinCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name keep tests that run at the same time out of each other's
        // files.
        folder = fs::temp_directory_path() /
                 ("join_command_test_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Segment `s.k` of 3 of a 210-frame video, as a segment render writes it.
    std::string Write(const Segment& s) {
        // The counter grows with each call, so two segments with the same k, or from successive
        // cases, never share a file.
        const std::string path = (folder / ("seg" + std::to_string(++files) + ".mp4")).string();
        stage::RecorderSettings settings = stage::testing::GradientSettings(s.width, s.height);
        // The info states the full range even when fewer frames are written, which is what makes a
        // file incomplete. It has to be attached before the writer receives the settings.
        pulsereel::SegmentInfo info =
            pulsereel::SegmentInfo::Of(Record(s.text), s.k, 3, s.first, s.end, 210);
        info.AttachTo(settings);
        stage::testing::WriteGradientVideo(path, settings, s.first,
                                           s.written < 0 ? s.end : s.first + s.written);
        // Its index at the front still lists every frame; its last third is gone.
        if (s.damage == Segment::Damage::CutShort)
            fs::resize_file(path, fs::file_size(path) * 2 / 3);
        // The path is still returned, so the join is given a name with no file behind it.
        if (s.damage == Segment::Damage::Absent) fs::remove(path);
        return path;
    }

    pulsereeltest::PlayerRun Join(std::vector<std::string> arguments) {
        // The list is a copy, so the caller's own keeps its first file at index 0.
        arguments.insert(arguments.begin(), "join");
        return pulsereeltest::RunPlayer(PULSEREEL_PLAYER, arguments, folder);
    }

    fs::path folder;
    int files = 0;
};

TEST_F(JoinCommandTest, SegmentsInAnyOrderMakeOneVideoWithTheSongOverItsLength) {
    const std::string a = Write({1, 0, 90}), b = Write({2, 90, 180}), c = Write({3, 180, 210});
    const fs::path out = folder / "video.mp4";
    // The files are given as 3, 1, 2, so a join that followed the command line would fail the key
    // frame check below.
    const auto run = Join({c, a, b, "-o", out.string(), "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto summary = nlohmann::json::parse(run.out);
    EXPECT_EQ(summary["path"], fs::absolute(out).string());
    EXPECT_EQ(summary["frames"], 210);
    EXPECT_DOUBLE_EQ(summary["length"].get<double>(), 7.0);
    EXPECT_EQ(summary["size"], fs::file_size(out));

    const auto probe = stage::testing::ProbeMp4(out.string());
    ASSERT_TRUE(probe.error.empty()) << probe.error;
    EXPECT_TRUE(probe.IndexBeforeData());
    EXPECT_EQ(probe.video.packets, 210);
    // These are the first frames of the three segments, each of which starts with a key frame.
    EXPECT_EQ(probe.video.keyFrameIndices, (std::vector<std::int64_t>{0, 90, 180}));
    EXPECT_EQ(probe.audio.codec, "aac");
    EXPECT_EQ(probe.audio.sampleRate, 48000);
    // An AAC frame of 1024 samples lasts about 0.021 s at 48000 Hz, so the tolerance allows one
    // frame of difference but not two.
    EXPECT_NEAR(probe.audio.duration, 7.0, 0.03);
    EXPECT_GT(probe.audioRms, 0.01);  // the song, not silence
}

TEST_F(JoinCommandTest, RefusesSegmentsThatDoNotMakeOneWholeVideo) {
    struct Case {
        const char* name;
        std::vector<Segment> segments;
        std::string fault;  // in the message; "#N" stands for the N-th file's path
    };
    // The number after "#" is a place on the command line, not a segment number: with segment 2
    // missing, the second file is segment 3.
    const Case cases[] = {
        {"another record",
         {{1, 0, 90}, {2, 90, 180, "Bye"}, {3, 180, 210}},
         "#2 and #1 are segments of different records"},
        {"a missing segment", {{1, 0, 90}, {3, 180, 210}}, "segment 2 of 3 is missing"},
        {"a repeated segment",
         {{1, 0, 90}, {2, 90, 180}, {2, 90, 180}, {3, 180, 210}},
         "segment 2 is given twice: #2 and #3"},
        {"an incomplete file",
         {{1, 0, 90}, {2, 90, 180}, {3, 180, 210, "Hello", 20}},
         "#3 is incomplete: it holds 20 of its 30 frames"},
        {"another size",
         {{1, 0, 90}, {2, 90, 180, "Hello", -1, 160, 120}, {3, 180, 210}},
         "#2 and #1 were rendered with different settings"},
        {"a file cut short",
         {{1, 0, 90},
          {2, 90, 180, "Hello", -1, kWidth, kHeight, Segment::Damage::CutShort},
          {3, 180, 210}},
         "#2 is incomplete: it holds "},
        {"a file that is not there",
         {{1, 0, 90},
          {2, 90, 180, "Hello", -1, kWidth, kHeight, Segment::Damage::Absent},
          {3, 180, 210}},
         "#2 does not exist\npulsereel join: segment 2 of 3 is missing"},
        {"a gap",
         {{1, 0, 90}, {2, 100, 180}, {3, 180, 210}},
         "#2 (segment 2) starts at frame 100, not 90"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments;
        for (const Segment& s : c.segments) arguments.push_back(Write(s));
        const fs::path out = folder / "video.mp4";
        arguments.insert(arguments.end(), {"-o", out.string()});
        const auto run = Join(arguments);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        std::string fault = c.fault;
        // Counting down replaces a longer mark such as "#10" before "#1" could match its
        // beginning. The inner search restarts from the front after each replacement, so it ends
        // only if the path put in does not contain the mark itself.
        for (std::size_t i = c.segments.size(); i >= 1; --i) {
            const std::string mark = "#" + std::to_string(i);
            for (auto at = fault.find(mark); at != std::string::npos; at = fault.find(mark))
                fault.replace(at, mark.size(), arguments[i - 1]);
        }
        EXPECT_NE(run.err.find(fault), std::string::npos) << run.err;
        // The cases share this output path, so a video left by one would fail the later ones too.
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST_F(JoinCommandTest, AFileWithoutSegmentInfoIsNamed) {
    const std::string plain = (folder / "plain.mp4").string();
    // The settings never pass through AttachTo, so this is a complete 30-frame video that lacks
    // only the segment info.
    stage::testing::WriteGradientVideo(plain, stage::testing::GradientSettings(kWidth, kHeight), 0,
                                       30);
    const auto run = Join({plain, "-o", (folder / "video.mp4").string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(plain + " is not a segment file"), std::string::npos) << run.err;
    // A segment as the output would be overwritten: refused as a usage error.
    const std::string a = Write({1, 0, 90});
    EXPECT_EQ(Join({a, "-o", a}).exitCode, 2);
}

}  // namespace
