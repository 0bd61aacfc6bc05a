// The catalogues and the user-data intake on the fixed 1/30 s clock, in the editor scene
// "MainMenu": the export record, the switchable log on, an editor with the overlays and
// selection marks the catalogues touch, the photo loader, the music player, the projector, the
// slideshow player, and ButtonGenerator, TransactionManager and ParticleManager with small
// built-in catalogues made in code from the test templates (tests/src/catalogue/content).
// Web catalogues point at real content bundles packed into the test's own folder.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/content/asset_database.h"
#include "engine/content/bundle_writer.h"
#include "engine/content/content_source.h"
#include "engine/core/stage.h"
#include "engine/platform/application.h"
#include "engine/render/camera.h"
#include "engine/render/render_texture.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "src/catalogue/button_generator.h"
#include "src/catalogue/catalogue_templates.h"
#include "src/catalogue/particle_manager.h"
#include "src/catalogue/transaction_manager.h"
#include "src/editor/ui_manager.h"
#include "src/export/export_controller.h"
#include "src/music/audio_manager.h"
#include "src/shared/logger_helper.h"
#include "src/slideshow/image_controller.h"
#include "src/slideshow/projector.h"
#include "src/slideshow/transition_manager_optimized.h"
#include "tests/engine/audio/tone_file_writer.h"
#include "tests/support/editor_stand_in.h"

namespace cataloguetest {

// How many built-in entries a rig gets, and their ids.
struct CatalogueIds {
    // A rig takes these lists in order, and an entry's place in its list, not its id, decides its
    // template, name and thumbnail. With the defaults, particle id 2 sits at index 1.
    std::vector<int> transitionIds{1, 2, 3};
    std::vector<int> particleIds{1, 2};
};

// The constructor builds the scene in layers, and the public members then hand each piece to the
// tests. Members are destroyed in reverse order of declaration: the content held in the shared
// pointers goes first, then the editor, then the engine, and only then the folder and the log.
// Keep anything that needs the engine or the folder declared below them.
class CatalogueRig {
  public:
    static constexpr double kFrame = 1.0 / 30;

    // The order of the steps matters. The content source and the scene must be in place before
    // anything loads a template or creates an object, and the catalogues come last because they
    // use the marks made by BuildEditor and the slides made by BuildPreview.
    explicit CatalogueRig(CatalogueIds ids = {})
        : engine(std::make_unique<stage::FixedClock>(kFrame), stage::EngineOptions{2}) {
        // The engine's store opens on first use, in the test's own folder.
        stage::Application::SetPersistentDataPath(folder.path() / "persistent");
        // The cache is reached through Main(), so it is shared by all the rigs in one process.
        // Clearing it here and again in the destructor keeps one test's bundles out of the next
        // test's checks on its contents.
        stage::BundleCache::Main().Clear();
        // Template paths are relative to this folder, so Template("first") loads
        // templates/first.json from the test content.
        stage::AssetDatabase::Main().UseSource(std::make_shared<stage::DirectorySource>(
            std::string(PULSEREEL_SOURCE_DIR) + "/tests/src/catalogue/content"));
        // The old scene is remembered before the switch, because activeScene() gives the new one
        // afterwards. It is unloaded only once "MainMenu" is active, and everything created below
        // then belongs to that scene.
        stage::SceneManager& scenes = engine.scenes();
        stage::Scene& previous = scenes.activeScene();
        scenes.SetActiveScene(scenes.CreateScene("MainMenu"));
        scenes.UnloadScene(previous);

        // The record, the log, the editor's overlays, the photo loader and the music player.
        editor = std::make_unique<pulsereeltest::EditorStandIn>();
        settings = editor->settings;
        record = editor->record;
        ui = editor->ui;
        photos = editor->photos;
        source = editor->source;
        audio = editor->player;
        BuildEditor();
        BuildPreview();
        player->sceneAudioSource = *source;
        BuildCatalogues(ids);
        // Tests read the built-in buttons straight after construction, so this frame has to stay
        // behind BuildCatalogues, which fills the entry lists after adding the components.
        engine.RunFrame();
    }
    // A destructor's body runs before the members are destroyed, so the bundles are dropped while
    // the engine still exists.
    ~CatalogueRig() { stage::BundleCache::Main().Clear(); }

    // The child is switched on or off before it is returned, so with `active` false any component
    // the caller adds lands on an object that is already inactive.
    static stage::GameObject& Child(stage::GameObject& parent, const std::string& name,
                                    bool active = true) {
        auto& child = stage::GameObject::Create(name, parent, stage::TransformKind::Rect);
        child.SetActive(active);
        return child;
    }
    // The returned Ref does not keep the template alive; the shared pointer in `kept` does, for as
    // long as the rig lives. Asking for the same name twice just adds a second holder.
    stage::Ref<stage::Template> Template(const std::string& name) {
        kept.push_back(
            stage::AssetDatabase::Main().Load<stage::Template>("templates/" + name + ".json"));
        return stage::Ref<stage::Template>(kept.back().get());
    }
    std::shared_ptr<stage::Sprite> Picture(const std::string& name) {
        // Sixteen pixels of four bytes each make 64 bytes, all with the same value. Tests only ask
        // whether a picture is there or which one it is, so its content does not matter.
        std::vector<std::uint8_t> pixels(4 * 4 * 4, 200);
        auto texture =
            stage::Texture::FromPixels({4, 4, pixels.data(), 0}, stage::ColorSpace::Srgb, {}, name);
        sprites.push_back(stage::Sprite::FromTexture(texture));
        return sprites.back();
    }

    // A media fixture picture by name.
    static std::string Photo(const std::string& name) {
        return std::string(PULSEREEL_SOURCE_DIR) + "/tests/engine/media/fixtures/" + name;
    }
    // The one-second tone is written on the first call, and later calls find the file and return
    // the same path. A test that changes the file therefore sees its own version again.
    std::string Song() {
        std::string path = (folder / "song.wav").string();
        if (!std::filesystem::exists(path)) {
            audiotest::ToneSpec spec;
            spec.extension = "wav";
            spec.seconds = 1.0;
            audiotest::WriteTone(path, spec);
        }
        return path;
    }
    // A content bundle `name`.bundle in the test's folder holding one particle template
    // called `name`, made by the same packer as `pulsereel pack`.
    std::string Bundle(const std::string& name) {
        // The sources go into "pack-rain" and the result into "rain.bundle", so the two never
        // share a path. `name` also goes into the JSON text unescaped, so it must be a plain word
        // without quotes, backslashes or slashes.
        std::filesystem::path source = folder / ("pack-" + name);
        std::filesystem::create_directories(source / "templates");
        // Each stream is a temporary that closes at the end of its statement, so both files are
        // completely written before PackBundle reads them.
        std::ofstream(source / "manifest.json")
            << R"({"kind": "bundle", "name": ")" << name << R"("})";
        // The root object carries the bundle's name too. That is how a test recognises the live
        // object: one made from Bundle("rain") is called "rain".
        std::ofstream(source / "templates" / (name + ".json"))
            << R"({"kind": "template", "name": ")" << name << R"(", "root": {"name": ")" << name
            << R"(", "components": [{"type": "RectTransform"}, {"type": "ParticleEffectData"}]}})";
        std::filesystem::path out = folder / (name + ".bundle");
        stage::PackBundle(source, out);
        return out.string();
    }
    // Binary mode keeps the bytes exactly as given. An existing file of that name is overwritten,
    // and an empty text still creates an empty file.
    std::string WriteFile(const std::string& name, const std::string& text) {
        std::filesystem::path path = folder / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    // Each frame moves the scene clock by 1/30 s, so 3 frames are 0.1 s of scene time. No real
    // time is waited here, so work on the workers may still be unfinished afterwards; use
    // FramesUntil for that.
    void Frames(int count) {
        for (int i = 0; i < count; ++i) engine.RunFrame();
    }
    // Runs frames until `done` holds; false when it did not within 10 s of real time. Photo
    // decoding and bundle reading run on the workers in real time.
    template <class Condition>
    bool FramesUntil(Condition done) {
        // The limit uses the steady clock because the engine's clock is fixed and says nothing
        // about real time. The condition is tested before the first frame and before each look at
        // the limit, so one that already holds runs no frame, and one met by the last frame still
        // counts.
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
        // The number of frames depends on the machine, while each one still adds 1/30 s of scene
        // time. With a sleep of at least 1 ms per turn, 400 ms gives at most about 400 frames, or
        // some 13 s in the scene.
        const auto end = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < end) {
            engine.RunFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Children of the particle parent that are not being destroyed.
    std::vector<stage::GameObject*> LiveParticles() const {
        // An object marked for destruction can still be listed among the children, so without this
        // filter a replaced effect could be counted beside its successor.
        std::vector<stage::GameObject*> live;
        for (stage::GameObject* child : particleParent->children())
            if (!child->destroyRequested()) live.push_back(child);
        return live;
    }
    // Index 0 is the plain "First" child, which has no ThemeButtons, so the first button is at 1.
    // Web buttons go in at 1 and push the built-in ones back: after one web entry, P0 is at 2.
    ThemeButtons* ParticleButton(std::size_t index) const {
        return particleRow->GetChild(index).GetComponent<ThemeButtons>();
    }
    // This row gets no extra first child, so index 0 is already a button.
    ThemeButtons* TransitionButton(std::size_t index) const {
        return transitionRow->GetChild(index).GetComponent<ThemeButtons>();
    }
    // Going through the button itself runs whatever handler the catalogue attached, which calling
    // the catalogue directly would skip.
    static void Click(ThemeButtons& button) { button.mainButton->Press(); }

    // Being declared first, the log exists before the engine is built and outlives it, so messages
    // from both ends of the engine's life can reach it.
    stage::LogCapture log;
    audiotest::TempDir folder;
    stage::Engine engine;
    std::unique_ptr<pulsereeltest::EditorStandIn> editor;
    std::shared_ptr<APPMANAGER> settings;
    std::vector<std::shared_ptr<stage::Template>> kept;
    std::vector<std::shared_ptr<stage::Sprite>> sprites;
    // Both entry lists follow the order of the ids, so particleEntries[1] belongs to the second
    // particle id.
    std::vector<std::shared_ptr<ParticleEffectTemplate>> particleEntries;
    std::vector<std::shared_ptr<TransitionEffectTemplate>> transitionEntries;
    std::shared_ptr<stage::Sprite> selectedMark, unselectedMark;
    // Portrait, square and landscape, in that order. The rig owns the textures, and the projector
    // is only handed them.
    std::shared_ptr<stage::RenderTexture> textures[3];
    ExportController* record = nullptr;
    UIManager* ui = nullptr;
    Projector* projector = nullptr;
    TransitionManagerOptimized* player = nullptr;
    ImageController* photos = nullptr;
    stage::AudioSource* source = nullptr;
    AudioManager* audio = nullptr;
    ButtonGenerator* buttons = nullptr;
    TransactionManager* transitions = nullptr;
    ParticleManager* particles = nullptr;
    stage::GameObject* particleRow = nullptr;
    stage::GameObject* transitionRow = nullptr;
    stage::GameObject* particleParent = nullptr;
    stage::GameObject* slides = nullptr;
    ThemeButtons* randomButton = nullptr;

  private:
    // What the catalogues reach beyond the stand-in's editor.
    void BuildEditor() {
        // This local name hides the member `editor`; here it means the UI's own game object, the
        // parent of all the parts below.
        stage::GameObject& editor = ui->gameObject();
        ui->firstTimeWaitPanel = Child(editor, "FirstRun");
        ui->durationSlider = Child(editor, "Duration").AddComponent<stage::Slider>();
        ui->sliderCurrentDuration = Child(editor, "DurationText").AddComponent<stage::Text>();
        ui->minCurrentDuration = Child(editor, "MinimumText").AddComponent<stage::Text>();
        selectedMark = Picture("selected");
        unselectedMark = Picture("unselected");
        // The selected picture comes first and the unselected one second, in both lists.
        ui->particleOnOffSprite = {selectedMark, unselectedMark};
        ui->transitionOnOffSprite = {selectedMark, unselectedMark};
        stage::GameObject& random = Child(editor, "Random");
        randomButton = &random.AddComponent<ThemeButtons>();
        randomButton->borderImage = Child(random, "Border").AddComponent<stage::Image>();
        ui->randomTransitionBtn = *randomButton;
        ui->randomToggle = Child(editor, "RandomToggle").AddComponent<stage::Toggle>();
    }
    void BuildPreview() {
        auto& camera = stage::GameObject::Create("Projector Camera").AddComponent<stage::Camera>();
        projector = &stage::GameObject::Create("Projector").AddComponent<Projector>();
        projector->MainCamera = camera;
        auto& canvas = stage::GameObject::Create("Canvas", stage::TransformKind::Rect);
        const char* names[3] = {"P", "S", "L"};
        // The arrays run in parallel: index i means the same shape in all of them. They hold
        // pointers to the projector's fields, so the assignments in the loop fill the projector
        // directly.
        stage::Ref<stage::RawImage>* images[3] = {&projector->PreviewProjector_Portrait,
                                                  &projector->PreviewProjector_Square,
                                                  &projector->PreviewProjector_Landscape};
        stage::Ref<stage::RenderTexture>* targets[3] = {&projector->_myRenderTexture_Portrait,
                                                        &projector->_myRenderTexture_Square,
                                                        &projector->_myRenderTexture_Landscape};
        stage::Ref<stage::GameObject>* covers[3] = {
            &projector->loadingPanelP, &projector->loadingPanelS, &projector->loadingPanelL};
        for (int i = 0; i < 3; ++i) {
            stage::GameObject& shape = Child(canvas, names[i]);
            *images[i] = shape.AddComponent<stage::RawImage>();
            *covers[i] = Child(shape, std::string("Cover ") + names[i], false);
            // A size of 8 by 8 keeps rendering cheap; the name ties each texture to its shape.
            textures[i] = stage::RenderTexture::Create(8, 8, stage::DepthBuffer::None, names[i]);
            *targets[i] = textures[i];
        }
        // The player sits on the parent and puts its slides under the "Slides" child, which
        // BuildCatalogues also uses as the parent for transitions.
        auto& show = stage::GameObject::Create("SlideShow", stage::TransformKind::Rect);
        slides = &Child(show, "Slides");
        player = &show.AddComponent<TransitionManagerOptimized>();
        player->firstImgPrefab = Template("first");
        player->placeToInstiante = slides->transform();
        // The callback is static and outlives a rig, so a handler left by an earlier test would
        // otherwise still be set here.
        TransitionManagerOptimized::onPreviewEnd = nullptr;
    }
    void BuildCatalogues(const CatalogueIds& ids) {
        auto& generator = stage::GameObject::Create("ButtonGenerator", stage::TransformKind::Rect);
        buttons = &generator.AddComponent<ButtonGenerator>();
        particleRow = &Child(generator, "ParticleRow");
        transitionRow = &Child(generator, "TransitionRow");
        particleParent = &Child(generator, "ParticleParent");
        // All three kinds of button use the same template, so tests tell them apart by object name
        // and label, not by their looks.
        buttons->particleBtn = Template("button");
        buttons->transitionBtn = Template("button");
        buttons->particleMoreBtn = Template("button");
        buttons->particleBtnParent = *particleRow;
        buttons->transitionBtnParent = *transitionRow;
        buttons->parentOfParticle = *particleParent;
        buttons->parentOfTransition = *slides;
        // The row's first child stays first: web buttons go in after it.
        Child(*particleRow, "First");

        // The two managers share an object separate from the generator and its rows, so a test can
        // destroy the catalogues and still have the buttons to press.
        auto& catalogues = stage::GameObject::Create("Catalogues");
        transitions = &catalogues.AddComponent<TransactionManager>();
        particles = &catalogues.AddComponent<ParticleManager>();
        const char* slideNames[] = {"slide_a", "slide_b", "slide_c", "slide_d"};
        // There are four slide templates, and longer id lists start over: a fifth entry has index
        // 4, and 4 % 4 = 0 gives "slide_a" again, under its own id.
        for (std::size_t i = 0; i < ids.transitionIds.size(); ++i) {
            auto entry = std::make_shared<TransitionEffectTemplate>();
            entry->templateId = ids.transitionIds[i];
            entry->prefab = Template(slideNames[i % 4]);
            entry->thumbnail = Picture("t" + std::to_string(i));
            // The label counts from 0 whatever the id is, so by default id 1 is called "T0".
            entry->Name = std::string("T") + std::to_string(i);
            transitionEntries.push_back(entry);
            transitions->transcations.push_back(entry);
        }
        const char* particleNames[] = {"particle_a", "particle_b"};
        // With the default ids, id 2 has index 1 and so gets the name "P1", the template
        // "particle_b" and the thumbnail "p1". A third entry would use "particle_a" again.
        for (std::size_t i = 0; i < ids.particleIds.size(); ++i) {
            auto entry = std::make_shared<ParticleEffectTemplate>();
            entry->SetName("P" + std::to_string(i));
            entry->templateId = ids.particleIds[i];
            entry->prefab = Template(particleNames[i % 2]);
            entry->thumbnail = Picture("p" + std::to_string(i));
            particleEntries.push_back(entry);
            particles->particles.push_back(entry);
        }
    }
};

}  // namespace cataloguetest
