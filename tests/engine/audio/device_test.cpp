// The SDL2 device output, through SDL's file-writing "disk" driver so that it runs on a
// machine without sound hardware: what the mixer queues reaches the device callback.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "engine/core/log.h"
#include "tests/engine/audio/audio_fixture.h"
#include "tests/engine/audio/tone_file_writer.h"

namespace {

// Points SDL at its disk driver for the life of the object.
class DiskAudioDriver {
  public:
    explicit DiskAudioDriver(const std::filesystem::path& file) {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    }
    ~DiskAudioDriver() {
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
    }
};

TEST(AudioDevice, QueuedSoundReachesTheDeviceAndTheSpectrumFollowsIt) {
    audiotest::TempDir dir;
    const auto output = dir / "device.raw";
    std::optional<DiskAudioDriver> driver(output);

    stage::Engine engine(std::make_unique<stage::FixedClock>(1.0 / 60));
    auto clip = audiotest::ToneClip(1875, 0.5f, 5.0);
    {
        stage::AudioSystem audio(engine, {.output = stage::AudioOutputKind::Device});
        if (audio.outputKind() != stage::AudioOutputKind::Device)
            GTEST_SKIP() << "SDL has no disk audio driver here";
        auto& source = stage::GameObject::Create("music").AddComponent<stage::AudioSource>();
        source.clip = clip;
        source.Play();

        // The disk driver consumes in real time; wait (bounded) until it has taken a few
        // callbacks' worth, topping the queue up every frame as the window loop would.
        std::vector<float> bins(128);
        for (int frame = 0; frame < 1000; ++frame) {
            engine.Step(1.0 / 60);
            audio.GetSpectrumData(bins, 0, stage::FftWindow::Hamming);
            if (bins[10] > 0.4f && std::filesystem::exists(output) &&
                std::filesystem::file_size(output) > 64 * 1024)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_NEAR(bins[10], 0.5f, 0.02f) << "the spectrum reads what the device has been given";
        EXPECT_GT(audio.framesMixed(), 4096);
        engine.scenes().activeScene().DestroyAll();
    }
    driver.reset();

    // The file holds the float samples the callback handed over: the tone, at its level.
    auto bytes = audiotest::ReadBytes(output);
    ASSERT_GT(bytes.size(), 64u * 1024);
    const auto* samples = reinterpret_cast<const float*>(bytes.data());
    const std::size_t count = bytes.size() / sizeof(float);
    float loudest = 0;
    for (std::size_t i = 0; i < count; ++i) loudest = std::max(loudest, std::abs(samples[i]));
    EXPECT_NEAR(loudest, 0.5f, 0.01f);
}

// The first top-up fills an empty queue: to the configured depth after a normal frame, and
// to one and a half frames' worth after a slow one, so a stall does not starve the device.
TEST(AudioDevice, TheQueueCoversASlowFrame) {
    audiotest::TempDir dir;
    DiskAudioDriver driver(dir / "device.raw");
    struct Case {
        double frameSeconds;
        std::int64_t firstTopUp;
    };
    for (Case c : {Case{1.0 / 60, 4096}, Case{0.2, 14400}, Case{2.0, 16384}}) {
        stage::Engine engine(std::make_unique<stage::FixedClock>(c.frameSeconds));
        stage::AudioSystem audio(engine, {.output = stage::AudioOutputKind::Device});
        if (audio.outputKind() != stage::AudioOutputKind::Device)
            GTEST_SKIP() << "SDL has no disk audio driver here";
        engine.Step(c.frameSeconds);
        EXPECT_EQ(audio.framesMixed(), c.firstTopUp) << c.frameSeconds << " s frame";
    }
}

}  // namespace
