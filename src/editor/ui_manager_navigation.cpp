// UIManager's start, its banner, the routes to the host app's own screens (photo picker,
// arranger, music picker, home screen), the back key and the way home.
#include <exception>
#include <string>

#include "engine/core/log.h"
#include "engine/platform/application.h"
#include "engine/ui/input.h"
#include "src/ads/facebook_ad_handler.h"
#include "src/ads/google_ad_handlers.h"
#include "src/app/package_manager.h"
#include "src/editor/ui_manager.h"
#include "src/export/export_controller.h"
#include "src/music/audio_manager.h"
#include "src/shared/logger_helper.h"
#include "src/slideshow/image_controller.h"
#include "src/slideshow/projector.h"
#include "src/slideshow/transition_manager_optimized.h"

void UIManager::DescribeNavigation(stage::TypeBuilder<UIManager>& type) {
    type.Operation("HideBanner", &UIManager::HideBanner)
        .Operation("OnSelectImage", &UIManager::OnSelectImage)
        .Operation("OpenPicArrangeActivity", &UIManager::OpenPicArrangeActivity)
        .Operation("OpenMusicAndroidUi", &UIManager::OpenMusicAndroidUi)
        .Operation("OnDeleteMusic", &UIManager::OnDeleteMusic)
        .Operation("OnPressBack", &UIManager::OnPressBack)
        .Operation("GoToHomeScreen", &UIManager::GoToHomeScreen)
        .Operation("OnGoToHomeScreen", &UIManager::OnGoToHomeScreen);
}

namespace {

constexpr int kEditorFrameRate = 300;
constexpr float kHomeWaitSeconds = 0.5f;

PackageManager* Bridge() {
    return PackageManager::instance.Get();
}

void PauseMusic() {
    if (AudioManager* music = AudioManager::instance.Get()) music->PauseAudio();
}

}  // namespace

void UIManager::Start() {
    stage::Application::SetTargetFrameRate(kEditorFrameRate);
    SetLastExportResolution();
    ShowLoadingPanel();
    stage::Application::SetSleepTimeout(stage::SleepTimeout::NeverSleep);
    MotionX();
    // The beat switch starts off; the record keeps its choice from an earlier visit.
    isBeatEnable = false;
    // The beat slider writes the simulation value too: it starts as the simulation slider
    // shows it, so that the first beat change does not stop the particles with a value the
    // user never chose.
    ExportController& record = *ExportController::instance;
    if (stage::Slider* simulation = sliderSimulation.Get())
        record.simulationValue = simulation->value();
    // The sliders stand where the scene puts them, so particle objects show their templates'
    // values until the user moves one.
    record.beatValueChosen = false;
    record.simulationValueChosen = false;
    RequestBanner();
}

void UIManager::RequestBanner() {
    stage::Ref<UIManager> self(this);
    auto hide = [self] {
        if (UIManager* editor = self.Get()) editor->HideBanner();
    };
    if (bannerAd == ADSPlatform::F) {
        if (FaceBookADHandler* facebook = FaceBookADHandler::instance.Get())
            facebook->LoadBanner(hide, stage::AdSize{320, 50});
    } else if (bannerAd == ADSPlatform::G) {
        if (GoogleADHandlers* google = GoogleADHandlers::instance.Get())
            google->RequestBanner(stage::AdSize::Banner(), hide);
    } else {
        LoggerHelper::Print("Edit screen Got NO Banner");
    }
}

void UIManager::HideBanner() {
    if (stage::GameObject* space = bannerAdSpace.Get()) space->SetActive(false);
}

void UIManager::Update() {
    if (!stage::Input::GetKeyDown(stage::KeyCode::Escape)) return;
    if (PopUpDetails* dialog = resolutionDialog.Get(); dialog && dialog->isActive) {
        PopUpShowHide(resolutionDialog, false, false);
        return;
    }
    // The other things the back key closes before it goes to the host: the exit question and
    // the notice that the effect has no text.
    if (PopUpDetails* dialog = exitDialog.Get(); dialog && dialog->isActive) {
        DismissExitDialog();
        return;
    }
    if (stage::GameObject* notice = noEditText.Get(); notice && notice->activeSelf()) {
        DismissNoTextDialog();
        return;
    }
    if (PackageManager* bridge = Bridge()) bridge->CallStaticAndroidMethod("GoBack");
}

void UIManager::OnSelectImage() {
    PauseMusic();
    if (PackageManager* bridge = Bridge()) bridge->CallStaticAndroidMethod("ChoosePhotos");
}

void UIManager::OpenPicArrangeActivity() {
    try {
        PauseMusic();
        if (PackageManager* bridge = Bridge()) bridge->CallStaticAndroidMethod("ArrangePhotos");
    } catch (const std::exception& e) {
        LoggerHelper::Print(std::string("Found an error on OnPhotoArrangeClick() ") + e.what());
    }
}

void UIManager::OpenMusicAndroidUi() {
    PauseMusic();
    if (PackageManager* bridge = Bridge()) bridge->CallStaticAndroidMethod("ChooseMusic");
}

void UIManager::OnDeleteMusic() {
    std::string path;
    if (PackageManager* bridge = Bridge())
        path = bridge->CallStaticAndroidMethodwithContext("GetDefaultMusicPath").value_or("");
    AudioManager::instance->GetSelectedMusicPathFromAndroid(path);
}

void UIManager::OnPressBack() {
    if (PackageManager* bridge = Bridge()) bridge->CallStaticAndroidMethod("GoBack");
}

void UIManager::GoToHomeScreen() {
    AudioManager* music = AudioManager::instance.Get();
    if (music) music->audioState = AudioState::Loading;
    if (ImageController* photos = ImageController::instance.Get())
        photos->imageStatus = ImageStatus::Loading;
    if (TransitionManagerOptimized* player = TransitionManagerOptimized::instance.Get())
        player->CancelInvokeSlideShow();
    LoggerHelper::Print("Going to android Home activity");
    if (music) music->StopAudio();
    if (Projector* projector = Projector::instance.Get()) projector->DisableAllProjector();
    PopUpShowHide(exitDialog, false, false);
    ShowLoadingPanel();
    replayPanel->SetActive(false);
    StartTask(GoHomeAfterExit());
}

stage::Task UIManager::GoHomeAfterExit() {
    PlayExitAnimation();
    // Real time: the way home often starts from a paused or finished preview (time scale 0),
    // where a game-time wait would never end.
    co_await stage::WaitForSecondsRealtime{kHomeWaitSeconds};
    if (stage::GameObject* cover = previewLoadingPanel.Get()) cover->SetActive(true);
    if (AudioManager* music = AudioManager::instance.Get()) music->MuteAudio();
    if (PackageManager* bridge = Bridge())
        bridge->CallByRunOnUiThreadStaticWithContext("GotoLauncherActivity");
}

void UIManager::OnGoToHomeScreen() {
    if (AudioManager* music = AudioManager::instance.Get()) music->MuteAudio();
    ExportController::instance->inputedText.clear();
}
