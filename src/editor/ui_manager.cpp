/*
 * Drives the editor's animated furniture: the bars, the header title, the menu selection, the tool
 * panels, the popups and the replay overlay. A tool button's operation goes through OpenToolPanel,
 * which retitles the header, moves the selection and hands the panel to ShowPanel; that either
 * unfolds it at once or parks it until the open one has folded. Multi-step effects are chained
 * through tween completions, so flags and refs such as panelFolding_, pendingPanel_ and
 * titleChanging_ carry the state from one frame to the next. Completions hold weak handles and
 * look them up again, since the object may be gone by the time a tween ends. Showing a popup or
 * the replay overlay sets the global time scale to 0, which is why the tweens here ignore it.
 */
#include "src/editor/ui_manager.h"

#include "engine/anim/tweens.h"
#include "engine/core/rect_transform.h"
#include "engine/ui/canvas_group.h"
#include "src/editor/ui_video_duration.h"
#include "src/music/audio_manager.h"
#include "src/slideshow/transition_manager_optimized.h"

// The strings are the names by which fields and operations are found at run time, as
// NamedComponent does with its Find, Field and Call. Renaming a member is harmless to such
// lookups, while changing its string breaks them without a compile error. The odd spellings are
// part of those names. A field lookup also compares the type, so changing a member's type makes
// the lookup return none.
STAGE_REGISTER(UIManager) {
    // These two add the entries for the controls and for navigation, so the list below holds just
    // the remaining members.
    DescribeControls(type);
    DescribeNavigation(type);
    type.Field("pointCheck", &UIManager::pointCheck)
        .Field("bannerAd", &UIManager::bannerAd)
        .Field("interAd", &UIManager::interAd)
        .Field("interAdEditText", &UIManager::interAdEditText)
        .Field("bannerAdSpace", &UIManager::bannerAdSpace)
        .Field("firstTimeWaitPanel", &UIManager::firstTimeWaitPanel)
        .Field("previewLoadingPanel", &UIManager::previewLoadingPanel)
        .Field("loadingPanel", &UIManager::loadingPanel)
        .Field("imageCroppingPanel", &UIManager::imageCroppingPanel)
        .Field("imageCroppingSlider", &UIManager::imageCroppingSlider)
        .Field("currentImageStatus", &UIManager::currentImageStatus)
        .Field("waitText", &UIManager::waitText)
        .Field("replayPanel", &UIManager::replayPanel)
        .Field("replaybtn", &UIManager::replaybtn)
        .Field("exitDialog", &UIManager::exitDialog)
        .Field("noEditText", &UIManager::noEditText)
        .Field("resolutionDialog", &UIManager::resolutionDialog)
        .Field("sdToggle", &UIManager::sdToggle)
        .Field("hdToggle", &UIManager::hdToggle)
        .Field("fhdToggle", &UIManager::fhdToggle)
        .Field("transitionbtn", &UIManager::transitionbtn)
        .Field("particleBtn", &UIManager::particleBtn)
        .Field("musicBtn", &UIManager::musicBtn)
        .Field("durationPanelBtn", &UIManager::durationPanelBtn)
        .Field("gallaryBtn", &UIManager::gallaryBtn)
        .Field("picArrangBtn", &UIManager::picArrangBtn)
        .Field("editTextBtn", &UIManager::editTextBtn)
        .Field("transitionOnOffSprite", &UIManager::transitionOnOffSprite)
        .Field("transitionPanel", &UIManager::transitionPanel)
        .Field("selectedTransitionBtn", &UIManager::selectedTransitionBtn)
        .Field("randomTransitionBtn", &UIManager::randomTransitionBtn)
        .Field("selectedBgCategoryBtn", &UIManager::selectedBgCategoryBtn)
        .Field("particleOnOffSprite", &UIManager::particleOnOffSprite)
        .Field("particlePanel", &UIManager::particlePanel)
        .Field("selectedParticleBtn", &UIManager::selectedParticleBtn)
        .Field("musicPanel", &UIManager::musicPanel)
        .Field("imagePanel", &UIManager::imagePanel)
        .Field("imageArrangePanel", &UIManager::imageArrangePanel)
        .Field("editTextPanel", &UIManager::editTextPanel)
        .Field("arranagePhotoPanel", &UIManager::arranagePhotoPanel)
        .Field("headerText", &UIManager::headerText)
        .Field("motionOnOffSprite", &UIManager::motionOnOffSprite)
        .Field("motionButton", &UIManager::motionButton)
        .Field("_Motion", &UIManager::_Motion)
        .Field("isMotionEnable", &UIManager::isMotionEnable)
        .Field("randomToggle", &UIManager::randomToggle)
        .Field("randomButton", &UIManager::randomButton)
        .Field("beatOnOffSprite", &UIManager::beatOnOffSprite)
        .Field("beatButton", &UIManager::beatButton)
        .Field("isBeatEnable", &UIManager::isBeatEnable)
        .Field("durationPanel", &UIManager::durationPanel)
        .Field("durationSlider", &UIManager::durationSlider)
        .Field("sliderCurrentDuration", &UIManager::sliderCurrentDuration)
        .Field("minCurrentDuration", &UIManager::minCurrentDuration)
        .Field("sliderBeat", &UIManager::sliderBeat)
        .Field("sliderSimulation", &UIManager::sliderSimulation)
        .Field("unSelectColor", &UIManager::unSelectColor)
        .Field("selectedColor", &UIManager::selectedColor)
        .Field("header", &UIManager::header)
        .Field("bottomMenu", &UIManager::bottomMenu)
        .Field("counter", &UIManager::counter)
        .Operation("ShowLoadingPanel", &UIManager::ShowLoadingPanel)
        .Operation("HideLoadingPanel", &UIManager::HideLoadingPanel)
        .Operation("PlayEntryAnimation", &UIManager::PlayEntryAnimation)
        .Operation("PlayExitAnimation", &UIManager::PlayExitAnimation)
        .Operation("ShowReplyPanel", &UIManager::ShowReplyPanel)
        .Operation("OpenTransitionPanel", &UIManager::OpenTransitionPanel)
        .Operation("OpenParticlePanel", &UIManager::OpenParticlePanel)
        .Operation("OnSelectMusic", &UIManager::OnSelectMusic)
        .Operation("OnSelectDuration", &UIManager::OnSelectDuration)
        .Operation("OpenImagePanel", &UIManager::OpenImagePanel)
        .Operation("OnPhotoArrangeClick", &UIManager::OnPhotoArrangeClick)
        .Operation("OpenArrangePhotoPanel", &UIManager::OpenArrangePhotoPanel)
        .Operation("OpenEditTextPanel", &UIManager::OpenEditTextPanel)
        .Operation("ChangeScaleToNewText", &UIManager::ChangeScaleToNewText)
        .Operation("UnSelectLastBtn", &UIManager::UnSelectLastBtn)
        .Operation("ShowExitDialog", &UIManager::ShowExitDialog)
        .Operation("DismissExitDialog", &UIManager::DismissExitDialog)
        .Operation("ShowResolutionDialog", &UIManager::ShowResolutionDialog)
        .Operation("HideResolutionDialog", &UIManager::HideResolutionDialog)
        .Operation("ShowNoEditTextDialog", &UIManager::ShowNoEditTextDialog)
        .Operation("DismissNoTextDialog", &UIManager::DismissNoTextDialog);
}

namespace {

// The time of one half of a two-step change: swapping panels takes 0.3 s to fold and 0.3 s to
// unfold, and a title change takes 0.3 s to shrink and 0.3 s to grow, 0.6 s in total for each.
constexpr float kPanelSeconds = 0.3f;
constexpr float kMenuSeconds = 0.4f;

// Turns a missing RectTransform into an exception that names the object, so a wrongly built scene
// can be traced to its culprit.
stage::RectTransform& RectOf(stage::GameObject& object) {
    stage::RectTransform* rect = object.rectTransform();
    if (!rect) throw std::invalid_argument("'" + object.name() + "' has no RectTransform");
    return *rect;
}

// The tinted icon of a menu button: the image on its first child.
stage::Image& IconOf(stage::GameObject& button) {
    // The icon must be on child 0; reordering a button's children in the scene changes which image
    // gets tinted, or throws here if that child has no image.
    stage::Image* icon = button.GetChild(0).GetComponent<stage::Image>();
    if (!icon) throw std::invalid_argument("menu button '" + button.name() + "' has no icon");
    return *icon;
}

// The accent pill of a selected button: the button's own image, shown by its alpha so that
// the button still takes taps while unselected. A button without one just has its icon.
void ShowSelection(stage::GameObject& button, bool shown) {
    if (stage::Image* pill = button.GetComponent<stage::Image>()) {
        // Drops a fade still running on this pill. When the selected button is tapped again,
        // UnSelectLastBtn starts a fade to 0 and SelectBtn at once asks for 1; without the kill
        // both tweens would drive the same alpha.
        stage::Tweens::Kill(*pill);
        stage::Tweens::Alpha(*pill, shown ? 1.0f : 0.0f, 0.2f).SetIgnoreTimeScale();
    }
}

}  // namespace

// Claims the two class-wide slots, the instance and the preview-end callback, then subscribes to
// the app's events; OnDestroy leaves those subscriptions.
void UIManager::Awake() {
    instance = this;
    // The end of the preview shows the replay overlay; the slot is class-wide, so the latest
    // editor takes it.
    stage::Ref<UIManager> self(this);
    // The callback stays in its slot after this editor is destroyed, so it holds a ref and does
    // nothing once that ref no longer resolves. Capturing the raw pointer would leave it dangling.
    TransitionManagerOptimized::onPreviewEnd = [self] {
        if (UIManager* editor = self.Get()) editor->ShowReplyPanel();
    };
    ListenToTheApp();
}

void UIManager::OnDestroy() {
    subscriptions_.LeaveAll();
    // A newer editor may already have taken the slot, and resetting it unconditionally would wipe
    // that one out.
    if (instance == this) instance.Reset();
}

void UIManager::ShowLoadingPanel() {
    loadingPanel->SetActive(true);
}

void UIManager::HideLoadingPanel() {
    loadingPanel->SetActive(false);
}

// Brings both bars to their resting position, anchored at 0, 0, from wherever they are. Movement
// is visible only if they start displaced, as PlayExitAnimation leaves them.
void UIManager::PlayEntryAnimation() {
    stage::Tweens::AnchoredPosition(RectOf(*header), {0, 0}, kMenuSeconds).SetIgnoreTimeScale();
    stage::Tweens::AnchoredPosition(RectOf(*bottomMenu), {0, 0}, kMenuSeconds).SetIgnoreTimeScale();
}

// Moves the bars apart along the vertical axis, the header by 127 and the menu by -230 from rest.
// The distances are fixed, so a bar taller than its distance would not clear its own height.
void UIManager::PlayExitAnimation() {
    stage::Tweens::AnchoredPosition(RectOf(*header), {0, 127}, kMenuSeconds).SetIgnoreTimeScale();
    stage::Tweens::AnchoredPosition(RectOf(*bottomMenu), {0, -230}, kMenuSeconds)
        .SetIgnoreTimeScale();
}

void UIManager::ShowReplyPanel() {
    if (UIVideoDuration* bar = UIVideoDuration::instance.Get()) bar->isExecutionFinished = true;
    stage::GameObject& button = *replaybtn;
    // The scale goes to zero before the button is activated, so it is not drawn at full size
    // before it grows.
    button.transform().SetLocalScale(stage::Vector3::zero());
    button.SetActive(true);
    replayPanel->SetActive(true);
    stage::Tweens::Scale(button.transform(), stage::Vector3::one(), kPanelSeconds)
        .SetIgnoreTimeScale();
    if (AudioManager* music = AudioManager::instance.Get()) music->StopAudio();
    // Freezes the preview. The growth tween started above still runs because it ignores the time
    // scale, and PopUpShowHide keeps this pause while the replay panel is active.
    stage::Time::SetTimeScale(0);
}

void UIManager::OpenTransitionPanel() {
    OpenToolPanel("Transitions", transitionbtn, transitionPanel);
}
void UIManager::OpenParticlePanel() {
    OpenToolPanel("Particles", particleBtn, particlePanel);
}
void UIManager::OnSelectMusic() {
    OpenToolPanel("Set Music", musicBtn, musicPanel);
}
void UIManager::OnSelectDuration() {
    OpenToolPanel("Total Duration", durationPanelBtn, durationPanel);
}
void UIManager::OpenImagePanel() {
    OpenToolPanel("Add Image", gallaryBtn, imagePanel);
}
void UIManager::OnPhotoArrangeClick() {
    OpenToolPanel("Arrange Photo", picArrangBtn, arranagePhotoPanel);
}
// Does the same as OnPhotoArrangeClick. Both are registered under their own names, so a caller may
// use either.
void UIManager::OpenArrangePhotoPanel() {
    OpenToolPanel("Arrange Photo", picArrangBtn, arranagePhotoPanel);
}
void UIManager::OpenEditTextPanel() {
    OpenToolPanel("Edit Text", editTextBtn, editTextPanel);
}

// The order matters. UnSelectLastBtn works on lastSelectedIcon, which SelectBtn overwrites, so
// swapping them would clear the new button and leave the old one lit. ShowPanel comes last because
// it reads the new selection. Title and selection change at once, even when the panel itself has
// to wait for a fold.
void UIManager::OpenToolPanel(const std::string& title, stage::Ref<stage::GameObject> button,
                              stage::Ref<stage::GameObject> panel) {
    ChangeScaleToNewText(title);
    UnSelectLastBtn();
    SelectBtn(button);
    ShowPanel(panel);
}

// Opens the panel directly when none is open, otherwise folds the open one first. Example: with A
// open, B is requested at 0 s and C at 0.1 s. B starts the fold and becomes pending, C replaces
// it, and at 0.3 s A is deactivated and C unfolds; B is never shown.
void UIManager::ShowPanel(stage::Ref<stage::GameObject> panel) {
    // During a fold the newest request is the one that opens when the fold completes.
    if (panelFolding_) {
        pendingPanel_ = panel;
        return;
    }
    // Tested after the fold check on purpose. During a fold lastOpnedPanel still names the panel
    // being folded, so testing it first would drop a request to reopen that panel; as it stands,
    // the request becomes pending and the panel unfolds again.
    if (panel == lastOpnedPanel) return;
    if (stage::GameObject* selected = lastSelectedIcon.Get()) selected->SetActive(true);
    if (lastOpnedPanel) {
        pendingPanel_ = panel;
        panelFolding_ = true;
        stage::Ref<UIManager> self(this);
        FoldPanel(lastOpnedPanel, [self] {
            UIManager* editor = self.Get();
            if (!editor) return;
            // The fold state and the pending slot are both cleared before the next panel unfolds,
            // so a later request starts a fold of its own instead of being parked with nothing
            // left to pick it up.
            editor->panelFolding_ = false;
            stage::Ref<stage::GameObject> next = editor->pendingPanel_;
            editor->pendingPanel_.Reset();
            if (next) editor->UnfoldPanel(next);
        });
        return;
    }
    UnfoldPanel(panel);
}

// Expects no other tool panel to be open, since it overwrites lastOpnedPanel without folding what
// was there. The tween starts from the current vertical scale, which is 0 after a completed fold.
void UIManager::UnfoldPanel(stage::Ref<stage::GameObject> panel) {
    stage::GameObject& opened = *panel;
    opened.SetActive(true);
    stage::Tweens::Kill(opened.transform());
    stage::Tweens::ScaleY(opened.transform(), 1, kPanelSeconds).SetIgnoreTimeScale();
    lastOpnedPanel = panel;
}

// Folds without a successor: once the panel is inactive, lastOpnedPanel is empty and nothing
// unfolds in its place.
stage::TweenHandle UIManager::HidePanel(stage::Ref<stage::GameObject> panel) {
    return FoldPanel(panel, {});
}

// Shrinks the panel, deactivates it, forgets it as the open one, then runs `then`, which may be
// empty. The panel stays active and recorded as open until the tween completes.
stage::TweenHandle UIManager::FoldPanel(stage::Ref<stage::GameObject> panel,
                                        std::function<void()> then) {
    stage::GameObject& folded = *panel;
    stage::Tweens::Kill(folded.transform());
    stage::Ref<UIManager> self(this);
    // A tween has one completion, so what the caller chains runs from inside it.
    return stage::Tweens::ScaleY(folded.transform(), 0, kPanelSeconds)
        .SetIgnoreTimeScale()
        .OnComplete([self, panel, then = std::move(then)] {
            if (stage::GameObject* object = panel.Get()) object->SetActive(false);
            // Must come before the continuation: UnfoldPanel records the next panel in the same
            // field, and a reset after it would erase that record.
            if (UIManager* editor = self.Get()) editor->lastOpnedPanel.Reset();
            if (then) then();
        });
}

// Shrinks the title to nothing, swaps the text while it is invisible, and grows it back. Example:
// going from "Transitions" to "Particles" and asking for "Set Music" after 0.1 s kills the first
// shrink, so "Particles" is never displayed; the new shrink starts at the size reached so far.
void UIManager::ChangeScaleToNewText(const std::string& newText) {
    stage::Text& title = *headerText;
    // A change already on its way ends on its own target; compare with that, not with the
    // text still shown while the title shrinks.
    const std::string& showing = titleChanging_ ? titleTarget_ : title.text();
    if (showing == newText) return;
    stage::Tweens::Kill(title.transform());
    titleTarget_ = newText;
    titleChanging_ = true;
    stage::Ref<UIManager> self(this);
    stage::Ref<stage::Text> text(title);
    stage::Tweens::Scale(title.transform(), stage::Vector3::zero(), kPanelSeconds)
        .SetIgnoreTimeScale()
        .OnComplete([self, text, newText] {
            stage::Text* shown = text.Get();
            if (!shown) return;
            shown->SetText(newText);
            stage::Tweens::Scale(shown->transform(), stage::Vector3::one(), kPanelSeconds)
                .SetIgnoreTimeScale();
            // Cleared as soon as the text is swapped, not when the growth ends, because from here
            // the shown text already equals the target. A new request during the growth kills it
            // and shrinks from there.
            if (UIManager* editor = self.Get()) editor->titleChanging_ = false;
        });
}

// Does not unselect the previous button; callers run UnSelectLastBtn first. The button must be
// set, as it is dereferenced here.
void UIManager::SelectBtn(stage::Ref<stage::GameObject> button) {
    lastSelectedIcon = button;
    IconOf(*button).SetColor(selectedColor);
    ShowSelection(*button, true);
}

// Forgets the button after dimming it, so a second call, or a call before anything was selected,
// does nothing.
void UIManager::UnSelectLastBtn() {
    stage::GameObject* selected = lastSelectedIcon.Get();
    if (!selected) return;
    IconOf(*selected).SetColor(unSelectColor);
    ShowSelection(*selected, false);
    lastSelectedIcon.Reset();
}

// Showing fades the background to 0.53 in 0.1 s and then the dialog to 1 in 0.3 s. Hiding runs in
// reverse, 0.2 s each, and deactivates the root at the end. Both directions take 0.4 s. The popup
// must have its background and dialog set, since both are dereferenced first.
void UIManager::PopUpShowHide(stage::Ref<PopUpDetails> popUp, bool shouldDisplay,
                              bool shouldClickDefaul) {
    PopUpDetails& details = *popUp;
    stage::Image& background = *details.backGround;
    stage::CanvasGroup& dialog = *details.mainDialog;
    if (shouldDisplay) {
        stage::Time::SetTimeScale(0);
        details.gameObject().SetActive(true);
        // A show that interrupts a hide must not be undone by the hide's last step.
        stage::Tweens::Kill(background);
        // The hide may be in either of its two steps, the dialog's or the background's, so both
        // targets are killed.
        stage::Tweens::Kill(dialog);
        stage::Ref<stage::CanvasGroup> box(dialog);
        stage::Tweens::Alpha(background, 0.53f, 0.1f).SetIgnoreTimeScale().OnComplete([box] {
            if (stage::CanvasGroup* shown = box.Get())
                stage::Tweens::Alpha(*shown, 1, 0.3f).SetIgnoreTimeScale();
        });
        details.isActive = true;
        currentShowedPopup = popUp;
        return;
    }
    // An ended or paused preview stays paused behind a closed popup.
    if (!replayPanel->activeSelf()) stage::Time::SetTimeScale(1);
    // A default dismissal hands over to the button's own actions and returns: the fade and the
    // bookkeeping below do not run, so closing the popup is up to those actions. The time scale
    // has been dealt with by then. With no dismiss button the popup fades out as usual.
    if (shouldClickDefaul) {
        if (stage::Button* dismiss = details.dismissButton.Get()) {
            dismiss->onClick.Invoke();
            return;
        }
    }
    // A show still fading in its background would, on completing, fade the dialog back in, so both
    // targets are stopped before the hide begins.
    stage::Tweens::Kill(background);
    stage::Tweens::Kill(dialog);
    stage::Ref<stage::Image> dim(background);
    stage::Ref<stage::GameObject> root(details.gameObject());
    stage::Tweens::Alpha(dialog, 0, 0.2f).SetIgnoreTimeScale().OnComplete([dim, root] {
        stage::Image* shade = dim.Get();
        if (!shade) return;
        stage::Tweens::Alpha(*shade, 0, 0.2f).SetIgnoreTimeScale().OnComplete([root] {
            if (stage::GameObject* object = root.Get()) object->SetActive(false);
        });
    });
    // The popup counts as closed from the start of the fade, while its root object stays active
    // for about 0.4 s more.
    details.isActive = false;
    currentShowedPopup.Reset();
}

void UIManager::ShowExitDialog() {
    PopUpShowHide(exitDialog, true, false);
}

void UIManager::DismissExitDialog() {
    PopUpShowHide(exitDialog, false, false);
}

void UIManager::ShowResolutionDialog() {
    PopUpShowHide(resolutionDialog, true, false);
}

void UIManager::HideResolutionDialog() {
    PopUpShowHide(resolutionDialog, false, false);
}

// This notice is a plain object switched on and off directly: it has no fade, does not pause the
// preview and is not recorded in currentShowedPopup.
void UIManager::ShowNoEditTextDialog() {
    noEditText->SetActive(true);
}

void UIManager::DismissNoTextDialog() {
    noEditText->SetActive(false);
}
