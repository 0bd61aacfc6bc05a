// The shipped editor scene "MainMenu" with the host app played by the host simulator, driven
// by scripted taps, drags and keys on the fixed clock. A record with photos and a live particle
// object are made on request.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/asset_database.h"
#include "engine/content/content_scene_loader.h"
#include "engine/content/content_source.h"
#include "engine/core/stage.h"
#include "engine/platform/application.h"
#include "engine/render/texture.h"
#include "engine/store/settings_store.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_script.h"
#include "player/host/host_simulator.h"
#include "src/app/package_manager.h"
#include "src/beat/synchronize_particle.h"
#include "src/beat/synchronize_particle_noice.h"
#include "src/editor/ui_manager.h"
#include "src/export/export_controller.h"
#include "src/slideshow/particle_effect_data.h"
#include "src/slideshow/transition_manager_optimized.h"

class EditorControlsTest : public ::testing::Test {
  protected:
    EditorControlsTest()
        : engine(std::make_unique<stage::FixedClock>(1.0 / 30), stage::EngineOptions{1}),
          input(engine) {
        folder = std::filesystem::path(::testing::TempDir()) /
                 ("editor-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder);
        stage::Application::SetPersistentDataPath(folder);
        stage::AssetDatabase::Main().UseSource(std::make_shared<stage::DirectorySource>(
            std::string(PULSEREEL_SOURCE_DIR) + "/content"));
        loader = std::make_unique<stage::ContentSceneLoader>(stage::AssetDatabase::Main());
        engine.scenes().SetLoader(loader.get());
        stage::EventSystem::Current().SetScreenSize(540, 960);

        stage::ApplicationIdentity identity;
        identity.identifier = "com.example.reel";
        stage::Application::SetIdentity(identity);
        host = std::make_shared<pulsereel::HostSimulator>(
            engine, pulsereel::HostSettings{"com.example.reel", "/sdcard/DCIM/Reels", ""});
        stage::JavaInterop::Install(host);
        stage::Application::SetPlatform(stage::RuntimePlatform::Android);
        stage::GameObject::Create("PackageManager").AddComponent<PackageManager>().SetContex();
    }
    ~EditorControlsTest() override {
        stage::Time::SetTimeScale(1);
        engine.scenes().SetLoader(nullptr);
        stage::JavaInterop::Install(nullptr);
        stage::Application::SetPlatform(stage::RuntimePlatform::Desktop);
    }

    // Loads the editor and lets it start. A stored resolution, if any, goes in first.
    UIManager& OpenEditor() {
        engine.scenes().LoadScene("MainMenu");
        Frames(2);
        // The start shows the first-run and loading overlays over everything; the user data
        // and the first slideshow start take them away, as here.
        UIManager::instance->firstTimeWaitPanel->SetActive(false);
        UIManager::instance->HideLoadingPanel();
        return *UIManager::instance;
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) engine.RunFrame();
    }
    ExportController& Record() { return *ExportController::instance; }

    // `count` photos in the record and the slideshow started.
    void PlayPhotos(int count) {
        ExportController& record = Record();
        record.imagesPath.assign(count, "photo.jpg");
        std::vector<std::uint8_t> pixels(8 * 8 * 4, 128);
        for (int i = 0; i < count; ++i)
            record.selectedImagesSprites.push_back(stage::Sprite::FromTexture(
                stage::Texture::FromPixels({8, 8, pixels.data(), 0}, stage::ColorSpace::Srgb)));
        TransitionManagerOptimized::instance->StartAnimation();
        Frames(1);
    }

    struct LiveParticle {
        ParticleEffectData* data;
        SynchronizeParticle* followsSpeed;  // follows the editor's sliders
        SynchronizeParticle* ownSpeed;      // keeps its own values
        SynchronizeParticleNoice* followsNoise;
        SynchronizeParticleNoice* ownNoise;
    };
    // A particle object with two speed and two noise effects, one of each following the
    // editor's settings, and `texts` editable texts; live once it has started.
    LiveParticle MakeParticle(int texts = 1) {
        stage::GameObject& root = stage::GameObject::Create("Particle", stage::TransformKind::Rect);
        auto& data = root.AddComponent<ParticleEffectData>();
        auto effect = [&root](const char* name) -> stage::GameObject& {
            return stage::GameObject::Create(name, root, stage::TransformKind::Rect);
        };
        LiveParticle live{&data, &effect("A").AddComponent<SynchronizeParticle>(),
                          &effect("B").AddComponent<SynchronizeParticle>(),
                          &effect("C").AddComponent<SynchronizeParticleNoice>(),
                          &effect("D").AddComponent<SynchronizeParticleNoice>()};
        live.followsSpeed->_IsAffectedToUserSetting = true;
        live.followsNoise->_IsAffectedToUserSetting = true;
        live.ownSpeed->max = 7;
        live.ownNoise->bias = 7;
        for (SynchronizeParticle* speed : {live.followsSpeed, live.ownSpeed})
            data.AllUsedSynchronizablePlugins._SynchronizeParticle.emplace_back(speed);
        for (SynchronizeParticleNoice* noise : {live.followsNoise, live.ownNoise})
            data.AllUsedSynchronizablePlugins._SynchronizeParticleNoice.emplace_back(noise);
        for (int i = 0; i < texts; ++i)
            data.ParticleText.emplace_back(
                effect(("Text " + std::to_string(i)).c_str()).AddComponent<stage::Text>());
        Frames(1);
        return live;
    }

    std::vector<std::string> HostCalls(const std::string& method) {
        std::vector<std::string> described;
        for (auto& c : host->CallsNamed(method)) described.push_back(c.Describe());
        return described;
    }
    stage::Slider& SliderNamed(const char* name) {
        return *stage::GameObject::FindByName(name)->GetComponent<stage::Slider>();
    }

    std::filesystem::path folder;
    stage::LogCapture log;
    stage::Engine engine;
    stage::InputScript input;
    std::unique_ptr<stage::ContentSceneLoader> loader;
    std::shared_ptr<pulsereel::HostSimulator> host;
};
