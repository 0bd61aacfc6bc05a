// The player's pack command, run as a user runs it: `pulsereel pack DIR -o FILE` and
// `pulsereel pack --list FILE`, with their exit codes and what they print.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/content/content_fixture.h"

// POSIX leaves this declaration to the program; handing it to posix_spawn gives the child the
// test's own environment.
extern char** environ;

namespace stage::testing {
namespace {

struct PlayerRun {
    // Stays -1 when the player could not be started, and is also -1 when a signal ended it.
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string ReadText(const std::filesystem::path& file) {
    // A file that cannot be opened reads as empty text, so a missing capture shows up as a failed
    // expectation on the output.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the player with `arguments` (no shell), its output captured in files of `scratch`.
PlayerRun RunPlayer(const ScratchFolder& scratch, std::vector<std::string> arguments) {
    // The list is taken by value because it is changed here and because argv needs writable char
    // pointers. By convention the first entry is the program itself.
    arguments.insert(arguments.begin(), PULSEREEL_PLAYER);
    std::vector<char*> argv;
    // These pointers lead into the strings of `arguments`, which therefore must not change until
    // the child has been spawned.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const std::filesystem::path out = scratch.path() / "stdout.txt";
    const std::filesystem::path err = scratch.path() / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // O_TRUNC makes each run replace the capture of the run before, so one test can call the
    // player several times with the same folder.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = 0;
    PlayerRun run;
    if (posix_spawn(&child, PULSEREEL_PLAYER, &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        // Waiting for the child to end comes before reading the files, otherwise the output could
        // be incomplete.
        waitpid(child, &status, 0);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = ReadText(out);
    run.err = ReadText(err);
    return run;
}

class PackCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        source.Write("templates/card.json",
                     R"({"kind": "template", "name": "Card", "root": {"name": "Card",
            "components": [{"type": "RectTransform", "fields": {"sizeDelta": [200, 100]}},
                           {"type": "CanvasGroup", "fields": {"alpha": 0.5}}]}})");
        source.Write("materials/glow.json",
                     R"({"kind": "material", "shader": "Mobile/Particles/Additive"})");
        source.Write("notes/readme.txt", "hello");
        // The dot folder is the one thing here that packing must leave out; the other three files
        // are the expected entries.
        source.Write(".hidden/secret.txt", "not for the bundle");
    }
    // Bundles and captured output go to a folder apart from `source`, so that they never become
    // part of what is packed.
    std::string Bundle() const { return (output.path() / "cards.bundle").string(); }

    ScratchFolder source;
    ScratchFolder output;
};

TEST_F(PackCommandTest, PacksAFolderAndListsWhatTheBundleHolds) {
    PlayerRun pack = RunPlayer(output, {"pack", source.path().string(), "-o", Bundle()});
    ASSERT_EQ(pack.exitCode, 0) << pack.err;
    // Card, glow and readme make three; the manifest.json that the listing below shows as well is
    // not counted.
    EXPECT_THAT(pack.out, ::testing::HasSubstr("3 entries"));
    EXPECT_THAT(pack.out, ::testing::HasSubstr("template Card  (templates/card.json)"));
    EXPECT_THAT(pack.out, ::testing::HasSubstr("left out .hidden"));

    PlayerRun list = RunPlayer(output, {"pack", "--list", Bundle()});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    // One string across the line breaks pins the layout too: Card is the only template, and the
    // entries follow directly.
    EXPECT_THAT(list.out,
                ::testing::HasSubstr("templates:\n  Card  (templates/card.json)\nentries:\n"));
    EXPECT_THAT(list.out, ::testing::ContainsRegex("manifest.json +[0-9]+ bytes  bundle"));
    EXPECT_THAT(list.out, ::testing::ContainsRegex("materials/glow.json +[0-9]+ bytes  material"));
    // The 5 bytes are the length of "hello".
    EXPECT_THAT(list.out, ::testing::ContainsRegex("notes/readme.txt +5 bytes  file"));
    EXPECT_THAT(list.out, ::testing::ContainsRegex("templates/card.json +[0-9]+ bytes  template"));
    EXPECT_THAT(list.out, ::testing::Not(::testing::HasSubstr("secret")));
}

TEST_F(PackCommandTest, FailuresSayWhatIsWrongAndWriteNothing) {
    // Joins the valid files from SetUp, so a single bad template has to fail the whole pack.
    source.Write(
        "templates/broken.json",
        R"({"kind": "template", "root": {"name": "B", "components": [{"type": "NoSuchComponent"}]}})");
    const std::string notAZip =
        output.Write("not-a-bundle.zip", "plain words, no archive").string();
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        const char* message;
    };
    // Exit code 1 stands for a request that failed, 2 for an incomplete command line, here a pack
    // without -o.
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
    // One check after the loop covers both cases that name this file as their target.
    EXPECT_FALSE(std::filesystem::exists(Bundle()));
}

}  // namespace
}  // namespace stage::testing
