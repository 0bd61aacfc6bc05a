// The slideshow's logic tests: an engine on the fixed 1/30 s clock with the export record, the
// switchable log turned on, small test templates (tests/src/slideshow/content) and photos
// made in memory. The active scene's name is the test's choice, because the player and the
// projector behave differently in the editor ("MainMenu") and the render scene.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/asset_database.h"
#include "engine/content/content_source.h"
#include "engine/core/stage.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "src/export/export_controller.h"
#include "src/shared/logger_helper.h"

namespace slideshowtest {

class SlideshowFixture {
  public:
    explicit SlideshowFixture(const std::string& sceneName)
        : engine(std::make_unique<stage::FixedClock>(1.0 / 30), stage::EngineOptions{1}) {
        stage::AssetDatabase::Main().UseSource(std::make_shared<stage::DirectorySource>(
            std::string(PULSEREEL_SOURCE_DIR) + "/tests/src/slideshow/content"));
        stage::SceneManager& scenes = engine.scenes();
        stage::Scene& previous = scenes.activeScene();
        stage::Scene& scene = scenes.CreateScene(sceneName);
        scenes.SetActiveScene(scene);
        scenes.UnloadScene(previous);
        settings = std::make_shared<APPMANAGER>();
        settings->isLogEnabled = true;
        stage::GameObject::Create("Logger").AddComponent<LoggerHelper>().appManager = settings;
        record = &stage::GameObject::Create("ExportController").AddComponent<ExportController>();
    }

    // `count` photos of 8×6 pixels, each of its own grey, as the photo loader leaves them.
    void GivePhotos(std::size_t count, std::size_t paths = 0) {
        record->selectedImagesSprites.clear();
        for (std::size_t i = 0; i < count; ++i) {
            std::vector<std::uint8_t> pixels(8 * 6 * 4, static_cast<std::uint8_t>(20 * i + 10));
            auto texture = stage::Texture::FromPixels(
                {8, 6, pixels.data(), 0}, stage::ColorSpace::Srgb, {}, "photo" + std::to_string(i));
            record->selectedImagesSprites.push_back(stage::Sprite::FromTexture(texture));
        }
        record->imagesPath.assign(paths ? paths : count, "photo.jpg");
    }
    stage::Ref<stage::Template> LoadTemplate(const std::string& name) {
        templates.push_back(
            stage::AssetDatabase::Main().Load<stage::Template>("templates/" + name + ".json"));
        return stage::Ref<stage::Template>(templates.back().get());
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) engine.RunFrame();
    }

    stage::LogCapture log;
    stage::Engine engine;
    std::shared_ptr<APPMANAGER> settings;
    ExportController* record = nullptr;
    std::vector<std::shared_ptr<stage::Template>> templates;
};

}  // namespace slideshowtest
