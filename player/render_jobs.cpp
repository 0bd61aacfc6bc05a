#include "player/render_jobs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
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
#include "player/photo_check.h"
#include "player/render_progress.h"
#include "player/segment_plan.h"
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
    int logFd = -1;       // its stderr: a file in memory, so that nothing is left on disk
    fs::path output;      // its segment file
    std::string pending;  // a report line not yet whole
    std::int64_t frames = 0;
    // What it learnt of the photos: those whose result is sure, and those that do not load.
    std::optional<std::vector<std::size_t>> photosKnown, photosNotLoading;
    bool done = false;
    int status = 0;
};

// The worker's own reason: its last "pulsereel render:" line, or how it ended.
// What the worker wrote on its stderr so far.
std::string LogOf(const Worker& worker) {
    std::string text;
    char buffer[4096];
    off_t at = 0;
    for (ssize_t n; (n = ::pread(worker.logFd, buffer, sizeof buffer, at)) > 0; at += n)
        text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

std::string WorkerFailure(const Worker& worker) {
    std::istringstream in(LogOf(worker));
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

// The workers' environment: this process's, without a frame dump (one stream of frames, which
// one process writes), with the share of the CPUs each sizes its thread teams by and the run
// each belongs to, and the photos known not to load (the run learns of the others from what
// the workers tell, so that they need not decode those they do not show). Made apart, so that
// this process's own environment stays as it was.
std::vector<std::string> WorkerEnvironment(unsigned share,
                                           const std::vector<std::size_t>& photosNotLoading) {
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) {
        const std::string entry = *variable;
        const std::string name = entry.substr(0, entry.find('='));
        if (name != "PULSEREEL_FRAME_DUMP" && name != "PULSEREEL_CPU_SHARE" &&
            name != "PULSEREEL_JOBS_PARENT" && name != kPhotosNotLoadingVariable)
            environment.push_back(entry);
    }
    environment.push_back("PULSEREEL_CPU_SHARE=" + std::to_string(share));
    environment.push_back("PULSEREEL_JOBS_PARENT=" + std::to_string(::getpid()));
    environment.push_back(std::string(kPhotosNotLoadingVariable) + "=" +
                          PhotoIndicesText(photosNotLoading));
    return environment;
}

// Stops the workers still running and forgets them, their files and their logs.
void StopAndForget(std::vector<Worker>& workers) {
    for (Worker& w : workers) {
        if (!w.done && w.pid > 0) {
            ::kill(w.pid, SIGTERM);
            ::waitpid(w.pid, nullptr, 0);
        }
        if (w.reportFd >= 0 && !w.done) ::close(w.reportFd);
        if (w.logFd >= 0) ::close(w.logFd);
        std::error_code ignored;
        fs::remove(w.output, ignored);
        Worker fresh;
        fresh.segment = w.segment;
        fresh.output = w.output;
        w = std::move(fresh);
    }
}

// The photos of `count` that no worker decoded (nor found not to load).
std::vector<std::size_t> PhotosNoWorkerKnows(const std::vector<Worker>& workers,
                                             std::size_t count) {
    std::vector<bool> known(count, false);
    for (const Worker& w : workers)
        for (std::size_t i : w.photosKnown.value_or(std::vector<std::size_t>{}))
            if (i < count) known[i] = true;
    std::vector<std::size_t> unknown;
    for (std::size_t i = 0; i < count; ++i)
        if (!known[i]) unknown.push_back(i);
    return unknown;
}

// The photos that do not load, in order: those the workers found and those of `checked`.
std::vector<std::size_t> PhotosNotLoading(const std::vector<Worker>& workers,
                                          const std::vector<std::size_t>& checked) {
    std::set<std::size_t> notLoading(checked.begin(), checked.end());
    for (const Worker& w : workers)
        for (std::size_t i : w.photosNotLoading.value_or(std::vector<std::size_t>{}))
            notLoading.insert(i);
    return {notLoading.begin(), notLoading.end()};
}

bool Spawn(Worker& worker, const std::vector<std::string>& arguments,
           const std::vector<std::string>& environment) {
    const std::string name = "segment-" + std::to_string(worker.segment) + ".log";
    worker.logFd = ::memfd_create(name.c_str(), MFD_CLOEXEC);
    if (worker.logFd < 0) return false;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    // The copies dup2 makes are not close-on-exec: the worker keeps them as its stdout and
    // stderr.
    posix_spawn_file_actions_adddup2(&actions, worker.logFd, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const int spawned =
        ::posix_spawn(&worker.pid, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data());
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
        static const std::string known = "photos known ", notLoading = "photos not loading ";
        if (line.rfind(known, 0) == 0)
            worker.photosKnown = ParsePhotoIndices(line.substr(known.size()));
        if (line.rfind(notLoading, 0) == 0)
            worker.photosNotLoading = ParsePhotoIndices(line.substr(notLoading.size()));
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
        std::istringstream in(LogOf(worker));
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
    const fs::path joined = folder / (stem + ".joined.mp4");
    std::vector<Worker> workers(static_cast<std::size_t>(options.jobs));
    // The record reaches the workers as a file in memory that they inherit: nothing to leave
    // behind, whatever ends the run.
    const int recordFd = ::memfd_create("record.json", 0);
    // Whatever happens, the run's own files go.
    struct Cleanup {
        int recordFd;
        const fs::path& joined;
        std::vector<Worker>& workers;
        ~Cleanup() {
            std::error_code ignored;
            if (recordFd >= 0) ::close(recordFd);
            fs::remove(joined, ignored);
            for (const Worker& w : workers) {
                fs::remove(w.output, ignored);
                if (w.logFd >= 0) ::close(w.logFd);
            }
        }
    } cleanup{recordFd, joined, workers};
    const std::string recordText = record.ToJson().dump();
    if (recordFd < 0 || ::write(recordFd, recordText.data(), recordText.size()) !=
                            static_cast<ssize_t>(recordText.size())) {
        std::fprintf(stderr, "pulsereel render: cannot hand the record to the workers: %s\n",
                     std::strerror(errno));
        return 1;
    }
    const std::string recordFile = "/dev/fd/" + std::to_string(recordFd);

    StopSignals stopSignals;
    // The workers share the CPUs: each sizes its thread teams (x264's, the compositor's, the
    // decoders') by its share, rounded up so that none idles while a worker starts or ends. A
    // worker outlives no run: it stops when this process goes, however it goes.
    const unsigned cpus = stage::WorkerPool::DefaultThreadCount();
    const unsigned share =
        (cpus + static_cast<unsigned>(options.jobs) - 1) / static_cast<unsigned>(options.jobs);
    const std::string of = std::to_string(options.jobs);
    for (int k = 1; k <= options.jobs; ++k) {
        Worker& worker = workers[static_cast<std::size_t>(k - 1)];
        worker.segment = k;
        worker.output = folder / (stem + ".segment-" + std::to_string(k) + ".mp4");
    }
    // Started assuming that the photos they need not show load; should the check say
    // otherwise, they start again knowing.
    auto start = [&](const std::vector<std::size_t>& photosNotLoading) {
        const std::vector<std::string> environment = WorkerEnvironment(share, photosNotLoading);
        for (Worker& worker : workers) {
            std::vector<std::string> arguments = {
                "pulsereel",       "render",    "--record",
                recordFile,        "--segment", std::to_string(worker.segment) + "/" + of,
                "--report-frames", "-o",        worker.output.string()};
            if (!options.content.empty())
                arguments.insert(arguments.end(), {"--content", options.content});
            if (!options.log.empty()) arguments.insert(arguments.end(), {"--log", options.log});
            if (options.verbose) arguments.push_back("--verbose");
            if (!Spawn(worker, arguments, environment)) {
                std::fprintf(stderr, "pulsereel render: cannot start worker %d: %s\n",
                             worker.segment, std::strerror(errno));
                for (Worker& w : workers)
                    if (w.pid > 0 && !w.done) ::kill(w.pid, SIGTERM), ::waitpid(w.pid, nullptr, 0);
                return false;
            }
        }
        return true;
    };
    std::vector<std::size_t> assumed;  // the photos the workers were told do not load
    if (!start(assumed)) return 1;
    // The photos no worker decoded, decoded here, small, while the workers render.
    std::optional<PhotoCheck> photoCheck;

    const std::int64_t total =
        static_cast<std::int64_t>(record.VideoSeconds() * AppConstant::TARGETFPS + 0.5f);
    // The sound does not wait for the picture: it is made while the workers render. Should it
    // fail (a song that cannot be decoded fails the workers too), the join tries again and says
    // why it cannot.
    std::optional<VideoSound> sound;
    std::thread soundMaker([&sound, &record, total] {
        try {
            sound = MakeVideoSound(record, total, AppConstant::TARGETFPS);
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
    bool checked = false;
    for (;;) {
        // What the workers learnt of the photos, and the check of the others, against what
        // they were told: they start again if a photo they took as loading does not (a failure
        // may come of that too).
        if (!checked && !stopSignals.received() && !photoCheck &&
            std::all_of(workers.begin(), workers.end(), [](const Worker& w) {
                return w.done || (w.photosKnown && w.photosNotLoading);
            })) {
            photoCheck.emplace(record.photos, PhotosNoWorkerKnows(workers, record.photos.size()));
        }
        if (!checked && photoCheck && (photoCheck->done() || running == 0 || !failure.empty())) {
            checked = true;
            const std::vector<std::size_t> notLoading =
                PhotosNotLoading(workers, photoCheck->NotLoading());
            if (notLoading != assumed) {
                StopAndForget(workers);
                assumed = notLoading;
                failure.clear();
                if (!start(assumed)) return 1;
                running = workers.size();
            }
        }
        if (running == 0) break;
        std::vector<pollfd> fds;
        for (const Worker& w : workers)
            if (!w.done) fds.push_back({w.reportFd, POLLIN, 0});
        ::poll(fds.data(), fds.size(), checked ? 200 : 20);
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
        if (((checked && !failure.empty()) || stopSignals.received()) && running > 0) {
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

int DefaultJobs(unsigned cpus) {
    return std::clamp(static_cast<int>(cpus / 5), 1, 4);
}

bool StayWithParentRun() {
    const char* parent = std::getenv("PULSEREEL_JOBS_PARENT");
    if (!parent || !*parent) return true;
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The run may have gone before the signal was asked for.
    return std::to_string(::getppid()) == parent;
}

}  // namespace pulsereel
