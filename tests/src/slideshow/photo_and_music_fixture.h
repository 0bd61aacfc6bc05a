// The editor's photo loader and music player on the fixed 1/30 s clock, among the editor's
// objects they reach (tests/support/editor_stand_in.h), with files written for the test: photos
// from the media fixtures and songs made with FFmpeg's encoders.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/stage.h"
#include "tests/engine/audio/tone_file_writer.h"
#include "tests/support/editor_stand_in.h"

namespace photomusictest {

class PhotoAndMusicTest : public ::testing::Test {
  protected:
    static constexpr double kFrame = 1.0 / 30;

    PhotoAndMusicTest()
        : engine(std::make_unique<stage::FixedClock>(kFrame), stage::EngineOptions{2}) {
        editor = std::make_unique<pulsereeltest::EditorStandIn>();
        record = editor->record;
        ui = editor->ui;
        photos = editor->photos;
        source = editor->source;
        player = editor->player;
        engine.RunFrame();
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
    std::unique_ptr<pulsereeltest::EditorStandIn> editor;
    ExportController* record = nullptr;
    UIManager* ui = nullptr;
    ImageController* photos = nullptr;
    stage::AudioSource* source = nullptr;
    AudioManager* player = nullptr;
};

}  // namespace photomusictest
