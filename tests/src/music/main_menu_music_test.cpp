// The editor scene "MainMenu" as shipped holds the music player, wired to the scene's one audio
// source and the sample song, and the photo loader it waits on.
#include <gtest/gtest.h>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/content/asset_database.h"
#include "engine/content/content_scene_loader.h"
#include "engine/content/content_source.h"
#include "engine/core/stage.h"
#include "src/music/audio_manager.h"
#include "src/slideshow/image_controller.h"

namespace {

// Points the process-wide asset database at the source tree's content folder, loads the scene
// through a loader over it, and runs one frame. The checks then compare the music player's
// references with objects found independently by name and type, so a broken link in the scene file
// shows up here.
TEST(MainMenuMusic, TheEditorHoldsTheMusicPlayerWithTheSampleSongAndThePhotoLoader) {
    stage::LogCapture log;
    stage::Engine engine(std::make_unique<stage::FixedClock>(1.0 / 30), stage::EngineOptions{1});
    // The scene loader below reads from this same database, so the source must be set before
    // LoadScene.
    stage::AssetDatabase::Main().UseSource(
        std::make_shared<stage::DirectorySource>(std::string(PULSEREEL_SOURCE_DIR) + "/content"));
    stage::ContentSceneLoader loader(stage::AssetDatabase::Main());
    engine.scenes().SetLoader(&loader);
    engine.scenes().LoadScene("MainMenu");
    engine.RunFrame();

    AudioManager* music = AudioManager::instance.Get();
    ASSERT_NE(music, nullptr);
    stage::GameObject* sourceObject = stage::GameObject::FindByName("Music");
    ASSERT_NE(sourceObject, nullptr);
    EXPECT_EQ(music->audioSourceAndroid.Get(), sourceObject->GetComponent<stage::AudioSource>());
    ASSERT_NE(music->audioClip.Get(), nullptr);
    EXPECT_EQ(music->audioClip->contentPath(), "sample/songs/speeditup.ogg");
    EXPECT_GT(music->audioClip->length(), 1.0f);
    EXPECT_EQ(music->audioSourceAndroid->clip.Get(), music->audioClip.Get())
        << "the default song plays until a chosen one has loaded";
    EXPECT_NE(ImageController::instance.Get(), nullptr);
    // The loader is declared after the engine and so is destroyed before it; clearing the pointer
    // keeps the engine from holding a dead one.
    engine.scenes().SetLoader(nullptr);
}

}  // namespace
