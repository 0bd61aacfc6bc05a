// The editor's photo loader and music player on the fixed 1/30 s clock, with the export record
// and the switchable log (on), and without the editor: what they tell it through their events
// is written down in `heard`, in order. Files are written for the test: photos from the media
// fixtures and songs made with FFmpeg's encoders.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/stage.h"
#include "src/export/export_controller.h"
#include "src/music/audio_manager.h"
#include "src/shared/logger_helper.h"
#include "src/slideshow/image_controller.h"
#include "tests/engine/audio/tone_file_writer.h"
#include "tests/support/engine_frames.h"

namespace photomusictest {

class PhotoAndMusicTest : public ::testing::Test {
  protected:
    static constexpr double kFrame = 1.0 / 30;

    PhotoAndMusicTest()
        : engine(std::make_unique<stage::FixedClock>(kFrame), stage::EngineOptions{2}) {
        settings->isLogEnabled = true;
        stage::GameObject::Create("Logger").AddComponent<LoggerHelper>().appManager = settings;
        record = &stage::GameObject::Create("ExportController").AddComponent<ExportController>();
        photos = &stage::GameObject::Create("ImageController").AddComponent<ImageController>();
        auto& music = stage::GameObject::Create("AudioManager");
        source = &music.AddComponent<stage::AudioSource>();
        player = &music.AddComponent<AudioManager>();
        player->audioSourceAndroid = *source;
        Overhear();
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

    // Whether `name` was heard, and how often.
    std::size_t Heard(const std::string& name) const {
        return static_cast<std::size_t>(std::count(heard.begin(), heard.end(), name));
    }

    stage::LogCapture log;
    audiotest::TempDir folder;
    stage::Engine engine;
    std::shared_ptr<APPMANAGER> settings = std::make_shared<APPMANAGER>();
    ExportController* record = nullptr;
    ImageController* photos = nullptr;
    stage::AudioSource* source = nullptr;
    AudioManager* player = nullptr;
    // The events, by name; the photo counter as "k/n" ("0/n" when a load starts); the cover
    // the music player last asked for.
    std::vector<std::string> heard;
    std::vector<std::string> counter;
    bool coverUp = false;

  private:
    void Overhear() {
        ImageController::Events& loader = *ImageController::events;
        auto note = [this](const char* name) { return [this, name] { heard.push_back(name); }; };
        loader.listChosen.Add(note("list chosen"));
        loader.listEmpty.Add(note("list empty"));
        loader.almostReady.Add(note("almost ready"));
        loader.photosReady.Add(note("photos ready"));
        loader.showRestarted.Add(note("show restarted"));
        loader.loadStarted.Add([this](std::size_t count) {
            heard.push_back("load started");
            counter.push_back("0/" + std::to_string(count));
        });
        loader.photosCounted.Add([this](std::size_t done, std::size_t count) {
            counter.push_back(std::to_string(done) + "/" + std::to_string(count));
        });
        AudioManager::Events& music = *AudioManager::events;
        music.songChosen.Add(note("song chosen"));
        music.songLoading.Add(note("song loading"));
        music.songFailed.Add(note("song failed"));
        music.coverWanted.Add([this](bool shown) { coverUp = shown; });
    }
};

}  // namespace photomusictest
