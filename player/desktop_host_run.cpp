#include "player/desktop_host_run.h"

#include <cstdlib>
#include <filesystem>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/platform/application.h"
#include "player/host/desktop_host.h"
#include "player/text_field_view.h"
#include "player/window.h"
#include "src/app/package_manager.h"

namespace pulsereel {

namespace {

// Where the host puts the videos: the user's Videos folder, as a phone's gallery would.
std::string VideoFolder() {
    const char* home = std::getenv("HOME");
    std::filesystem::path base =
        home ? std::filesystem::path(home) / "Videos" : std::filesystem::temp_directory_path();
    return (base / "Pulsereel").string();
}

}  // namespace

struct DesktopHostRun::State {
    std::shared_ptr<HostSimulator> host;
    std::unique_ptr<DesktopHost> desktop;
    TextFieldView view;
};

DesktopHostRun::DesktopHostRun(stage::Engine& engine, const std::string& contentFolder)
    : state_(std::make_unique<State>()) {
    HostSettings settings;
    settings.applicationId = stage::Application::identifier();
    settings.videoFolder = VideoFolder();
    std::filesystem::create_directories(settings.videoFolder);
    settings.defaultMusicPath =
        (std::filesystem::path(contentFolder) / "sample" / "songs" / "speeditup.ogg").string();
    state_->host = std::make_shared<HostSimulator>(engine, settings);
    state_->desktop = std::make_unique<DesktopHost>(engine, *state_->host);
    State* state = state_.get();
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
    stage::JavaInterop::Install(state_->host);
    stage::Application::SetPlatform(stage::RuntimePlatform::Android);
    // A run that opens the editor directly has no splash to set up the bridge to the host.
    if (!PackageManager::instance)
        stage::GameObject::Create("PackageManager").AddComponent<PackageManager>().SetContex();
    stage::Log::Info("host: the desktop plays the host app; videos go to " + settings.videoFolder);
}

DesktopHostRun::~DesktopHostRun() {
    SetWindowHostInput({});
    stage::JavaInterop::Install(nullptr);
    stage::Application::SetPlatform(stage::RuntimePlatform::Desktop);
}

}  // namespace pulsereel
