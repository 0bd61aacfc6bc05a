// Test support for beat sources: an engine stepped at a chosen frame rate, with the published
// loudness set before each frame.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/stage.h"
#include "src/beat/audio_spectrum.h"

class BeatTest : public ::testing::Test {
  protected:
    BeatTest() : engine(std::make_unique<stage::FixedClock>(1.0 / 60.0), stage::EngineOptions{1}) {}

    // One frame of `dt` seconds with the published value `value`.
    void Frame(float value, double dt = 1.0 / 60.0) {
        AudioSpectrum::spectrumValue = value;
        engine.Step(dt);
    }

    stage::LogCapture log;
    stage::Engine engine;
};
