// UIManager on the fixed clock: panel navigation (title, selection tint, panel), the fold and
// unfold of panels one at a time, the header and menu animations, and the popups, all of
// which run in real time while the preview is paused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "engine/anim/tweens.h"
#include "engine/core/stage.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "src/editor/ui_manager.h"

namespace {

// Builds a small editor by hand and checks the panel, title, menu and popup transitions by
// counting frames. The fixture wires a UIManager to plain objects under one root; the tests call
// its operations and step the engine by 1/30 s, so 0.3 s is 9 frames and 0.4 s is 12. Results are
// read back from scales, colours, positions and active flags. The two maps share one set of names,
// which is how a button is paired with its panel. The popup fixture adds a shade and a dialog to
// the same set-up.
class UIManagerTest : public ::testing::Test {
  protected:
    UIManagerTest()
        : engine(std::make_unique<stage::FixedClock>(1.0 / 30), stage::EngineOptions{1}) {
        // The root has to exist before the first Child call, because Child parents each object it
        // makes to it.
        root = &stage::GameObject::Create("Editor", stage::TransformKind::Rect);
        ui = &root->AddComponent<UIManager>();
        ui->headerText = Child("Title").AddComponent<stage::Text>();
        ui->header = Child("Header");
        ui->bottomMenu = Child("BottomMenu");
        ui->replayPanel = Child("Replay", false);
        ui->loadingPanel = Child("Loading", false);
        for (const char* name :
             {"Transitions", "Particles", "Music", "Duration", "Gallery", "Arrange", "Text"}) {
            stage::GameObject& button = Child(std::string(name) + "Button");
            // Zero alpha is the unselected state of the pill; the navigation test expects
            // selection to raise it to 1.
            button.AddComponent<stage::Image>().SetColor({1, 0.3f, 0.43f, 0});  // its pill
            // The icon has to be the button's first child, since Tint reads child 0. It starts in
            // the unselected colour, so a tool that was never opened already has the tint the
            // tests expect.
            stage::GameObject::Create("Icon", button, stage::TransformKind::Rect)
                .AddComponent<stage::Image>()
                .SetColor(ui->unSelectColor);
            buttons[name] = &button;
            stage::GameObject& panel = Child(std::string(name) + "Panel", false);
            // A closed panel is both inactive and flat: opening activates it and grows the
            // vertical scale from 0 to 1.
            panel.transform().SetLocalScale({1, 0, 1});
            panels[name] = &panel;
        }
        ui->transitionbtn = buttons["Transitions"];
        ui->particleBtn = buttons["Particles"];
        ui->musicBtn = buttons["Music"];
        ui->durationPanelBtn = buttons["Duration"];
        ui->gallaryBtn = buttons["Gallery"];
        ui->picArrangBtn = buttons["Arrange"];
        ui->editTextBtn = buttons["Text"];
        ui->transitionPanel = panels["Transitions"];
        ui->particlePanel = panels["Particles"];
        ui->musicPanel = panels["Music"];
        ui->durationPanel = panels["Duration"];
        ui->imagePanel = panels["Gallery"];
        ui->arranagePhotoPanel = panels["Arrange"];
        ui->editTextPanel = panels["Text"];
        // One frame runs after the wiring, so the components' first frame finds the references in
        // place and is over before a test calls an operation.
        engine.RunFrame();
    }
    stage::GameObject& Child(const std::string& name, bool active = true) {
        auto& object = stage::GameObject::Create(name, *root, stage::TransformKind::Rect);
        object.SetActive(active);
        return object;
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) engine.RunFrame();
    }
    stage::Color Tint(const char* button) {
        // The lookup uses at, so a misspelt name throws instead of adding a null button to the
        // map.
        return buttons.at(button)->GetChild(0).GetComponent<stage::Image>()->color();
    }
    // The names come out in map order, whatever order the panels were opened in. Comparing the
    // result with a one-name vector checks that this panel is open and that no other is.
    std::vector<std::string> OpenPanels() const {
        std::vector<std::string> open;
        for (auto& [name, panel] : panels)
            if (panel->activeSelf()) open.push_back(name);
        return open;
    }
    std::string Title() const { return ui->headerText->text(); }

    stage::LogCapture log;
    stage::Engine engine;
    stage::GameObject* root;
    UIManager* ui;
    std::map<std::string, stage::GameObject*> buttons, panels;
};

TEST_F(UIManagerTest, EachToolOperationSetsItsTitleSelectionAndPanel) {
    struct Row {
        void (UIManager::*open)();
        const char* title;
        const char* button;
        const char* panel;
    };
    // The rows run in sequence on one editor, so each starts from the panel the previous row left
    // open. The two operations that lead to Arrange are kept apart by Text, so the second one
    // makes a real switch too. The last row returns to a panel that has already been opened and
    // folded once.
    const Row table[] = {
        {&UIManager::OpenTransitionPanel, "Transitions", "Transitions", "Transitions"},
        {&UIManager::OpenParticlePanel, "Particles", "Particles", "Particles"},
        {&UIManager::OnSelectMusic, "Set Music", "Music", "Music"},
        {&UIManager::OnSelectDuration, "Total Duration", "Duration", "Duration"},
        {&UIManager::OpenImagePanel, "Add Image", "Gallery", "Gallery"},
        {&UIManager::OnPhotoArrangeClick, "Arrange Photo", "Arrange", "Arrange"},
        {&UIManager::OpenEditTextPanel, "Edit Text", "Text", "Text"},
        {&UIManager::OpenArrangePhotoPanel, "Arrange Photo", "Arrange", "Arrange"},
        {&UIManager::OpenTransitionPanel, "Transitions", "Transitions", "Transitions"},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.title);
        (ui->*row.open)();
        // Nine frames of fold and nine of unfold make 18, and one more leaves a margin for the end
        // values.
        Frames(19);  // a fold and an unfold, 0.3 s each
        EXPECT_EQ(Title(), row.title);
        EXPECT_EQ(OpenPanels(), std::vector<std::string>{row.panel});
        EXPECT_EQ(ui->lastOpnedPanel.Get(), panels.at(row.panel));
        EXPECT_FLOAT_EQ(panels.at(row.panel)->transform().localScale().y, 1);
        EXPECT_FLOAT_EQ(ui->headerText->transform().localScale().x, 1);
        EXPECT_EQ(ui->lastSelectedIcon.Get(), buttons.at(row.button));
        // Going through all the buttons catches an earlier selection that was not cleared: one
        // button has the selected tint and an opaque pill, the rest have neither.
        for (auto& [name, button] : buttons) {
            const bool selected = name == row.button;
            EXPECT_EQ(Tint(name.c_str()), selected ? ui->selectedColor : ui->unSelectColor) << name;
            EXPECT_EQ(button->GetComponent<stage::Image>()->color().a, selected ? 1 : 0) << name;
        }
    }
}

TEST_F(UIManagerTest, ASwitchFoldsTheOpenPanelThenUnfoldsTheNewOneWithAShrinkAndGrowTitle) {
    ui->OpenParticlePanel();
    // Twenty frames complete the first opening, so the switch below starts from a panel at full
    // height.
    Frames(20);
    stage::Time::SetTimeScale(0);  // the editor animates while the preview is paused
    ui->OpenTransitionPanel();
    // Four frames are about 0.13 s, still inside the 0.3 s fold, so the old panel and title are
    // partly shrunk and the new panel has not been activated.
    Frames(4);
    EXPECT_EQ(Title(), "Particles") << "the old title shrinks first";
    EXPECT_LT(ui->headerText->transform().localScale().x, 1);
    EXPECT_LT(panels["Particles"]->transform().localScale().y, 1);
    EXPECT_FALSE(panels["Transitions"]->activeSelf());
    // Four and five frames make nine, the whole fold. The title text has changed by now, and the
    // new panel is active but below half its height.
    Frames(5);  // 0.3 s
    EXPECT_EQ(Title(), "Transitions");
    EXPECT_EQ(OpenPanels(), std::vector<std::string>{"Transitions"});
    EXPECT_FLOAT_EQ(panels["Particles"]->transform().localScale().y, 0);
    EXPECT_LT(panels["Transitions"]->transform().localScale().y, 0.5f);
    // The second nine frames bring the switch to frame 18, where the unfold and the title's growth
    // both end.
    Frames(9);
    EXPECT_FLOAT_EQ(panels["Transitions"]->transform().localScale().y, 1);
    EXPECT_FLOAT_EQ(ui->headerText->transform().localScale().x, 1);

    // The same panel again changes nothing.
    ui->OpenTransitionPanel();
    // End values alone would not reveal a repeat request that restarted the animations, so the
    // test looks for running tweens instead.
    Frames(1);
    EXPECT_FALSE(stage::Tweens::IsTweening(panels["Transitions"]->transform()));
    EXPECT_FALSE(stage::Tweens::IsTweening(ui->headerText->transform()));
}

TEST_F(UIManagerTest, ARequestDuringTheFoldReplacesThePendingOneSoOnlyOnePanelEverOpens) {
    ui->OpenParticlePanel();
    Frames(20);
    ui->OpenTransitionPanel();
    // The requests arrive at frames 0, 3 and 6, sooner than a nine-frame fold of Particles can
    // finish, so each earlier target is still pending when it is replaced.
    Frames(3);
    ui->OnSelectMusic();
    Frames(3);
    ui->OpenEditTextPanel();
    bool transitionsEverOpen = false, twoOpen = false;
    // The flags are sampled after every frame, because a panel that opened briefly and closed
    // again would not show in the final state. Forty frames are well past the 18 of a plain
    // switch.
    for (int i = 0; i < 40; ++i) {
        Frames(1);
        transitionsEverOpen |= panels["Transitions"]->activeSelf();
        twoOpen |= OpenPanels().size() > 1;
    }
    EXPECT_FALSE(transitionsEverOpen);
    EXPECT_FALSE(twoOpen);
    EXPECT_EQ(OpenPanels(), std::vector<std::string>{"Text"});
    EXPECT_EQ(Title(), "Edit Text") << "the title ends on the last request too";
    EXPECT_EQ(ui->lastSelectedIcon.Get(), buttons["Text"]);

    // Back to the panel that was folding: it unfolds again, and the title follows.
    ui->OpenParticlePanel();
    // Text is three frames into its fold when it is requested again. If that request were dropped
    // as a repeat, Particles would open instead.
    Frames(3);
    ui->OpenEditTextPanel();
    Frames(40);
    EXPECT_EQ(OpenPanels(), std::vector<std::string>{"Text"});
    EXPECT_EQ(Title(), "Edit Text");
}

TEST_F(UIManagerTest, UnselectingWithNothingSelectedDoesNothingAndTheMenusSlideInAndOut) {
    EXPECT_NO_THROW(ui->UnSelectLastBtn());
    EXPECT_TRUE(ui->lastSelectedIcon.IsEmpty());
    stage::Time::SetTimeScale(0);
    ui->PlayExitAnimation();
    // Twelve frames are 0.4 s. The header leaves upwards by 127 and the bottom menu downwards by
    // 230, both from a rest position of zero.
    Frames(12);
    EXPECT_EQ(ui->header->rectTransform()->anchoredPosition(), (stage::Vector2{0, 127}));
    EXPECT_EQ(ui->bottomMenu->rectTransform()->anchoredPosition(), (stage::Vector2{0, -230}));
    ui->PlayEntryAnimation();
    Frames(11);
    // Still away from rest at frame 11 and exactly at rest at frame 12: together the two checks
    // pin the length of the slide.
    EXPECT_NE(ui->header->rectTransform()->anchoredPosition(), (stage::Vector2{0, 0}));
    Frames(1);
    EXPECT_EQ(ui->header->rectTransform()->anchoredPosition(), (stage::Vector2{0, 0}));
    EXPECT_EQ(ui->bottomMenu->rectTransform()->anchoredPosition(), (stage::Vector2{0, 0}));
}

class PopUpTest : public UIManagerTest {
  protected:
    PopUpTest() {
        // The popup starts the way a hidden one ends, with its root inactive and both shade and
        // dialog transparent. The base constructor has already made the editor root, so Child can
        // be used here.
        stage::GameObject& popupRoot = Child("Exit", false);
        popup = &popupRoot.AddComponent<PopUpDetails>();
        auto& shade = popupRoot.AddComponent<stage::Image>();
        shade.SetColor({0, 0, 0, 0});
        popup->backGround = shade;
        auto& box = stage::GameObject::Create("Dialog", popupRoot, stage::TransformKind::Rect);
        dialog = &box.AddComponent<stage::CanvasGroup>();
        dialog->SetAlpha(0);
        popup->mainDialog = *dialog;
        auto& cancel = stage::GameObject::Create("Cancel", box, stage::TransformKind::Rect)
                           .AddComponent<stage::Button>();
        // The listener counts and does not hide the popup, which lets a test tell a click on
        // Cancel from a hide carried out by UIManager.
        cancel.onClick.AddListener([this](const stage::Argument&) { ++cancelClicks; });
        popup->dismissButton = cancel;
    }
    float Shade() const { return popup->backGround->color().a; }

    PopUpDetails* popup;
    stage::CanvasGroup* dialog;
    int cancelClicks = 0;
};

TEST_F(PopUpTest, ShowingPausesThePreviewAndFadesTheShadeThenTheDialog) {
    ui->PopUpShowHide(popup, true, false);
    EXPECT_EQ(stage::Time::timeScale(), 0);
    EXPECT_TRUE(popup->gameObject().activeSelf());
    EXPECT_TRUE(popup->isActive);
    EXPECT_EQ(ui->currentShowedPopup.Get(), popup);
    // After 3 frames, 0.1 s, the shade is at 0.53 and the dialog has not begun; by frame 12, 0.4
    // s, the dialog is opaque.
    Frames(3);
    EXPECT_FLOAT_EQ(Shade(), 0.53f);
    EXPECT_EQ(dialog->alpha(), 0);
    Frames(9);
    EXPECT_FLOAT_EQ(dialog->alpha(), 1);

    // Hiding changes the time scale, the active flag and the current popup within the call; the
    // fades follow over the next 12 frames, dialog first.
    ui->PopUpShowHide(popup, false, false);
    EXPECT_EQ(stage::Time::timeScale(), 1);
    EXPECT_FALSE(popup->isActive);
    EXPECT_TRUE(ui->currentShowedPopup.IsEmpty());
    Frames(6);
    EXPECT_EQ(dialog->alpha(), 0);
    EXPECT_TRUE(popup->gameObject().activeSelf()) << "the shade fades after the dialog";
    Frames(6);
    EXPECT_EQ(Shade(), 0);
    EXPECT_FALSE(popup->gameObject().activeSelf());
}

TEST_F(PopUpTest, HidingKeepsAnEndedPreviewPausedAndADefaultDismissalOnlyClicksCancel) {
    ui->PopUpShowHide(popup, true, false);
    Frames(12);
    ui->replayPanel->SetActive(true);
    ui->PopUpShowHide(popup, false, true);
    EXPECT_EQ(stage::Time::timeScale(), 0) << "the replay overlay keeps the preview paused";
    EXPECT_EQ(cancelClicks, 1);
    EXPECT_TRUE(popup->isActive) << "the cancel button's actions decide the rest";
    Frames(12);
    EXPECT_FLOAT_EQ(dialog->alpha(), 1);

    // A popup shown again while it fades out stays shown.
    ui->PopUpShowHide(popup, false, false);
    // Eight frames into the 12-frame hide the dialog is gone and the shade is still fading. The 20
    // frames after the new show run past the point where the hide would have deactivated the
    // popup, so a leftover deactivation would be noticed.
    Frames(8);
    ui->PopUpShowHide(popup, true, false);
    Frames(20);
    EXPECT_TRUE(popup->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(dialog->alpha(), 1);
}

}  // namespace
