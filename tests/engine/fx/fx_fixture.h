// Test support for the effects module: an engine on the fixed 1/30 s clock and helpers to
// make particle systems with a fixed seed and no surprises (no emission shape spread, no
// gravity) that each test then shapes to its needs.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/stage.h"
#include "engine/fx/particle_system.h"

namespace stage::testing {

class FxTest : public ::testing::Test {
  protected:
    static constexpr double kFrame = 1.0 / 30.0;

    FxTest() : engine(std::make_unique<FixedClock>(kFrame), EngineOptions{1}) {}

    void Frames(int count) {
        for (int i = 0; i < count; ++i) engine.RunFrame();
    }

    // A looping system with a fixed seed that starts playing on the next frame.
    ParticleSystem& MakeSystem(const std::string& name = "particles", std::uint32_t seed = 1234) {
        auto& system = GameObject::Create(name).AddComponent<ParticleSystem>();
        system.useAutoRandomSeed = false;
        system.randomSeed = seed;
        system.main.startLifetime = 100.0f;
        return system;
    }

    LogCapture log;
    Engine engine;
};

}  // namespace stage::testing
