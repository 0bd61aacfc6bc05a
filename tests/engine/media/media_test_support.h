// Test support for engine/media: an engine on the fixed 1/30 s clock with real workers,
// and a bounded wait for background work.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace stage::testing {

class MediaEngineTest : public ::testing::Test {
  protected:
    MediaEngineTest() : engine(std::make_unique<FixedClock>(1.0 / 30.0), EngineOptions{3}) {}

    // Runs frames until `done` holds, sleeping between frames so that workers get on;
    // false after `seconds` of wall time.
    bool FramesUntil(const std::function<bool()>& done, double seconds = 20) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            engine.RunFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    void Frames(int count) {
        for (int i = 0; i < count; ++i) engine.RunFrame();
    }

    LogCapture log;
    Engine engine;
};

inline std::string Fixture(const std::string& name) {
    return std::string(MEDIA_FIXTURES) + "/" + name;
}

}  // namespace stage::testing
