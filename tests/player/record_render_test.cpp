// `pulsereel render` straight from an export record: the same choices give the same frames
// as the editor's export, a saved record renders them again in another process, and a record
// that cannot be rendered says which field is wrong.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/player_run.h"

namespace {

namespace fs = std::filesystem;

using pulsereeltest::PlayerRun;

const std::string kContent = std::string(PULSEREEL_SOURCE_DIR) + "/content";
const std::string kPhotos = kContent + "/sample/photos/";
const std::string kSong = kContent + "/sample/songs/speeditup.ogg";

class RecordRenderTest : public ::testing::Test {
  protected:
    RecordRenderTest()
        : scratch(fs::temp_directory_path() /
                  ("record-test-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        fs::remove_all(scratch);
        fs::create_directories(scratch / "home");
        ::setenv("HOME", (scratch / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (scratch / "home" / "data").c_str(), 1);
    }
    ~RecordRenderTest() override {
        ::unsetenv("PULSEREEL_FRAME_DUMP");
        fs::remove_all(scratch);
    }

    // Renders with `arguments`, the frames given to the encoder dumped to `dump`.
    PlayerRun Render(std::vector<std::string> arguments, const fs::path& dump) {
        arguments.insert(arguments.begin(), {"render", "--content", kContent, "--json"});
        ::setenv("PULSEREEL_FRAME_DUMP", dump.c_str(), 1);
        PlayerRun run = pulsereeltest::RunPlayer(PULSEREEL_PLAYER, arguments, scratch);
        ::unsetenv("PULSEREEL_FRAME_DUMP");
        return run;
    }

    fs::path scratch;
};

// A short show with a particle effect, a title and a random plan: the editor's export, the
// record those choices make, and that record read back in a new process give one video.
TEST_F(RecordRenderTest, TheEditorsExportAndTheRecordGiveTheSameFrames) {
    const std::vector<std::string> choices = {
        "--photos",     kPhotos + "aqua.jpg," + kPhotos + "dune.jpg," + kPhotos + "garden.jpg",
        "--song",       kSong,
        "--length",     "6",
        "--resolution", "SD",
        "--particle",   "golden_bokeh",
        "--text",       "Same frames",
        "--transition", "blinds"};
    std::vector<std::string> viaEditor = choices;
    viaEditor.insert(viaEditor.end(), {"-o", (scratch / "editor.mp4").string()});
    PlayerRun editor = Render(viaEditor, scratch / "editor.yuv");
    ASSERT_EQ(editor.exitCode, 0) << editor.err;

    std::vector<std::string> saved = choices;
    saved.insert(saved.end(), {"--save-record", (scratch / "show.json").string(), "-o",
                               (scratch / "record.mp4").string()});
    PlayerRun record = Render(saved, scratch / "record.yuv");
    ASSERT_EQ(record.exitCode, 0) << record.err;
    const nlohmann::json calls = nlohmann::json::parse(record.out)["hostCalls"];
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "POPVideoStart"), calls.end())
        << "no splash: " << calls;
    EXPECT_NE(std::find(calls.begin(), calls.end(), "videoComplete"), calls.end()) << calls;

    const std::string editorFrames = pulsereeltest::ReadWholeFile(scratch / "editor.yuv");
    ASSERT_EQ(editorFrames.size(), 180u * 360 * 640 * 3 / 2) << "180 SD frames";
    EXPECT_TRUE(editorFrames == pulsereeltest::ReadWholeFile(scratch / "record.yuv"))
        << "the record's frames differ from the editor's";

    const nlohmann::json json = nlohmann::json::parse(std::ifstream(scratch / "show.json"));
    EXPECT_EQ(json["particle"]["id"], 3) << json;
    EXPECT_EQ(json["text"], "Same frames");
    PlayerRun again = Render(
        {"--record", (scratch / "show.json").string(), "-o", (scratch / "again.mp4").string()},
        scratch / "again.yuv");
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_TRUE(editorFrames == pulsereeltest::ReadWholeFile(scratch / "again.yuv"))
        << "the saved record renders other frames";
}

TEST_F(RecordRenderTest, ARecordThatCannotBeRenderedNamesItsField) {
    const std::string photo = kPhotos + "aqua.jpg";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"photos": [")" + photo + R"("], "song": ")" + kSong + R"(", "resolution": "4K"})",
         "resolution: one of SD, HD, FULLHD"},
        {R"({"photos": [")" + photo + R"("], "song": ")" + kSong +
             R"(", "transition": {"id": 99}})",
         "transition.id: no built-in transition has the id 99"},
        {R"({"photos": [")" + photo + R"("], "song": ")" + kSong +
             R"(", "particle": {"name": "fog"}})",
         "particle.name: no built-in particle is named 'fog'"},
        {R"({"photos": ["/no/such.jpg"], "song": ")" + kSong + R"("})",
         "none of the 1 photos could be loaded"},
    };
    for (const auto& [text, reason] : cases) {
        SCOPED_TRACE(text);
        const fs::path file = scratch / "bad.json";
        std::ofstream(file) << text;
        PlayerRun run = Render({"--record", file.string(), "-o", (scratch / "bad.mp4").string()},
                               scratch / "bad.yuv");
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(scratch / "bad.mp4"));
    }
}

}  // namespace
