// The editor's photo loader and music player on the fixed 1/30 s clock: the export record, the
// switchable log on, an editor with the overlays both of them touch (loading panel, photo
// progress screen, preview cover, replay panel, the particle panel they open at the end), the
// music source, and files written for the test: photos from the media fixtures and songs made
// with FFmpeg's encoders.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "engine/audio/audio_source.h"
#include "engine/core/stage.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "src/editor/ui_manager.h"
#include "src/export/export_controller.h"
#include "src/music/audio_manager.h"
#include "src/shared/logger_helper.h"
#include "src/slideshow/image_controller.h"
#include "tests/engine/audio/tone_file_writer.h"

namespace photomusictest {

class PhotoAndMusicTest : public ::testing::Test {
  protected:
    static constexpr double kFrame = 1.0 / 30;

    PhotoAndMusicTest()
        : engine(std::make_unique<stage::FixedClock>(kFrame), stage::EngineOptions{2}) {
        settings->isLogEnabled = true;
        stage::GameObject::Create("Logger").AddComponent<LoggerHelper>().appManager = settings;
        record = &stage::GameObject::Create("ExportController").AddComponent<ExportController>();

        auto& editor = stage::GameObject::Create("Editor", stage::TransformKind::Rect);
        ui = &editor.AddComponent<UIManager>();
        ui->header = Child(editor, "Header");
        ui->bottomMenu = Child(editor, "BottomMenu");
        ui->headerText = Child(editor, "Title").AddComponent<stage::Text>();
        stage::GameObject& particleButton = Child(editor, "ParticleButton");
        Child(particleButton, "Icon").AddComponent<stage::Image>();
        ui->particleBtn = particleButton;
        ui->particlePanel = Child(editor, "ParticlePanel", false);
        stage::GameObject& loading = Child(editor, "Loading", false);
        loading.AddComponent<stage::Image>();
        ui->loadingPanel = loading;
        ui->imageCroppingPanel = Child(editor, "PhotoProgress", false);
        ui->imageCroppingSlider = Child(editor, "Progress").AddComponent<stage::Slider>();
        ui->currentImageStatus = Child(editor, "Counter").AddComponent<stage::Text>();
        ui->waitText = Child(editor, "Wait").AddComponent<stage::Text>();
        ui->replayPanel = Child(editor, "Replay", false);
        ui->previewLoadingPanel = Child(editor, "PreviewCover", false);

        photos = &stage::GameObject::Create("ImageController").AddComponent<ImageController>();
        auto& music = stage::GameObject::Create("AudioManager");
        source = &music.AddComponent<stage::AudioSource>();
        player = &music.AddComponent<AudioManager>();
        player->audioSourceAndroid = *source;
        engine.RunFrame();
    }

    static stage::GameObject& Child(stage::GameObject& parent, const std::string& name,
                                    bool active = true) {
        auto& child = stage::GameObject::Create(name, parent, stage::TransformKind::Rect);
        child.SetActive(active);
        return child;
    }

    // A media fixture picture by name.
    static std::string Photo(const std::string& name) {
        return std::string(PULSEREEL_SOURCE_DIR) + "/tests/engine/media/fixtures/" + name;
    }
    // A song of `seconds` written into the test's folder.
    std::string Song(const std::string& name, double seconds = 1.0) {
        audiotest::ToneSpec spec;
        spec.extension = std::filesystem::path(name).extension().string().substr(1);
        spec.seconds = seconds;
        std::string path = (folder / name).string();
        audiotest::WriteTone(path, spec);
        return path;
    }

    // Runs frames until `done` holds; false when it did not within 10 s of real time. Decoding
    // runs on the workers in real time, so a frame that finds nothing new waits a moment.
    template <class Condition>
    bool FramesUntil(Condition done) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > giveUp) return false;
            engine.RunFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Runs frames for `duration` of real time, for work on the workers that nothing observes.
    void FramesFor(std::chrono::milliseconds duration) {
        const auto end = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < end) {
            engine.RunFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) engine.RunFrame();
    }

    stage::LogCapture log;
    audiotest::TempDir folder;
    stage::Engine engine;
    std::shared_ptr<APPMANAGER> settings = std::make_shared<APPMANAGER>();
    ExportController* record = nullptr;
    UIManager* ui = nullptr;
    ImageController* photos = nullptr;
    stage::AudioSource* source = nullptr;
    AudioManager* player = nullptr;
};

}  // namespace photomusictest
