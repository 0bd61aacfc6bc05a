#include "player/editor_preview.h"

#include <cctype>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "engine/content/asset_database.h"
#include "engine/media/photo_residency.h"
#include "engine/media/photo_texture.h"
#include "engine/render/sprite.h"
#include "src/editor/ui_manager.h"
#include "src/export/export_controller.h"
#include "src/music/audio_manager.h"
#include "src/shared/utility.h"
#include "src/slideshow/image_controller.h"
#include "src/slideshow/projector.h"
#include "src/slideshow/transition_manager_optimized.h"

namespace pulsereel {
namespace {

// A template of `folder` by the name given to `option`. A name, not a path: it may not reach
// outside its folder.
std::shared_ptr<stage::Template> NamedTemplate(const std::string& option, const std::string& folder,
                                               const std::string& name) {
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-')
            throw std::runtime_error(option + " " + name + ": a " + folder +
                                     " name has only letters, digits, _ and -");
    const std::string path = "templates/" + folder + "s/" + name + ".json";
    try {
        return stage::AssetDatabase::Main().Load<stage::Template>(path);
    } catch (const std::exception& e) {
        throw std::runtime_error(option + " " + name + ": " + e.what());
    }
}

// The particle object made as the catalogue makes it: under the composition's particle parent,
// fitted to it and grown in.
void PlaceParticle(ExportController& record, const EditorPreviewOptions& options) {
    stage::GameObject* composition = stage::GameObject::FindByName("Composition");
    stage::Transform* parent =
        composition ? composition->transform().Find("Particle Parent") : nullptr;
    if (!parent)
        throw std::runtime_error("--particle: the scene has no Composition/Particle Parent");
    // Kept for the whole run: the record only holds it weakly.
    static std::shared_ptr<stage::Template> chosen;
    chosen = NamedTemplate("--particle", "particle", options.particle);
    if (!options.text.empty()) record.inputedText = options.text;
    record.exportableParticle = chosen.get();
    stage::GameObject& particle = chosen->Instantiate(&parent->gameObject());
    if (stage::RectTransform* rect = particle.rectTransform())
        Utility::SetDefaultSettingToGo(*rect);
}

}  // namespace

void StartEditorPreview(const EditorPreviewOptions& options) {
    ExportController* record = ExportController::instance.Get();
    TransitionManagerOptimized* player = TransitionManagerOptimized::instance.Get();
    Projector* projector = Projector::instance.Get();
    UIManager* editor = UIManager::instance.Get();
    if (!record || !player || !projector || !editor)
        throw std::runtime_error("--photos needs the editor scene (--scene MainMenu)");

    if (!options.transition.empty()) {
        // Kept for the whole run: the record and the player only hold it weakly.
        static std::shared_ptr<stage::Template> chosen;
        chosen = NamedTemplate("--transition", "transition", options.transition);
        player->repeatTranstionPrefab = chosen.get();
        record->exportableTransition = chosen.get();
    } else {
        record->exportableTransition = player->repeatTranstionPrefab;
    }

    if (std::string refusal = ImageController::TooManyPhotos(options.photos.size());
        !refusal.empty())
        throw std::runtime_error("--photos: " + refusal);
    record->imagesPath = options.photos;
    record->selectedImagesSprites.clear();
    // As the editor's own loader keeps them: only the photos near the slide on show resident.
    const auto residency = stage::PhotoResidency::Create(ImageController::kResidency);
    for (const std::string& path : options.photos) {
        stage::LoadedPhotoTexture photo = stage::PhotoTexture::Load(path);
        if (!photo.ok()) {
            std::fprintf(stderr, "pulsereel: photo %s: %s\n", path.c_str(), photo.error.c_str());
            continue;
        }
        record->selectedImagesSprites.push_back(stage::Sprite::FromTexture(photo.texture));
        if (auto resident = std::dynamic_pointer_cast<stage::ResidentPhotoTexture>(photo.texture))
            residency->Add(resident);
    }
    if (options.length > 0) record->slideCompleteDuration = options.length;
    // The photos are in, as the intake reports them once loaded: the music player's cover
    // waits on this and the song restarts the show when it arrives.
    if (ImageController* photos = ImageController::instance.Get())
        photos->imageStatus = ImageStatus::Loaded;
    AudioManager* music = AudioManager::instance.Get();
    if (music) music->isImageLoaded = true;

    if (!options.song.empty()) {
        if (!music) throw std::runtime_error("--song needs the editor's music player");
        music->GetSelectedMusicPath(options.song);
    }
    projector->SetNewCanvasMode(options.canvas);
    if (!options.particle.empty()) PlaceParticle(*record, options);
    editor->firstTimeWaitPanel->SetActive(false);
    editor->PlayEntryAnimation();
    editor->OpenParticlePanel();
    player->StartAnimation();
    projector->PlayFadeInOut();
}

}  // namespace pulsereel
