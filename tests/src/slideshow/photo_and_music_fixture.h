// The editor's photo loader and music player on the fixed 1/30 s clock, among the editor's
// objects they reach (tests/support/editor_stand_in.h), with files written for the test: photos
// from the media fixtures and songs made with FFmpeg's encoders.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/stage.h"
#include "tests/engine/audio/tone_file_writer.h"
#include "tests/support/editor_stand_in.h"
#include "tests/support/engine_frames.h"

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

    // Runs frames until `done` holds while the workers decode; false after 10 s of wall time.
    bool FramesUntil(const std::function<bool()>& done) {
        return pulsereeltest::RunFramesUntil(engine, done, 10);
    }
    // Runs frames for `duration` of real time, for work on the workers that nothing observes.
    void FramesFor(std::chrono::milliseconds duration) {
        const auto end = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < end) {
            engine.RunFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void Frames(int count) { pulsereeltest::RunFrames(engine, count); }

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
