/*
 * Builds the host simulator and the desktop's screens, then installs them in global hooks: the
 * window's host input, the Java interop and the platform setting. Drops and typing flow from the
 * window through lambdas into DesktopHost, and its text screen state flows back into the view. A
 * handler in the Update phase notices each new editor and has its data sent. The lambdas hold a
 * bare pointer to the heap State, so the destructor unhooks them before that State is freed, and
 * the engine must outlive the run.
 */
#include "player/desktop_host_run.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "engine/content/resources.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "engine/platform/application.h"
#include "player/host/desktop_host.h"
#include "player/text_field_view.h"
#include "player/window.h"
#include "src/app/package_manager.h"
#include "src/catalogue/sample_paths.h"
#include "src/catalogue/static_json_file_loader.h"
#include "src/editor/ui_manager.h"

namespace pulsereel {

std::string DefaultDesktopVideoFolder() {
    // The user's Videos folder, as a phone's gallery would be.
    const char* home = std::getenv("HOME");
    // An empty HOME counts as no home, since joining it with Videos would give a path relative to
    // the working folder. With HOME=/home/me the result is /home/me/Videos/Pulsereel.
    std::filesystem::path base = home && *home ? std::filesystem::path(home) / "Videos"
                                               : std::filesystem::temp_directory_path();
    return (base / "Pulsereel").string();
}

namespace {

// The built-in sample's user data and particle catalogue with their media in the content
// folder, as a host sends them.
std::string SampleUserData(const std::string& contentFolder) {
    std::optional<std::string> text =
        stage::Resources::LoadText(StaticJsonFileLoader::kSampleUserData);
    // A sample that cannot be loaded gives empty text, which DesktopHost::EditorOpened takes as no
    // user data to send.
    if (!text) return {};
    return samplepaths::UserDataInFolder(*text, contentFolder);
}

std::string SampleParticleCatalogue(const std::string& contentFolder) {
    std::optional<std::string> text =
        stage::Resources::LoadText(StaticJsonFileLoader::kSampleParticleCatalogue);
    if (!text) return {};
    return samplepaths::CatalogueInFolder(*text, contentFolder);
}

}  // namespace

struct DesktopHostRun::State {
    std::shared_ptr<HostSimulator> host;
    // Works on *host, so it is declared after it and is therefore destroyed before it.
    std::unique_ptr<DesktopHost> desktop;
    TextFieldView view;
    std::string videoFolder;
    stage::Engine* engine = nullptr;
    stage::Engine::PhaseHandlerId editorWatch = 0;
    stage::Ref<UIManager> fedEditor;  // the editor that got the user data; empty once it is gone
};

DesktopHostRun::DesktopHostRun(stage::Engine& engine, DesktopHostOptions options)
    : state_(std::make_unique<State>()) {
    State* state = state_.get();
    state->engine = &engine;
    // Made absolute here, so the path given to the host does not change its meaning if the working
    // folder changes later.
    state->videoFolder =
        std::filesystem::absolute(options.videoFolder.empty() ? DefaultDesktopVideoFolder()
                                                              : options.videoFolder)
            .string();
    // This check comes before the hooks are installed, because a constructor that throws has no
    // destructor run to take them out again.
    std::error_code error;
    std::filesystem::create_directories(state->videoFolder, error);
    if (error || !std::filesystem::is_directory(state->videoFolder))
        throw std::runtime_error("the video folder " + state->videoFolder +
                                 " cannot be made: " + error.message());
    HostSettings settings;
    settings.applicationId = stage::Application::identifier();
    settings.videoFolder = state->videoFolder;
    settings.defaultMusicPath =
        (std::filesystem::path(options.contentFolder) / "sample" / "songs" / "speeditup.ogg")
            .string();
    state->host = std::make_shared<HostSimulator>(engine, settings);
    state->desktop = std::make_unique<DesktopHost>(engine, *state->host);
    // Only an absent value selects the sample. Text that is given but empty is passed on, and the
    // editor then gets no user data.
    state->desktop->SetUserData(options.userData ? *options.userData
                                                 : SampleUserData(options.contentFolder));
    state->desktop->SetCatalogues(options.particleCatalogue
                                      ? *options.particleCatalogue
                                      : SampleParticleCatalogue(options.contentFolder),
                                  options.transitionCatalogue);
    state->desktop->onTextScreen = [state](const TextScreenState& screen) {
        state->view.Show(screen);
    };
    WindowHostInput input;
    input.onDrop = [state](std::vector<std::string> paths) { state->desktop->DropFiles(paths); };
    input.textFieldOpen = [state] { return state->desktop->textScreen().open; };
    input.onText = [state](const std::string& text) { state->desktop->TypeText(text); };
    input.onComposition = [state](const std::string& text) { state->desktop->Compose(text); };
    input.onErase = [state] { state->desktop->EraseLastCharacter(); };
    input.onFinish = [state](bool apply) { state->desktop->FinishText(apply); };
    SetWindowHostInput(std::move(input));
    stage::JavaInterop::Install(state->host);
    stage::Application::SetPlatform(stage::RuntimePlatform::Android);
    // A run that opens the editor directly has no splash to set up the bridge to the host.
    if (!PackageManager::instance)
        stage::GameObject::Create("PackageManager").AddComponent<PackageManager>().SetContex();
    // Once an editor has started (its components have all started in this frame's start
    // phase), the host hands it the user data, as the phone's host does when it opens it.
    state->editorWatch =
        engine.AddPhaseHandler(stage::FramePhase::Update, "desktop host: editor", [state] {
            UIManager* editor = UIManager::instance.Get();
            // The handler runs in every Update phase, so it acts only on a started editor it has
            // not fed yet. Coming back from the render scene brings a new UIManager, which differs
            // from fedEditor and is fed again.
            if (!editor || !editor->isStarted() || state->fedEditor.Get() == editor) return;
            state->fedEditor = *editor;
            state->desktop->EditorOpened();
        });
    stage::Log::Info("host: the desktop plays the host app; videos go to " + state->videoFolder);
}

DesktopHostRun::~DesktopHostRun() {
    state_->engine->RemovePhaseHandler(state_->editorWatch);
    SetWindowHostInput({});
    stage::JavaInterop::Install(nullptr);
    // Undoes the constructor's switch to Android, so code that runs after this object is gone
    // reads the platform as a desktop again.
    stage::Application::SetPlatform(stage::RuntimePlatform::Desktop);
}

const std::string& DesktopHostRun::videoFolder() const {
    return state_->videoFolder;
}

const std::string& DesktopHostRun::lastVideo() const {
    return state_->desktop->lastVideo();
}

}  // namespace pulsereel
