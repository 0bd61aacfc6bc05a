// UIManager: what the editor shows of the news of the modules below it. Each handler does to the
// editor's overlays, sliders, texts, marks and menus what the component that raised the event used
// to do itself, at the same moment of its work; what a handler throws goes to that component's
// guard.
#include <cmath>
#include <string>

#include "engine/anim/tweens.h"
#include "src/catalogue/catalogue_events.h"
#include "src/catalogue/catalogue_row.h"
#include "src/editor/ui_manager.h"
#include "src/music/audio_manager.h"
#include "src/slideshow/image_controller.h"
#include "src/slideshow/projector.h"
#include "src/slideshow/transition_manager_optimized.h"

namespace {

// The colour the full-screen loading panel fades to once the photos are in.
constexpr stage::Color kLoadedPanelColour(0.22f, 0.22f, 0.22f, 0.75f);

std::string Counter(std::size_t done, std::size_t total) {
    return std::to_string(done) + "/" + std::to_string(total);
}

// Sets a slider's minimum and value without firing its change handler: the duration
// slider's handler writes the record, and the timing the show sets must not echo back.
void SetSliderSilently(stage::Slider& slider, float minimum, float value) {
    // Moving the value into the new range first keeps the range change from clamping it,
    // which would notify.
    if (slider.value() < minimum) slider.SetValueWithoutNotify(minimum);
    slider.SetMinValue(minimum);
    slider.SetValueWithoutNotify(value);
}

}  // namespace

template <class... Args, class Handler>
void UIManager::Hear(AppEvent<Args...>& event, Handler handler) {
    stage::Ref<UIManager> self(this);
    subscriptions_.Listen(event, [self, handler](Args... args) {
        UIManager* editor = self.Get();
        if (editor && instance.Get() == editor) handler(*editor, args...);
    });
}

void UIManager::ShowPreviewCover(bool shown) {
    if (stage::GameObject* cover = previewLoadingPanel.Get()) cover->SetActive(shown);
}

void UIManager::ListenToTheApp() {
    // The photo loader: its loading panel, progress screen and the editor's opening.
    ImageController::Events& photos = *ImageController::events;
    Hear(photos.listChosen, [](UIManager& ui) {
        ui.ShowLoadingPanel();
        ui.replayPanel->SetActive(false);
        AudioManager::instance->StopAudio();
    });
    Hear(photos.listEmpty, [](UIManager& ui) { ui.HideLoadingPanel(); });
    Hear(photos.loadStarted, [](UIManager& ui, std::size_t count) {
        if (auto* panel = ui.loadingPanel->GetComponent<stage::Image>())
            panel->SetColor(stage::Color(0, 0, 0, 1));
        ui.imageCroppingPanel->SetActive(true);
        ui.currentImageStatus->SetText(Counter(0, count));
        ui.imageCroppingSlider->SetMaxValue(static_cast<float>(count));
    });
    Hear(photos.photosCounted, [](UIManager& ui, std::size_t done, std::size_t count) {
        ui.currentImageStatus->SetText(Counter(done, count));
    });
    Hear(photos.progressMoved, [](UIManager& ui, float value) {
        if (stage::Slider* slider = ui.imageCroppingSlider.Get()) slider->SetValue(value);
    });
    Hear(photos.almostReady, [](UIManager& ui) {
        ui.waitText->SetText("We are almost done...");
        if (auto* panel = ui.loadingPanel->GetComponent<stage::Image>())
            stage::Tweens::ColorOf(*panel, kLoadedPanelColour, 1.5f).SetIgnoreTimeScale();
    });
    Hear(photos.photosReady, [](UIManager& ui) {
        ui.PlayEntryAnimation();
        ui.OpenParticlePanel();
        ui.imageCroppingPanel->SetActive(false);
    });
    Hear(photos.showRestarted, [](UIManager& ui) { ui.imageCroppingPanel->SetActive(false); });

    // The slideshow player in the editor: its start, and the length on the duration panel.
    TransitionManagerOptimized::Events& show = *TransitionManagerOptimized::events;
    Hear(show.previewStarted, [](UIManager& ui) {
        ui.replayPanel->SetActive(false);
        ui.HideLoadingPanel();
    });
    Hear(show.previewLengthSet, [](UIManager& ui, float minimum, float seconds) {
        SetSliderSilently(*ui.durationSlider, minimum, seconds);
        ui.minCurrentDuration->SetText(std::to_string(static_cast<long long>(minimum)) + "s");
        // Halves round to the even neighbour (the default rounding mode).
        ui.sliderCurrentDuration->SetText(
            std::to_string(static_cast<long long>(std::nearbyint(seconds))));
    });
    Hear(
        Projector::events->previewCoverChanged,
        [](UIManager& ui, stage::Ref<stage::GameObject> cover) { ui.previewLoadingPanel = cover; });

    // The music player: the loading panel while a song loads, the cover until it plays.
    AudioManager::Events& music = *AudioManager::events;
    Hear(music.songChosen, [](UIManager& ui) { ui.ShowLoadingPanel(); });
    Hear(music.songLoading, [](UIManager& ui) {
        ui.ShowLoadingPanel();
        if (stage::GameObject* replay = ui.replayPanel.Get()) replay->SetActive(false);
    });
    Hear(music.songFailed, [](UIManager& ui) {
        // Photos that are still loading take the loading panel down themselves when they finish.
        ImageController* loader = ImageController::instance.Get();
        if (!(loader && loader->isLoading())) ui.HideLoadingPanel();
    });
    Hear(music.coverWanted, [](UIManager& ui, bool shown) { ui.ShowPreviewCover(shown); });

    // The intake and the catalogues: overlays, selection marks, random mode, the sample's menus.
    CatalogueEvents& catalogues = *catalogue::events;
    Hear(catalogues.userDataArrived, [](UIManager& ui) {
        ui.PlayExitAnimation();
        ui.firstTimeWaitPanel->SetActive(false);
        ui.ShowLoadingPanel();
    });
    Hear(catalogues.userDataDispatched, [](UIManager& ui) { ui.ShowLoadingPanel(); });
    Hear(catalogues.userDataRefused, [](UIManager& ui) { ui.HideLoadingPanel(); });
    Hear(catalogues.previewCoverWanted,
         [](UIManager& ui, bool shown) { ui.ShowPreviewCover(shown); });
    Hear(catalogues.replayDismissed, [](UIManager& ui) { ui.replayPanel->SetActive(false); });
    Hear(catalogues.particleSelected, [](UIManager& ui, ThemeButtons& button) {
        catalogue::MoveSelectionMark(ui.selectedParticleBtn, ui.particleOnOffSprite, button);
    });
    Hear(catalogues.transitionSelected, [](UIManager& ui, ThemeButtons& button) {
        catalogue::MoveSelectionMark(ui.selectedTransitionBtn, ui.transitionOnOffSprite, button);
    });
    Hear(catalogues.randomModeChanged, [](UIManager& ui) { ui.SetUIForRandomeTransition(); });
    Hear(catalogues.sampleStarted, [](UIManager& ui) {
        if (stage::GameObject* header = ui.header.Get()) header->SetActive(true);
        if (stage::GameObject* menu = ui.bottomMenu.Get()) menu->SetActive(true);
    });
    // The web buttons load their thumbnails near the latest editor's check point.
    catalogue::viewPoint = [] {
        UIManager* ui = instance.Get();
        return ui ? ui->pointCheck.Get() : nullptr;
    };
}
