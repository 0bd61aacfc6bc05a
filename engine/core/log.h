// stage — the engine log.
//
// Written unconditionally: to stderr by default, and also to a file when one is set. Any
// thread may log. LogCapture records what is logged while it lives, for tests. A message
// longer than kMaxLogMessage bytes is cut there, with its length, before anything sees it:
// callers that log outside values use LogExcerpt (log_excerpt.h), and this is the backstop
// for the ones that were missed.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace stage {

enum class LogLevel { Debug, Info, Warning, Error };

inline constexpr std::size_t kMaxLogMessage = 8192;

class Log {
  public:
    static void Debug(std::string_view message);
    static void Info(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);
    static void Write(LogLevel level, std::string_view message);

    // Also writes to `path` (appending). An empty path stops file logging.
    static void SetFile(const std::string& path);
    // Messages below `level` are dropped (stderr and file; captures see everything).
    static void SetLevel(LogLevel level);
    // Stops writing to stderr (the render command's progress bar owns the terminal).
    static void SetConsole(bool enabled);
    // Messages below `level` do not reach stderr; the file still takes them (a command that
    // shows only warnings and errors on the terminal, and the whole log in its file).
    static void SetConsoleLevel(LogLevel level);
};

struct LogEntry {
    LogLevel level;
    std::string message;
};

// Records what is logged while it lives: everything (tests), or only the latest `keepLast`
// messages (an on-screen log viewer).
class LogCapture {
  public:
    static constexpr std::size_t kEverything = static_cast<std::size_t>(-1);

    explicit LogCapture(std::size_t keepLast = kEverything);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> entries() const;
    // True when some captured message contains `text`.
    bool Contains(std::string_view text) const;
    bool Contains(LogLevel level, std::string_view text) const;
    std::size_t Count(std::string_view text) const;
    void Clear();
    // Everything captured, one message a line (for test failure output).
    std::string Text() const;

    void Add(LogLevel level, std::string_view message);
    // How many messages have been added in all, kept or not: a cheap "anything new?".
    std::uint64_t added() const;

  private:
    mutable std::mutex mutex_;
    std::vector<LogEntry> entries_;
    std::size_t keepLast_;
    std::uint64_t added_ = 0;
};

}  // namespace stage
