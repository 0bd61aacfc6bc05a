// Test support: stepping an engine on its fixed clock while work on other threads (the
// workers, the web thread, the encoder) gets on in real time.
//
//   ASSERT_TRUE(RunFramesUntil(engine, [&] { return request.isDone(); }));
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "engine/core/engine.h"

namespace pulsereeltest {

// Runs frames until `done` holds, sleeping a moment between frames; false when it did not hold
// within `seconds` of wall time.
inline bool RunFramesUntil(stage::Engine& engine, const std::function<bool()>& done,
                           double seconds = 20) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        engine.RunFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

inline void RunFrames(stage::Engine& engine, int count) {
    for (int i = 0; i < count; ++i) engine.RunFrame();
}

}  // namespace pulsereeltest
