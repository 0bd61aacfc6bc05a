/*
 * Delivers each log message to the live captures, then to an optional file, then to stderr, all
 * from one process-wide state. Write shortens the message if needed, then serves captures and file
 * under the state mutex and stderr after releasing it. A LogCapture joins the state's list when
 * constructed and leaves it when destroyed, under that same mutex, so none disappears while a
 * message is being delivered. Locks nest in one order: the state mutex first, then the capture's
 * own.
 */
#include "engine/core/log.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>

#include "engine/core/utf8_text.h"

namespace stage {
namespace {

// The mutex guards `file` and `captures`. The atomics are read and set without it, and `console`
// needs no lock because it is set once here and never replaced.
struct LogState {
    std::mutex mutex;
    std::shared_ptr<spdlog::logger> console;
    std::shared_ptr<spdlog::logger> file;
    std::vector<LogCapture*> captures;
    std::atomic<LogLevel> level{LogLevel::Info};
    std::atomic<bool> consoleEnabled{true};
    std::atomic<LogLevel> consoleLevel{LogLevel::Debug};

    LogState() {
        console = std::make_shared<spdlog::logger>(
            "stage", std::make_shared<spdlog::sinks::stderr_sink_mt>());
        console->set_pattern("[%H:%M:%S.%e] [%l] %v");
        // A spdlog logger starts at info and would drop debug messages itself; trace leaves the
        // filtering to Write.
        console->set_level(spdlog::level::trace);
    }
};

LogState& State() {
    static LogState* state = new LogState();  // outlives every static that may log
    return *state;
}

spdlog::level::level_enum ToSpd(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return spdlog::level::debug;
        case LogLevel::Info:
            return spdlog::level::info;
        case LogLevel::Warning:
            return spdlog::level::warn;
        case LogLevel::Error:
            return spdlog::level::err;
    }
    return spdlog::level::info;
}

const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "info";
}

}  // namespace

void Log::Write(LogLevel level, std::string_view message) {
    // Declared outside the block because `message` may view it until the end of the function.
    std::string cut;
    if (message.size() > kMaxLogMessage) {
        cut = std::string(message.substr(0, Utf8Boundary(message, kMaxLogMessage))) +
              "... (the message was " + std::to_string(message.size()) + " bytes)";
        message = cut;
    }
    LogState& state = State();
    {
        std::lock_guard lock(state.mutex);
        // Runs before the level check, so captures also get messages that file and stderr drop.
        // Add must not log: the state mutex is held and not recursive.
        for (LogCapture* capture : state.captures) capture->Add(level, message);
        if (level < state.level.load()) return;
        // The message goes in as an argument, not as the format, so braces in it are printed as
        // they are.
        if (state.file) state.file->log(ToSpd(level), "{}", message);
    }
    // A second, stricter filter for stderr alone: with level Info and console level Warning, an
    // Info message reaches the file but not the terminal.
    if (state.consoleEnabled.load() && level >= state.consoleLevel.load())
        state.console->log(ToSpd(level), "{}", message);
}

void Log::Debug(std::string_view message) {
    Write(LogLevel::Debug, message);
}
void Log::Info(std::string_view message) {
    Write(LogLevel::Info, message);
}
void Log::Warning(std::string_view message) {
    Write(LogLevel::Warning, message);
}
void Log::Error(std::string_view message) {
    Write(LogLevel::Error, message);
}

void Log::SetFile(const std::string& path) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    // The old file is let go first, so when opening the new one fails, file logging stays off.
    state.file.reset();
    if (path.empty()) return;
    try {
        state.file = std::make_shared<spdlog::logger>(
            "stage-file", std::make_shared<spdlog::sinks::basic_file_sink_mt>(path));
        state.file->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");
        state.file->set_level(spdlog::level::trace);
        state.file->flush_on(spdlog::level::trace);
    } catch (const spdlog::spdlog_ex& e) {
        // Goes straight to the console logger, since Write would lock the mutex already held here.
        state.console->error("log file {}: {}", path, e.what());
    }
}

void Log::SetLevel(LogLevel level) {
    State().level = level;
}
void Log::SetConsole(bool enabled) {
    State().consoleEnabled = enabled;
}
void Log::SetConsoleLevel(LogLevel level) {
    State().consoleLevel = level;
}

LogCapture::LogCapture(std::size_t keepLast) : keepLast_(keepLast) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.captures.push_back(this);
}

LogCapture::~LogCapture() {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    std::erase(state.captures, this);
}

void LogCapture::Add(LogLevel level, std::string_view message) {
    std::lock_guard lock(mutex_);
    // Counts before the limit applies: with keepLast_ 2, adding a, b, c leaves b and c but added_
    // at 3. With 0, messages are only counted.
    ++added_;
    if (keepLast_ == 0) return;
    if (entries_.size() >= keepLast_) entries_.erase(entries_.begin());
    entries_.push_back({level, std::string(message)});
}

std::uint64_t LogCapture::added() const {
    std::lock_guard lock(mutex_);
    return added_;
}

std::vector<LogEntry> LogCapture::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

bool LogCapture::Contains(std::string_view text) const {
    // Takes no lock here, because Count locks the same non-recursive mutex. An empty text matches
    // any entry.
    return Count(text) > 0;
}

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
    std::lock_guard lock(mutex_);
    return std::any_of(entries_.begin(), entries_.end(), [&](const LogEntry& e) {
        return e.level == level && e.message.find(text) != std::string::npos;
    });
}

std::size_t LogCapture::Count(std::string_view text) const {
    std::lock_guard lock(mutex_);
    return std::count_if(entries_.begin(), entries_.end(), [&](const LogEntry& e) {
        return e.message.find(text) != std::string::npos;
    });
}

void LogCapture::Clear() {
    std::lock_guard lock(mutex_);
    // added_ keeps its value, so it still grows steadily for callers that compare it.
    entries_.clear();
}

std::string LogCapture::Text() const {
    std::lock_guard lock(mutex_);
    std::string text;
    for (const LogEntry& e : entries_)
        text += std::string("[") + LevelName(e.level) + "] " + e.message + "\n";
    return text;
}

}  // namespace stage
