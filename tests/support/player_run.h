// Test support: runs the built player (or any program, found on PATH when the name has no
// slash) as a user would, with no shell between, and keeps what it printed on each stream;
// or starts it in the background (BackgroundPlayer) for tests that act while it runs.
//
//   PlayerRun run = RunPlayer(PULSEREEL_PLAYER, {"beats", song, "--json"}, scratchFolder);
//   ASSERT_EQ(run.exitCode, 0) << run.err;
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace pulsereeltest {

struct PlayerRun {
    int exitCode = -1;  // -1: it did not start or did not exit normally
    std::string out;
    std::string err;
};

inline std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// `scratch` holds the captured streams while the player runs.
inline PlayerRun RunPlayer(const std::string& program, std::vector<std::string> arguments,
                           const std::filesystem::path& scratch) {
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const std::filesystem::path out = scratch / "player-stdout.txt",
                                err = scratch / "player-stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = 0;
    PlayerRun run;
    if (posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(child, &status, 0);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = ReadWholeFile(out);
    run.err = ReadWholeFile(err);
    return run;
}

// The player started in the background, its streams going to files, for tests that act while
// it runs. One that is still running when it goes is killed.
struct BackgroundPlayer {
    BackgroundPlayer(const std::string& program, std::vector<std::string> arguments,
                     const std::filesystem::path& errors,
                     const std::filesystem::path& output = "/dev/null")
        : errorPath(errors) {
        arguments.insert(arguments.begin(), program);
        std::vector<char*> argv;
        for (std::string& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~BackgroundPlayer() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            Wait();
        }
    }
    BackgroundPlayer(const BackgroundPlayer&) = delete;
    BackgroundPlayer& operator=(const BackgroundPlayer&) = delete;

    std::string Error() const { return ReadWholeFile(errorPath); }
    // Waits up to half a minute for `text` on its stderr.
    bool WaitForError(const std::string& text) const {
        for (int i = 0; i < 3000; ++i) {
            if (Error().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // Its wait status once it has ended.
    int Wait() {
        int status = 0;
        if (pid > 0) ::waitpid(pid, &status, 0);
        pid = 0;
        return status;
    }

    pid_t pid = 0;
    std::filesystem::path errorPath;
};

}  // namespace pulsereeltest
