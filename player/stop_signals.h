// pulsereel — SIGTERM, SIGINT and SIGHUP as a request to stop, noticed by the frame loop.
//
// While a StopSignals lives, those signals only note which one came; the loop that owns it
// asks received() once a frame, stops, and lets its objects go as usual (a recording under way
// is abandoned and its file deleted on the way). The previous handlers come back when it goes.
// One at a time; the handler is async-signal-safe (it stores one integer).
#pragma once

#include <csignal>
#include <string>

namespace pulsereel {

class StopSignals {
  public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The signal that came, or 0.
    int received() const;
    // The conventional exit code of a program stopped by `signal`.
    static int ExitCode(int signal) { return 128 + signal; }
    // "SIGTERM", "SIGINT", "SIGHUP".
    static std::string Name(int signal);

  private:
    struct sigaction previous_[3];
};

}  // namespace pulsereel
