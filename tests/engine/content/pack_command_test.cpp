// The player's pack command, run as a user runs it: `pulsereel pack DIR -o FILE` and
// `pulsereel pack --list FILE`, with their exit codes and what they print.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/engine/content/content_fixture.h"
#include "tests/support/player_run.h"

namespace stage::testing {
namespace {

using pulsereeltest::PlayerRun;

// Each test passes `output` as `scratch`, so the path handed on as the third argument is never the
// folder being packed.
PlayerRun RunPlayer(const ScratchFolder& scratch, std::vector<std::string> arguments) {
    return pulsereeltest::RunPlayer(PULSEREEL_PLAYER, std::move(arguments), scratch.path());
}

// GoogleTest builds a new fixture for each test, so each one starts with its own pair of folders
// and no bundle. Keeping the bundle out of `source` means that packing never meets its own output
// among the input files.
class PackCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        source.Write("templates/card.json",
                     R"({"kind": "template", "name": "Card", "root": {"name": "Card",
            "components": [{"type": "RectTransform", "fields": {"sizeDelta": [200, 100]}},
                           {"type": "CanvasGroup", "fields": {"alpha": 0.5}}]}})");
        source.Write("materials/glow.json",
                     R"({"kind": "material", "shader": "Mobile/Particles/Additive"})");
        // The five bytes matter twice: the listing must show "5 bytes", and a later test reads
        // "hello" back to prove that the file was not overwritten.
        source.Write("notes/readme.txt", "hello");
        source.Write(".hidden/secret.txt", "not for the bundle");
    }
    // Gives only the path. The file appears once a pack succeeds, which lets a test check that
    // failed runs left nothing there.
    std::string Bundle() const { return (output.path() / "cards.bundle").string(); }

    ScratchFolder source;
    ScratchFolder output;
};

TEST_F(PackCommandTest, PacksAFolderAndListsWhatTheBundleHolds) {
    PlayerRun pack = RunPlayer(output, {"pack", source.path().string(), "-o", Bundle()});
    // Stops the test here on failure, because the listing below needs the bundle this run wrote.
    ASSERT_EQ(pack.exitCode, 0) << pack.err;
    // Card, glow and readme make three. The manifest appears in the listing below but is not part
    // of this count.
    EXPECT_THAT(pack.out, ::testing::HasSubstr("3 entries"));
    EXPECT_THAT(pack.out, ::testing::HasSubstr("template Card  (templates/card.json)"));
    EXPECT_THAT(pack.out, ::testing::HasSubstr("left out .hidden"));

    PlayerRun list = RunPlayer(output, {"pack", "--list", Bundle()});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    EXPECT_THAT(list.out,
                ::testing::HasSubstr("templates:\n  Card  (templates/card.json)\nentries:\n"));
    // JSON sizes are matched as any number, so a change in how they are written does not break the
    // test; only the plain text file has a fixed size.
    EXPECT_THAT(list.out, ::testing::ContainsRegex("manifest.json +[0-9]+ bytes  bundle"));
    EXPECT_THAT(list.out, ::testing::ContainsRegex("materials/glow.json +[0-9]+ bytes  material"));
    EXPECT_THAT(list.out, ::testing::ContainsRegex("notes/readme.txt +5 bytes  file"));
    EXPECT_THAT(list.out, ::testing::ContainsRegex("templates/card.json +[0-9]+ bytes  template"));
    EXPECT_THAT(list.out, ::testing::Not(::testing::HasSubstr("secret")));
}

TEST_F(PackCommandTest, FailuresSayWhatIsWrongAndWriteNothing) {
    // The valid files from SetUp are still there, so this also shows that one bad template fails
    // the whole pack.
    source.Write(
        "templates/broken.json",
        R"({"kind": "template", "root": {"name": "B", "components": [{"type": "NoSuchComponent"}]}})");
    const std::string notAZip =
        output.Write("not-a-bundle.zip", "plain words, no archive").string();
    struct Case {
        std::vector<std::string> arguments;
        // 2 when the arguments themselves are refused, 1 when the work they ask for fails.
        int exitCode;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{"pack", source.path().string(), "-o", Bundle()},
         1,
         "unknown component type 'NoSuchComponent'"},
        {{"pack", (source.path() / "absent").string(), "-o", Bundle()}, 1, "is not a folder"},
        {{"pack", source.path().string()}, 2, "give a folder and -o FILE"},
        {{"pack", "--list", notAZip}, 1, "not a readable zip archive"},
        {{"pack", "--list", (output.path() / "absent.bundle").string()}, 1, "cannot be opened"},
    };
    for (const Case& c : cases) {
        PlayerRun run = RunPlayer(output, c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments.back() << "\n" << run.err;
        EXPECT_THAT(run.err, ::testing::HasSubstr(c.message)) << c.arguments.back();
    }
    // The first two cases name this path as their output and no run here succeeds, so a file would
    // be a leftover of a failed pack.
    EXPECT_FALSE(std::filesystem::exists(Bundle()));
}

// The bundle file is checked before the folder is read: never one of the folder's own files
// (under any name), a folder or a device.
TEST_F(PackCommandTest, AnOutputItMustNotWriteIsRefusedBeforePacking) {
    const std::filesystem::path readme = source.path() / "notes" / "readme.txt";
    // A second name for the same file, outside `source`: comparing paths would not reveal that it
    // is an input.
    std::filesystem::create_hard_link(readme, output.path() / "readme-too.txt");
    const std::pair<std::string, const char*> cases[] = {
        {readme.string(), "is the input"},
        {(output.path() / "readme-too.txt").string(), "is the input"},
        {"/dev/null", "is a device"},
        {output.path().string(), "is a folder"},
        {(output.path() / "absent" / "x.bundle").string(), "does not exist"},
    };
    for (const auto& [target, reason] : cases) {
        // The folder itself packs without error, so each refusal can only come from the target.
        PlayerRun run = RunPlayer(output, {"pack", source.path().string(), "-o", target});
        EXPECT_EQ(run.exitCode, 2) << target << "\n" << run.err;
        EXPECT_THAT(run.err, ::testing::HasSubstr("pack: -o " + target + ": "));
        EXPECT_THAT(run.err, ::testing::HasSubstr(reason));
    }
    // Both names share one content, so opening either for writing would have emptied or changed
    // this text.
    EXPECT_EQ(pulsereeltest::ReadWholeFile(readme), "hello");
    // Still a device, so the run did not put an ordinary file in its place.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

// A device would be read without end and a FIFO would hold the command for ever.
TEST_F(PackCommandTest, ListRefusesWhatIsNoRegularFile) {
    const auto fifo = output.path() / "bundle-fifo";
    // Nothing opens the writing end, so a plain blocking open would hang this test. Mode 0600 lets
    // the owner read it, so the refusal comes from the kind of file, not from permissions.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& file : {std::string("/dev/zero"), fifo.string()}) {
        PlayerRun run = RunPlayer(output, {"pack", "--list", file});
        EXPECT_EQ(run.exitCode, 1) << file << "\n" << run.err;
        EXPECT_THAT(run.err, ::testing::HasSubstr("not a regular file")) << file;
    }
}

}  // namespace
}  // namespace stage::testing
