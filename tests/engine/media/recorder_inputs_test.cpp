#include <cmath>
#include <filesystem>
#include <numbers>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/game_object.h"
#include "engine/media/mp4_recorder.h"
#include "engine/media/mp4_writer.h"
#include "engine/media/recorder_audio_input.h"
#include "engine/media/recorder_camera_input.h"
#include "engine/media/recording_clock.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/render/render_texture.h"
#include "tests/engine/media/media_test_support.h"
#include "tests/engine/media/moving_square.h"
#include "tests/engine/media/mp4_probe.h"

namespace stage::testing {

STAGE_REGISTER(MovingSquare) {}

namespace {

std::shared_ptr<AudioClip> ToneClip(double seconds) {
    const int rate = 48000;
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<float> samples(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        samples[i * 2] = samples[i * 2 + 1] =
            0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * i / rate));
    }
    return AudioClip::Create("tone", std::move(samples), 2, rate);
}

// The whole chain of an offline export: a camera rendering a moving square into a render
// texture on the headless GL device, the offline mixer playing a tone, and both inputs
// feeding one recording by the recording clock.
TEST(RecorderInputs, CameraAndSourceFeedARecordingFrameExactly) {
    LogCapture log;
    Engine engine(std::make_unique<FixedClock>(1.0 / 30.0), EngineOptions{2});
    AudioSystem audio(engine);
    RenderSystem& render = engine.Service<RenderSystem>();
    render.StartHeadless(64, 64);

    auto target = RenderTexture::Create(96, 160, DepthBuffer::Depth16);
    auto& cameraObject = GameObject::Create("Camera");
    Camera* camera = &cameraObject.AddComponent<Camera>();
    camera->SetTargetTexture(target);
    camera->backgroundColor = Color{0.1f, 0.2f, 0.4f, 1};
    GameObject::Create("Square").AddComponent<MovingSquare>();
    auto clip = ToneClip(4);
    auto& speaker = GameObject::Create("Speaker");
    AudioSource* source = &speaker.AddComponent<AudioSource>();
    source->clip = Ref<AudioClip>(clip.get());
    source->Play();
    engine.RunFrame();

    RecorderSettings settings;
    settings.width = 96;
    settings.height = 160;
    auto recorder = std::make_unique<Mp4Recorder>(settings);
    RecordingClock clock;
    auto cameraInput = std::make_unique<RecorderCameraInput>(*recorder, clock, *camera);
    auto audioInput = std::make_unique<RecorderAudioInput>(*recorder, clock, *source);
    for (int i = 0; i < 60; ++i) engine.RunFrame();
    audioInput->Dispose();
    cameraInput->Dispose();
    EXPECT_TRUE(audioInput->disposed());
    EXPECT_TRUE(cameraInput->disposed());
    EXPECT_TRUE(source->isPlaying());  // recorded, and still audible
    // Disposed inputs feed nothing more, though the camera renders and the source plays on.
    for (int i = 0; i < 10; ++i) engine.RunFrame();

    auto finished = recorder->FinishWriting();
    for (int i = 0; i < 5000 && !finished.isDone(); ++i) {
        engine.RunFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(finished.isDone());
    ASSERT_FALSE(finished.failed()) << finished.error();
    const Mp4Probe probe = ProbeMp4(finished.result());
    std::filesystem::remove(finished.result());
    ASSERT_TRUE(probe.error.empty()) << probe.error;
    EXPECT_EQ(probe.video.width, 96);
    EXPECT_EQ(probe.video.height, 160);
    // Frames 0..59 after the start: one per engine frame, none lost to the read-back delay.
    EXPECT_EQ(probe.video.packets, 60);
    EXPECT_NEAR(probe.video.duration, 2.0, 1e-6);
    EXPECT_NEAR(probe.audio.duration, probe.video.duration, 1.0 / 30.0);
    EXPECT_GT(probe.audioRms, 0.25);
    EXPECT_FALSE(log.Contains(LogLevel::Error, "recorder")) << log.Text();
    // The camera input's read-back is the main thread's share in the recorder's times.
    EXPECT_GT(recorder->times()->readback.seconds(), 0);
}

TEST(RecorderInputs, ARecordingAtAnotherRateThanTheMixerTakesNoAudioInput) {
    Engine engine(std::make_unique<FixedClock>(1.0 / 30.0), EngineOptions{1});
    AudioSystem audio(engine);
    AudioSource& source = GameObject::Create("Speaker").AddComponent<AudioSource>();
    RecorderSettings settings;
    settings.width = 64;
    settings.height = 64;
    settings.sampleRate = 44100;
    Mp4Recorder recorder(settings);
    RecordingClock clock;
    try {
        RecorderAudioInput input(recorder, clock, source);
        ADD_FAILURE() << "a 44.1 kHz recording took the 48 kHz mix";
    } catch (const RecorderError& e) {
        EXPECT_NE(std::string(e.what()).find("44100 Hz"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace stage::testing
