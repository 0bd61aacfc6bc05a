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
#include "tests/support/engine_frames.h"

namespace stage::testing {

class MediaEngineTest : public ::testing::Test {
  protected:
    MediaEngineTest() : engine(std::make_unique<FixedClock>(1.0 / 30.0), EngineOptions{3}) {}

    // Runs frames until `done` holds while the workers get on; false after `seconds` of wall
    // time.
    bool FramesUntil(const std::function<bool()>& done, double seconds = 20) {
        return pulsereeltest::RunFramesUntil(engine, done, seconds);
    }
    void Frames(int count) { pulsereeltest::RunFrames(engine, count); }

    LogCapture log;
    Engine engine;
};

inline std::string Fixture(const std::string& name) {
    return std::string(MEDIA_FIXTURES) + "/" + name;
}

}  // namespace stage::testing
