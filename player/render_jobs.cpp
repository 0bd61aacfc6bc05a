#include "player/render_jobs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "engine/core/worker_pool.h"
#include "engine/media/mp4_metadata.h"
#include "player/render_progress.h"
#include "player/stop_signals.h"
#include "src/export/capture.h"
#include "src/export/video_file_move.h"
#include "src/shared/app_constant.h"

extern char** environ;

namespace pulsereel {
namespace {

namespace fs = std::filesystem;

struct Worker {
    pid_t pid = -1;
    int segment = 0;
    int reportFd = -1;    // the worker's stdout: "frames N" lines
    fs::path output;      // its segment file
    fs::path log;         // its stderr
    std::string pending;  // a report line not yet whole
    std::int64_t frames = 0;
    bool done = false;
    int status = 0;
};

// The worker's own reason: its last "pulsereel render:" line, or how it ended.
std::string WorkerFailure(const Worker& worker) {
    std::ifstream in(worker.log);
    std::string line, reason;
    while (std::getline(in, line))
        if (line.rfind("pulsereel render: ", 0) == 0) reason = line.substr(18);
    if (WIFSIGNALED(worker.status))
        return "segment " + std::to_string(worker.segment) + " was killed by signal " +
               std::to_string(WTERMSIG(worker.status)) +
               (reason.empty() ? std::string() : " (" + reason + ")");
    return "segment " + std::to_string(worker.segment) + " failed: " +
           (reason.empty() ? "exit " + std::to_string(WEXITSTATUS(worker.status)) : reason);
}

bool Spawn(Worker& worker, const std::vector<std::string>& arguments) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    // Not close-on-exec: this is the worker's stderr. (Closed at its exec, the descriptor
    // would be the next file the worker opens, and its messages would go into that file.)
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, worker.log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int spawned =
        ::posix_spawn(&worker.pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return false;
    }
    worker.reportFd = pipeFds[0];
    return true;
}

// Reads what the worker reported; false at the end of its stream.
bool ReadReports(Worker& worker) {
    char buffer[512];
    const ssize_t n = ::read(worker.reportFd, buffer, sizeof buffer);
    if (n <= 0) return n < 0 && errno == EINTR;
    worker.pending.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t end; (end = worker.pending.find('\n')) != std::string::npos;) {
        const std::string line = worker.pending.substr(0, end);
        worker.pending.erase(0, end + 1);
        if (line.rfind("frames ", 0) == 0) worker.frames = std::atoll(line.c_str() + 7);
    }
    return true;
}

// What the workers told the user, as one process would have told it: their warnings and
// errors (their whole log with --verbose) once each (every worker loads the same photos and
// song), without their progress and the summaries of their segment files. After a failure
// their own endings are left out too: the run states the reason once.
void RelayWorkerMessages(const std::vector<Worker>& workers, bool failed) {
    std::set<std::string> told;
    for (const Worker& worker : workers) {
        std::ifstream in(worker.log);
        const std::string summary = "pulsereel render: " + worker.output.string() + " (";
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line.rfind("pulsereel: rendering", 0) == 0 ||
                line.rfind(summary, 0) == 0 || (failed && line.rfind("pulsereel render: ", 0) == 0))
                continue;
            // The same message from two workers differs only in its time stamp.
            const std::size_t stamp = line[0] == '[' ? line.find("] ") : std::string::npos;
            if (!told.insert(stamp == std::string::npos ? line : line.substr(stamp + 2)).second)
                continue;
            std::fprintf(stderr, "%s\n", line.c_str());
        }
    }
}

}  // namespace

int RunJobs(const ExportRecord& record, const JobsOptions& options, const SegmentJoiner& join) {
    const auto started = std::chrono::steady_clock::now();
    const fs::path output = fs::absolute(options.output);
    const fs::path folder = output.parent_path();
    const std::string stem = "." + output.filename().string() + "-" + std::to_string(::getpid());
    const fs::path recordFile = folder / (stem + ".record.json");
    const fs::path joined = folder / (stem + ".joined.mp4");
    std::vector<Worker> workers(static_cast<std::size_t>(options.jobs));
    // Whatever happens, the run's own files go.
    struct Cleanup {
        const fs::path& recordFile;
        const fs::path& joined;
        std::vector<Worker>& workers;
        ~Cleanup() {
            std::error_code ignored;
            fs::remove(recordFile, ignored);
            fs::remove(joined, ignored);
            for (const Worker& w : workers) {
                fs::remove(w.output, ignored);
                fs::remove(w.log, ignored);
            }
        }
    } cleanup{recordFile, joined, workers};
    {
        std::ofstream out(recordFile, std::ios::binary | std::ios::trunc);
        out << record.ToJson().dump();
        if (!out.flush()) {
            std::fprintf(stderr, "pulsereel render: cannot write %s\n", recordFile.c_str());
            return 1;
        }
    }

    StopSignals stopSignals;
    // A frame dump is one stream of frames, which one process writes: workers write none.
    ::unsetenv("PULSEREEL_FRAME_DUMP");
    // The workers share the CPUs: each sizes its thread teams (x264's, the compositor's, the
    // decoders') by its share, rounded up so that none idles while a worker starts or ends.
    const unsigned cpus = stage::WorkerPool::DefaultThreadCount();
    const unsigned share =
        (cpus + static_cast<unsigned>(options.jobs) - 1) / static_cast<unsigned>(options.jobs);
    ::setenv("PULSEREEL_CPU_SHARE", std::to_string(share).c_str(), 1);
    const std::string of = std::to_string(options.jobs);
    for (int k = 1; k <= options.jobs; ++k) {
        Worker& worker = workers[static_cast<std::size_t>(k - 1)];
        worker.segment = k;
        worker.output = folder / (stem + ".segment-" + std::to_string(k) + ".mp4");
        worker.log = folder / (stem + ".segment-" + std::to_string(k) + ".log");
        std::vector<std::string> arguments = {
            "pulsereel",         "render",    "--record",
            recordFile.string(), "--segment", std::to_string(k) + "/" + of,
            "--report-frames",   "-o",        worker.output.string()};
        if (!options.content.empty())
            arguments.insert(arguments.end(), {"--content", options.content});
        if (!options.log.empty()) arguments.insert(arguments.end(), {"--log", options.log});
        if (options.verbose) arguments.push_back("--verbose");
        if (!Spawn(worker, arguments)) {
            std::fprintf(stderr, "pulsereel render: cannot start worker %d: %s\n", k,
                         std::strerror(errno));
            for (Worker& w : workers)
                if (w.pid > 0) ::kill(w.pid, SIGTERM), ::waitpid(w.pid, nullptr, 0);
            return 1;
        }
    }

    const std::int64_t total =
        static_cast<std::int64_t>(record.VideoSeconds() * AppConstant::TARGETFPS + 0.5f);
    // The sound does not wait for the picture: it is made while the workers render. Should it
    // fail (a song that cannot be decoded fails the workers too), the join tries again and says
    // why it cannot.
    std::optional<VideoSound> sound;
    std::thread soundMaker([&sound, &record, total] {
        try {
            sound = MakeVideoSound(record.song, total, AppConstant::TARGETFPS);
        } catch (const std::exception&) {
        }
    });
    struct JoinedAtEnd {
        std::thread& thread;
        ~JoinedAtEnd() {
            if (thread.joinable()) thread.join();
        }
    } soundJoined{soundMaker};
    RenderProgress progress(total, ::isatty(STDERR_FILENO) == 1);
    std::string failure;
    std::size_t running = workers.size();
    while (running > 0) {
        std::vector<pollfd> fds;
        for (const Worker& w : workers)
            if (!w.done) fds.push_back({w.reportFd, POLLIN, 0});
        ::poll(fds.data(), fds.size(), 200);
        for (Worker& w : workers) {
            if (w.done) continue;
            pollfd probe{w.reportFd, POLLIN, 0};
            bool open = true;
            if (::poll(&probe, 1, 0) > 0) open = ReadReports(w);
            if (open) continue;
            ::close(w.reportFd);
            ::waitpid(w.pid, &w.status, 0);
            w.done = true;
            --running;
            if (failure.empty() && !(WIFEXITED(w.status) && WEXITSTATUS(w.status) == 0))
                failure = WorkerFailure(w);
        }
        std::int64_t frames = 0;
        for (const Worker& w : workers) frames += w.frames;
        progress.Update(frames);
        if ((!failure.empty() || stopSignals.received()) && running > 0) {
            // One segment lost is the whole video lost: the others stop at once.
            for (Worker& w : workers)
                if (!w.done) ::kill(w.pid, SIGTERM);
        }
    }
    if (const int signal = stopSignals.received()) {
        std::fprintf(stderr, "pulsereel render: stopped by %s; no video was made\n",
                     StopSignals::Name(signal).c_str());
        return StopSignals::ExitCode(signal);
    }
    if (!failure.empty()) {
        RelayWorkerMessages(workers, true);
        std::fprintf(stderr, "pulsereel render: %s\n", failure.c_str());
        return 1;
    }
    std::int64_t frames = 0;
    for (const Worker& w : workers) frames += w.frames;
    progress.Finish(frames);
    RelayWorkerMessages(workers, false);
    std::vector<std::string> segments;
    for (const Worker& w : workers) segments.push_back(w.output.string());
    soundMaker.join();
    if (const int code = join(segments, joined.string(), false, sound ? &*sound : nullptr, true);
        code != 0)
        return code;
    // In place as one process's video is, or kept whole beside it under a name of its own.
    RenderOutcome outcome;
    outcome.json = options.json;
    try {
        MoveVideoFile(joined, output);
        outcome.completedPath = output.string();
    } catch (const std::exception& e) {
        outcome.moveFailure = e.what();
        outcome.completedPath = KeepVideoFile(joined, Capture::VideoFileName()).string();
    }
    try {
        outcome.frames = stage::ReadMp4VideoFrames(outcome.completedPath);
    } catch (const std::exception&) {
        outcome.frames = frames;
    }
    outcome.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    outcome.summaryExtra = {{"jobs", options.jobs}};
    return ReportOutcome(options.target, outcome);
}

}  // namespace pulsereel
