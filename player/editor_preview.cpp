#include "player/editor_preview.h"

#include <cctype>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "engine/content/asset_database.h"
#include "engine/media/photo_texture.h"
#include "engine/render/sprite.h"
#include "src/editor/ui_manager.h"
#include "src/export/export_controller.h"
#include "src/slideshow/projector.h"
#include "src/slideshow/transition_manager_optimized.h"

namespace pulsereel {

void StartEditorPreview(const EditorPreviewOptions& options) {
    ExportController* record = ExportController::instance.Get();
    TransitionManagerOptimized* player = TransitionManagerOptimized::instance.Get();
    Projector* projector = Projector::instance.Get();
    UIManager* editor = UIManager::instance.Get();
    if (!record || !player || !projector || !editor)
        throw std::runtime_error("--photos needs the editor scene (--scene MainMenu)");

    if (!options.transition.empty()) {
        // A name, not a path: it may not reach outside the transitions folder.
        for (char c : options.transition)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-')
                throw std::runtime_error("--transition " + options.transition +
                                         ": a transition's name has only letters, digits, _ and -");
        // Kept for the whole run: the record and the player only hold it weakly.
        static std::shared_ptr<stage::Template> chosen;
        const std::string path = "templates/transitions/" + options.transition + ".json";
        try {
            chosen = stage::AssetDatabase::Main().Load<stage::Template>(path);
        } catch (const std::exception& e) {
            throw std::runtime_error("--transition " + options.transition + ": " + e.what());
        }
        player->repeatTranstionPrefab = chosen.get();
        record->exportableTransition = chosen.get();
    } else {
        record->exportableTransition = player->repeatTranstionPrefab;
    }

    record->imagesPath = options.photos;
    record->selectedImagesSprites.clear();
    for (const std::string& path : options.photos) {
        stage::LoadedPhotoTexture photo = stage::PhotoTexture::Load(path);
        if (!photo.ok()) {
            std::fprintf(stderr, "pulsereel: photo %s: %s\n", path.c_str(), photo.error.c_str());
            continue;
        }
        record->selectedImagesSprites.push_back(stage::Sprite::FromTexture(photo.texture));
    }
    if (options.length > 0) record->slideCompleteDuration = options.length;

    projector->SetNewCanvasMode(options.canvas);
    editor->firstTimeWaitPanel->SetActive(false);
    editor->PlayEntryAnimation();
    editor->OpenParticlePanel();
    player->StartAnimation();
    projector->PlayFadeInOut();
}

}  // namespace pulsereel
