// UIManager — the controller of the editor scene "MainMenu": the furniture around the live
// preview.
//
// It owns the header bar with its title, the bottom menu of seven tool buttons, the one tool
// panel that unfolds above the menu, the popups and the loading, photo-progress, first-run and
// replay overlays. The latest one made is `instance`. Every animation here runs unscaled, so the
// interface stays alive while the preview is paused (time scale 0).
//
// Panels fold and unfold vertically in 0.3 s, one at a time: opening a panel while another is
// open folds that one first and unfolds the new one when the fold is done. A request that
// comes during the fold replaces the pending one, so at most one tool panel is ever open. The
// title follows the same way: it shrinks, changes and grows back, always ending on the title of
// the last request.
//
// The editor controls (motion, beat, duration, random mode, text, resolution, export), its
// start and navigation are operations of this class too; they join with the parts they drive.
//
// The modules below the editor (the photo loader, the music player, the slideshow player, the
// projector, the catalogues and the intake) do not reach into it: they tell what happened
// through their class-wide events, and the latest editor shows it on its overlays, sliders,
// texts, marks and menus (ui_manager_listening.cpp). Main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/tween_system.h"
#include "engine/core/per_instance.h"
#include "engine/core/scene.h"
#include "engine/core/stage.h"
#include "engine/render/sprite.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "src/editor/pop_up_details.h"
#include "src/shared/app_event.h"
#include "src/shared/shared_types.h"
#include "src/shared/view_records.h"

class UIManager : public stage::Component {
    STAGE_COMPONENT(UIManager, stage::Component)

  public:
    static inline stage::PerEngineRef<UIManager> instance;

    stage::Ref<stage::Transform> pointCheck;
    ADSPlatform bannerAd = ADSPlatform::N;
    ADSPlatform interAd = ADSPlatform::N;
    ADSPlatform interAdEditText = ADSPlatform::N;
    stage::Ref<stage::GameObject> bannerAdSpace;
    stage::Ref<stage::GameObject> firstTimeWaitPanel;
    stage::Ref<stage::GameObject> previewLoadingPanel;
    stage::Ref<stage::GameObject> loadingPanel;
    stage::Ref<stage::GameObject> imageCroppingPanel;
    stage::Ref<stage::Slider> imageCroppingSlider;
    stage::Ref<stage::Text> currentImageStatus;
    stage::Ref<stage::Text> waitText;
    stage::Ref<stage::GameObject> replayPanel;
    stage::Ref<stage::GameObject> replaybtn;
    stage::Ref<PopUpDetails> exitDialog;
    stage::Ref<stage::GameObject> noEditText;
    stage::Ref<PopUpDetails> resolutionDialog;
    stage::Ref<stage::Toggle> sdToggle;
    stage::Ref<stage::Toggle> hdToggle;
    stage::Ref<stage::Toggle> fhdToggle;
    // The seven menu buttons; the first child of each carries the tinted icon.
    stage::Ref<stage::GameObject> transitionbtn;
    stage::Ref<stage::GameObject> particleBtn;
    stage::Ref<stage::GameObject> musicBtn;
    stage::Ref<stage::GameObject> durationPanelBtn;
    stage::Ref<stage::GameObject> gallaryBtn;
    stage::Ref<stage::GameObject> picArrangBtn;
    stage::Ref<stage::GameObject> editTextBtn;
    std::vector<stage::Ref<stage::Sprite>> transitionOnOffSprite;  // [0] selected, [1] not
    stage::Ref<stage::GameObject> transitionPanel;
    stage::Ref<ThemeButtons> selectedTransitionBtn;
    stage::Ref<ThemeButtons> randomTransitionBtn;
    stage::Ref<CategorizedParticleButton> selectedBgCategoryBtn;
    std::vector<stage::Ref<stage::Sprite>> particleOnOffSprite;  // [0] selected, [1] not
    stage::Ref<stage::GameObject> particlePanel;
    stage::Ref<ThemeButtons> selectedParticleBtn;
    stage::Ref<stage::GameObject> musicPanel;
    stage::Ref<stage::GameObject> imagePanel;
    stage::Ref<stage::GameObject> imageArrangePanel;
    stage::Ref<stage::GameObject> editTextPanel;
    stage::Ref<stage::GameObject> arranagePhotoPanel;
    stage::Ref<stage::Text> headerText;
    std::vector<stage::Ref<stage::Sprite>> motionOnOffSprite;  // [0] on, [1] off
    stage::Ref<stage::Image> motionButton;
    stage::Ref<stage::Animator> _Motion;
    bool isMotionEnable = false;
    stage::Ref<stage::Toggle> randomToggle;
    stage::Ref<stage::GameObject> randomButton;
    std::vector<stage::Ref<stage::Sprite>> beatOnOffSprite;  // [0] on, [1] off
    stage::Ref<stage::Image> beatButton;
    bool isBeatEnable = false;
    stage::Ref<stage::GameObject> durationPanel;
    stage::Ref<stage::Slider> durationSlider;
    stage::Ref<stage::Text> sliderCurrentDuration;
    stage::Ref<stage::Text> minCurrentDuration;
    stage::Ref<stage::Slider> sliderBeat;
    stage::Ref<stage::Slider> sliderSimulation;
    stage::Ref<stage::GameObject> lastOpnedPanel;    // the open tool panel, if any
    stage::Ref<stage::GameObject> lastSelectedIcon;  // the selected menu button, if any
    bool isADResponseReceived = false;
    bool isEditTextADResponseReceived = false;
    stage::SceneManager::BackgroundLoad sceneManager;
    stage::Color unSelectColor{0.77f, 0.77f, 0.77f, 1};
    stage::Color selectedColor{0, 0, 0, 1};
    stage::Ref<stage::GameObject> header;
    stage::Ref<stage::GameObject> bottomMenu;
    stage::Ref<PopUpDetails> currentShowedPopup;
    int counter = 0;

    // Overlays.
    void ShowLoadingPanel();
    void HideLoadingPanel();
    void PlayEntryAnimation();
    void PlayExitAnimation();
    // The end of the preview: the replay overlay, its button growing in, the preview paused.
    void ShowReplyPanel();

    // Tool panels: each changes the title, moves the selection and opens its panel.
    void OpenTransitionPanel();
    void OpenParticlePanel();
    void OnSelectMusic();
    void OnSelectDuration();
    void OpenImagePanel();
    void OnPhotoArrangeClick();
    void OpenArrangePhotoPanel();
    void OpenEditTextPanel();

    void ShowPanel(stage::Ref<stage::GameObject> panel);
    // Folds `panel` to a vertical scale of 0 and then deactivates it. The returned tween's
    // completion is taken; FoldPanel runs a continuation after it.
    stage::TweenHandle HidePanel(stage::Ref<stage::GameObject> panel);
    void ChangeScaleToNewText(const std::string& newText);
    void SelectBtn(stage::Ref<stage::GameObject> button);
    void UnSelectLastBtn();
    void PopUpShowHide(stage::Ref<PopUpDetails> popUp, bool shouldDisplay, bool shouldClickDefaul);

    // The popups: the exit confirmation (opened by a control of the scene), the resolution
    // and export dialog, and the notice that the particle object has no editable text.
    void ShowExitDialog();
    void DismissExitDialog();
    void ShowResolutionDialog();
    void HideResolutionDialog();
    void ShowNoEditTextDialog();
    void DismissNoTextDialog();

    // The panel a running fold will open when it completes (empty: none pending).
    stage::Ref<stage::GameObject> pendingPanel() const { return pendingPanel_; }

    // --- the controls inside the panels (ui_manager_controls.cpp)
    // Motion of the whole composition; the host's motion screen answers with SetMotionSpeed.
    void MotionX();
    void MotionY();
    void MotionD();
    void StartMotionEffect();
    void DisableMotionEffect();
    // Refuses text that is not a finite decimal number with "." as the point.
    void SetMotionSpeed(const std::string& value);
    void HandleMotionEffect();
    // The beat switch and the two effect sliders of the particle object.
    void HandleBeat();
    void StartBeat();
    void DisableBeat();
    void ApplyBeatSettingForParticles();
    void SimulationController();
    // The total length; the preview restarts with it when the slider is let go (SliderDrag).
    void OnDurationChange();
    // Random transitions.
    void OnChangeRandomToggle();
    void OnClickRandomButton();
    void SetUIForRandomeTransition();
    // The particle object's text, edited on the host's text screen.
    void OnEditTextClick();
    void OpenEditTextAndroid();
    // The particle object's title. A title shows a few words; a longer text is cut to its
    // first kMaxTitleCharacters characters, with a warning in the log.
    static constexpr std::size_t kMaxTitleCharacters = 200;
    void ChangeText(const std::string& text);
    void ChangeText2(const std::string& text);
    // Resolution: read at the start, stored at each choice.
    void SetLastExportResolution();
    void SelectResolution();
    // Watermark.
    void OpenRemoveWatermark();
    void RemoveWatermark();
    // Play, pause and replay of the preview.
    void Play_Press();
    void PauseVideo();
    void PlayVideo();
    void OnNothingHasChanged();

    // --- start, banner, host screens and navigation (ui_manager_navigation.cpp)
    void HideBanner();
    void OnSelectImage();
    void OpenPicArrangeActivity();
    void OpenMusicAndroidUi();
    void OnDeleteMusic();
    void OnPressBack();
    // Leaves for the host's home screen; the last step waits 0.5 s of real time, so that it
    // also ends from a paused or finished preview.
    void GoToHomeScreen();
    void OnGoToHomeScreen();

  protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    // The registrations of the two files above.
    static void DescribeControls(stage::TypeBuilder<UIManager>& type);
    static void DescribeNavigation(stage::TypeBuilder<UIManager>& type);
    void RequestBanner();
    stage::Task GoHomeAfterExit();

    void OpenToolPanel(const std::string& title, stage::Ref<stage::GameObject> button,
                       stage::Ref<stage::GameObject> panel);
    void UnfoldPanel(stage::Ref<stage::GameObject> panel);
    stage::TweenHandle FoldPanel(stage::Ref<stage::GameObject> panel, std::function<void()> then);

    // What the modules below tell the editor (ui_manager_listening.cpp): subscribed when the
    // editor is made, left when it goes. A handler runs only while this is the latest editor.
    void ListenToTheApp();
    template <class... Args, class Handler>
    void Hear(AppEvent<Args...>& event, Handler handler);
    // The cover over the preview, up or down (when there is one).
    void ShowPreviewCover(bool shown);
    stage::PerInstance<AppEventSubscriptions> subscriptions_;

    stage::Ref<stage::GameObject> pendingPanel_;
    bool panelFolding_ = false;
    std::string titleTarget_;  // the title a running title change ends on
    bool titleChanging_ = false;
};
