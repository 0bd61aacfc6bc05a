// Test and bench support: the editor scene's objects around the photo loader and the music
// player, made in code: the export record, the switchable log (on), an editor (UIManager) with
// the loading panel, photo progress screen, preview cover, replay panel and particle panel it
// shows of their news, the photo loader and the music player with its source. The objects go
// into the active scene of the running engine. Main thread.
#pragma once

#include <memory>
#include <string>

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

namespace pulsereeltest {

struct EditorStandIn {
    std::shared_ptr<APPMANAGER> settings = std::make_shared<APPMANAGER>();
    ExportController* record = nullptr;
    UIManager* ui = nullptr;
    ImageController* photos = nullptr;
    stage::AudioSource* source = nullptr;
    AudioManager* player = nullptr;

    EditorStandIn() {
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
    }

    static stage::GameObject& Child(stage::GameObject& parent, const std::string& name,
                                    bool active = true) {
        auto& child = stage::GameObject::Create(name, parent, stage::TransformKind::Rect);
        child.SetActive(active);
        return child;
    }
};

}  // namespace pulsereeltest
