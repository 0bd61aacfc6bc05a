/*
 * Holds one process-wide record of settings behind a mutex and answers path, frame rate, sleep and
 * quit queries from it. Folder paths are worked out on each call, from an explicitly set value
 * first, then the environment, then a fallback, so a later change of setting or identity shows up
 * in the next call. Opening a URL goes to the installed opener if there is one, and otherwise
 * starts xdg-open as a child process.
 */
#include "engine/platform/application.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/log_excerpt.h"

extern char** environ;

namespace stage {
namespace {

struct Facts {
    std::mutex mutex;
    RuntimePlatform platform = RuntimePlatform::Desktop;
    ApplicationIdentity identity;
    std::filesystem::path dataPath;
    std::filesystem::path persistentDataPath;
    int targetFrameRate = -1;
    int sleepTimeout = static_cast<int>(SleepTimeout::SystemSetting);
    // Atomic, so the quit flag is set and read without taking the mutex.
    std::atomic<bool> quitRequested{false};
    Application::UrlOpener opener;
};

Facts& State() {
    // Allocated once and never deleted, so code that still runs during process exit can use the
    // facts after static destructors have begun.
    static Facts* facts = new Facts();
    return *facts;
}

std::filesystem::path FromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to an empty string counts as unset.
    return value && *value ? std::filesystem::path(value) : std::filesystem::path();
}

std::filesystem::path EnsureFolder(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    // A folder that already exists is no error. On failure the path is still returned, so callers
    // learn of it only when they use the folder.
    if (error) Log::Warning("folder " + path.string() + " could not be made: " + error.message());
    return path;
}

// The first executable called `name` on PATH, or an empty path.
std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return {};
    std::string list = path;
    std::size_t start = 0;
    // With PATH "/usr/bin:/bin" the passes take 0 to 8, then 9 to 13; start becomes 14, past the
    // size of 13, and the loop ends. Empty entries are skipped, not read as the current folder.
    while (start <= list.size()) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        std::string folder = list.substr(start, end - start);
        if (!folder.empty()) {
            std::string candidate = folder + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        start = end + 1;
    }
    return {};
}

bool OpenWithDesktopOpener(const std::string& url) {
    const std::string opener = FindOnPath("xdg-open");
    if (opener.empty()) {
        Log::Info("no URL opener on this machine (xdg-open); not opening " + LogExcerpt(url));
        return false;
    }
    // The URL is one argument of the opener's argv: no shell ever parses it.
    std::string program = opener;
    std::string argument = url;
    // argv needs writable, null-terminated strings, hence the local copies above.
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    int status = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    // posix_spawn returns the error number itself. Zero means that the opener was started, not
    // that it managed to open the URL.
    if (status != 0) {
        Log::Error("could not start " + opener + " for " + LogExcerpt(url));
        return false;
    }
    // Reap the opener when it ends, so that it does not stay behind as a zombie.
    std::thread([pid] {
        int ignored = 0;
        waitpid(pid, &ignored, 0);
    }).detach();
    return true;
}

}  // namespace

RuntimePlatform Application::platform() {
    std::lock_guard lock(State().mutex);
    return State().platform;
}

void Application::SetPlatform(RuntimePlatform platform) {
    std::lock_guard lock(State().mutex);
    State().platform = platform;
}

const ApplicationIdentity& Application::identity() {
    return State().identity;
}

void Application::SetIdentity(ApplicationIdentity identity) {
    std::lock_guard lock(State().mutex);
    State().identity = std::move(identity);
}

std::filesystem::path Application::dataPath() {
    std::lock_guard lock(State().mutex);
    if (!State().dataPath.empty()) return State().dataPath;
    if (auto env = FromEnvironment("PULSEREEL_CONTENT"); !env.empty()) return env;
    // Relative, so it is resolved against the working directory.
    return "content";
}

void Application::SetDataPath(std::filesystem::path path) {
    std::lock_guard lock(State().mutex);
    State().dataPath = std::move(path);
}

std::filesystem::path Application::persistentDataPath() {
    std::filesystem::path path;
    {
        std::lock_guard lock(State().mutex);
        path = State().persistentDataPath;
        if (path.empty()) {
            std::filesystem::path base = FromEnvironment("XDG_DATA_HOME");
            if (base.empty()) {
                std::filesystem::path home = FromEnvironment("HOME");
                base = home.empty() ? std::filesystem::temp_directory_path()
                                    : home / ".local" / "share";
            }
            // With HOME=/home/u, no XDG_DATA_HOME and the default identity, this gives
            // /home/u/.local/share/Pulsereel.
            path = base / State().identity.productName;
        }
    }
    // Runs after the lock is released, so disk work and logging don't hold up other readers.
    return EnsureFolder(path);
}

void Application::SetPersistentDataPath(std::filesystem::path path) {
    std::lock_guard lock(State().mutex);
    State().persistentDataPath = std::move(path);
}

std::filesystem::path Application::temporaryCachePath() {
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) base = "/tmp";
    return EnsureFolder(base / identifier());
}

int Application::targetFrameRate() {
    std::lock_guard lock(State().mutex);
    return State().targetFrameRate;
}

void Application::SetTargetFrameRate(int framesPerSecond) {
    std::lock_guard lock(State().mutex);
    // Zero and negative rates are all stored as -1: -30 becomes -1, while 60 stays 60.
    State().targetFrameRate = framesPerSecond <= 0 ? -1 : framesPerSecond;
}

int Application::sleepTimeout() {
    std::lock_guard lock(State().mutex);
    return State().sleepTimeout;
}

void Application::SetSleepTimeout(int seconds) {
    std::lock_guard lock(State().mutex);
    State().sleepTimeout = seconds;
}

void Application::Quit() {
    // Set before the engine check, so a request made while no engine exists is still recorded.
    State().quitRequested = true;
    if (Engine::Exists()) Engine::Current().Quit();
}

bool Application::quitRequested() {
    return State().quitRequested;
}

bool Application::OpenURL(const std::string& url) {
    if (url.empty()) {
        Log::Warning("OpenURL: no URL given");
        return false;
    }
    UrlOpener opener;
    {
        std::lock_guard lock(State().mutex);
        // Copied out so that the opener runs unlocked: the mutex is not recursive, and an opener
        // that calls back into locking methods here would otherwise deadlock.
        opener = State().opener;
    }
    return opener ? opener(url) : OpenWithDesktopOpener(url);
}

void Application::SetUrlOpener(UrlOpener opener) {
    std::lock_guard lock(State().mutex);
    State().opener = std::move(opener);
}

}  // namespace stage
