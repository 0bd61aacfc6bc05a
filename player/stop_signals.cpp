/*
 * Installs one handler for a fixed set of signals and keeps the latest signal number in a global
 * that the owner polls; the destructor puts the earlier handlers back.
 */
#include "player/stop_signals.h"

namespace pulsereel {

namespace {

constexpr int kSignals[3] = {SIGTERM, SIGINT, SIGHUP};

volatile std::sig_atomic_t g_received = 0;

extern "C" void NoteSignal(int signal) {
    g_received = signal;
}

}  // namespace

StopSignals::StopSignals() {
    // Cleared before the handlers go in, so a signal noted under an earlier instance is not
    // reported again.
    g_received = 0;
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    // Slow calls go on after the handler; the loop notices at its next frame.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &previous_[i]);
}

StopSignals::~StopSignals() {
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &previous_[i], nullptr);
}

int StopSignals::received() const {
    return g_received;
}

std::string StopSignals::Name(int signal) {
    switch (signal) {
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "signal " + std::to_string(signal);
    }
}

}  // namespace pulsereel
