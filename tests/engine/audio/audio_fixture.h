// A fixed-clock engine with an offline audio system, and small clips made in code.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"

namespace audiotest {

// Stereo at the output rate; frame f holds (f + 1) / 1e6 on the left and its negative on the
// right, so every sample says where in the clip it came from.
std::shared_ptr<stage::AudioClip> RampClip(std::int64_t frames, std::string name = "ramp");
// A sine on both channels (or on the left only).
std::shared_ptr<stage::AudioClip> ToneClip(double hz, float amplitude, double seconds,
                                           bool leftOnly = false);

class AudioTest : public testing::Test {
  protected:
    static constexpr double kFrame = 1.0 / 30.0;  // 1,600 output frames

    AudioTest();
    ~AudioTest() override;

    void Frames(int count);
    // A new object with a source of `clip` (not playing: playOnAwake is off).
    stage::AudioSource& Source(const std::shared_ptr<stage::AudioClip>& clip,
                               std::string name = "source");

    stage::Engine engine;
    std::optional<stage::AudioSystem> audio;
};

// Collects the blocks a tap receives.
struct TapRecorder {
    std::vector<float> samples;
    std::vector<std::int64_t> blockStarts;
    std::vector<std::int64_t> blockFrames;

    stage::AudioTapCallback Callback() {
        return [this](const stage::AudioBlock& block) {
            blockStarts.push_back(block.firstFrame);
            blockFrames.push_back(block.frames());
            samples.insert(samples.end(), block.samples.begin(), block.samples.end());
        };
    }
};

}  // namespace audiotest
