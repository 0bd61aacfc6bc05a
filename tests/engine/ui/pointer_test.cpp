// Pointer events: hit testing from the top of the draw order, click counting, drags that
// take the pointer over, and the back key's one-frame "down".
#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/input.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/scroll_view.h"
#include "tests/engine/ui/input_fixture.h"

namespace stage::testing {
namespace {

// Sends taps, drags, raw pointer events and keys to the event system, then checks which buttons
// were clicked, what a raycast hits and where content has moved. Input goes through the fixture's
// script or straight to EventSystem, and its effects are read after frames have run. Objects share
// the fixture's 200×200 screen canvas, one unit per pixel, so positions in the tests are plain
// pixels. Creation order matters: a later sibling lies on top of an earlier one.
class PointerTest : public InputTest {
  protected:
    // A button with an image that counts its clicks.
    Button& MakeButton(GameObject& parent, const std::string& name, Rect area, int& clicks) {
        auto& object = MakeImage(parent, name, area);
        auto& button = object.AddComponent<Button>();
        // The listener keeps a reference to the caller's counter, so that variable must live at
        // least as long as the button can still be clicked.
        button.onClick.AddListener([&clicks](const Argument&) { ++clicks; });
        return button;
    }
};

TEST_F(PointerTest, ClickReachesOnlyTheTopmostRaycastTarget) {
    int back = 0, front = 0;
    MakeButton(*canvas, "Back", Rect(0, 0, 200, 200), back);
    MakeButton(*canvas, "Front", Rect(50, 50, 100, 100), front);
    // A later sibling that is not a raycast target does not hide what is under it.
    auto& label = MakeImage(*canvas, "Label", Rect(50, 50, 100, 100));
    label.GetComponent<Image>()->raycastTarget = false;

    // (100, 100) lies inside all three rects. Label is drawn last but takes no raycasts, so Front
    // gets the click. (10, 10) lies outside Front's 50 to 150 range and reaches Back.
    script.Tap({100, 100});
    EXPECT_EQ(front, 1);
    EXPECT_EQ(back, 0);
    script.Tap({10, 10});
    EXPECT_EQ(front, 1);
    EXPECT_EQ(back, 1);
    // RaycastAll also returns targets that are covered: Front and Back make 2, and Label is left
    // out.
    EXPECT_EQ(EventSystem::Current().RaycastAll({100, 100}).size(), 2u);
}

TEST_F(PointerTest, ClicksBubbleToTheNearestParentThatHandlesThem) {
    int clicks = 0;
    auto& button = MakeButton(*canvas, "Button", Rect(0, 0, 100, 100), clicks);
    // Icon covers 10 to 30 on both axes and handles no clicks itself. The tap at (20, 20) hits it
    // first and then goes up to the button, its parent.
    MakeImage(button.gameObject(), "Icon", Rect(10, 10, 20, 20));
    script.Tap({20, 20});
    EXPECT_EQ(clicks, 1);
}

TEST_F(PointerTest, AShownPopupBackgroundBlocksWhatIsBehindIt) {
    int behind = 0, dismiss = 0;
    MakeButton(*canvas, "Behind", Rect(0, 0, 100, 100), behind);
    // Popup has no image, so it is its Background child that stops the pointer. Clicks travel up
    // through parents, not across to siblings, so a tap on Background never gets to Behind.
    auto& popup = MakeRect(*canvas, "Popup", Rect(0, 0, 200, 200));
    MakeImage(popup, "Background", Rect(0, 0, 200, 200))
        .GetComponent<Image>()
        ->SetColor(Color(0, 0, 0, 0.53f));
    // Added after Background, so it lies above it and can be clicked.
    MakeButton(popup, "Dismiss", Rect(150, 150, 40, 40), dismiss);

    script.Tap({20, 20});
    EXPECT_EQ(behind, 0);
    script.Tap({170, 170});
    EXPECT_EQ(dismiss, 1);

    // Deactivating the parent takes Background out of hit testing too, and the same tap now
    // reaches Behind.
    popup.SetActive(false);
    script.Tap({20, 20});
    EXPECT_EQ(behind, 1);
}

TEST_F(PointerTest, GroupsAndMasksDecideWhatCanBeHit) {
    int clicks = 0;
    auto& panel = MakeRect(*canvas, "Panel", Rect(0, 0, 100, 100));
    auto& group = panel.AddComponent<CanvasGroup>();
    auto& button = MakeButton(panel, "Button", Rect(0, 0, 100, 100), clicks);

    group.interactable = false;  // still hit, but the button does not react
    script.Tap({50, 50});
    EXPECT_EQ(clicks, 0);
    // interactable and blocksRaycasts are separate: the first stops the reaction and leaves the
    // button a hit, the second removes it from hit testing.
    EXPECT_EQ(EventSystem::Current().Raycast({50, 50}), &button.gameObject());

    group.interactable = true;
    group.blocksRaycasts = false;
    EXPECT_EQ(EventSystem::Current().Raycast({50, 50}), nullptr);

    group.blocksRaycasts = true;
    // A rect mask on the panel clips the part of the button outside it.
    button.gameObject().rectTransform()->SetSizeDelta({180, 100});
    panel.AddComponent<RectMask>();
    // The button now spans x from 0 to 180 but the masked panel ends at 100, so x = 150 misses
    // although it is inside the button, and x = 90 hits.
    EXPECT_EQ(EventSystem::Current().Raycast({150, 50}), nullptr);
    EXPECT_EQ(EventSystem::Current().Raycast({90, 50}), &button.gameObject());
}

TEST_F(PointerTest, QuickTapsCountUpAndAPauseStartsAgain) {
    auto& button = MakeImage(*canvas, "Button", Rect(0, 0, 100, 100)).AddComponent<Button>();
    std::vector<int> counts;
    // Reads the count from inside the listener, so the button must have updated lastClickCount
    // before it calls onClick.
    button.onClick.AddListener([&](const Argument&) { counts.push_back(button.lastClickCount()); });
    Vector2 at{50, 50};

    script.Tap(at);
    script.Tap(at);
    script.Tap(at);
    script.Frames(12);  // 0.4 s without a press
    script.Tap(at);
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 1}));
}

TEST_F(PointerTest, ATapOnAnotherObjectStartsTheCountAgain) {
    auto& left = MakeImage(*canvas, "Left", Rect(0, 0, 100, 100)).AddComponent<Button>();
    auto& right = MakeImage(*canvas, "Right", Rect(100, 0, 100, 100)).AddComponent<Button>();
    script.Tap("Left");
    script.Tap("Right");
    script.Tap("Right");
    // Left keeps its 1 because the count is stored on the button and later taps elsewhere do not
    // reset it. Right starts at 1 despite the quick tap just before it, then reaches 2.
    EXPECT_EQ(left.lastClickCount(), 1);
    EXPECT_EQ(right.lastClickCount(), 2);
}

TEST_F(PointerTest, EachPointerCountsItsOwnClicks) {
    auto& button = MakeImage(*canvas, "Button", Rect(0, 0, 100, 100)).AddComponent<Button>();
    std::vector<int> counts;
    button.onClick.AddListener([&](const Argument&) { counts.push_back(button.lastClickCount()); });
    // A second script on pointer 1. A count shared between the pointers would give 1, 2, 3. Here
    // the third tap continues the first finger's own count and gives 2.
    InputScript secondFinger(Engine::Current(), 1);
    script.Tap("Button");
    secondFinger.Tap("Button");
    script.Tap("Button");
    EXPECT_EQ(counts, (std::vector<int>{1, 1, 2}));
}

TEST_F(PointerTest, ClicksCountOnRealTimeWhileTheGameIsPaused) {
    auto& button = MakeImage(*canvas, "Button", Rect(0, 0, 100, 100)).AddComponent<Button>();
    Time::SetTimeScale(0);
    script.DoubleTap("Button");
    EXPECT_EQ(button.lastClickCount(), 2);
}

TEST_F(PointerTest, ReleasingOffThePressedObjectIsNoClick) {
    int clicks = 0;
    MakeButton(*canvas, "Button", Rect(0, 0, 100, 100), clicks);
    auto& events = EventSystem::Current();
    // Sent straight to the event system because Tap has one position for press and release. The
    // frame in between lets the press be handled before the release arrives at (150, 150), outside
    // the button.
    events.PointerDown(0, {50, 50});
    script.Frames(1);
    events.PointerUp(0, {150, 150});
    script.Frames(1);
    EXPECT_EQ(clicks, 0);
}

TEST_F(PointerTest, ADragOnTheRowBehindAButtonTakesThePointerWithoutAClick) {
    auto& view = MakeImage(*canvas, "Row", Rect(0, 0, 100, 50));
    auto& scroll = view.AddComponent<ScrollView>();
    // The content is 300 wide in a 100 wide row, which leaves 200 units to scroll. The drag of 60
    // to the left should therefore move it by more than 50.
    auto& content = MakeRect(view, "Content", Rect(0, 0, 300, 50));
    scroll.content = content.rectTransform();
    int clicks = 0;
    MakeButton(content, "Item", Rect(0, 0, 100, 50), clicks);

    script.Drag({80, 25}, {20, 25});
    EXPECT_EQ(clicks, 0);
    EXPECT_LT(content.rectTransform()->anchoredPosition().x, -50);
    // A small wobble stays a click.
    scroll.SetHorizontalNormalizedPosition(0);
    script.Drag({80, 25}, {84, 25});
    EXPECT_EQ(clicks, 1);
}

// From its release or its click handler, destroys the pressed object, its parent or the
// whole scene.
class Destroyer : public Component, public PointerUpHandler, public PointerClickHandler {
  public:
    enum class Target { PressedObject, Parent, Scene };
    enum class When { Release, Click };
    Target target = Target::PressedObject;
    When when = When::Release;
    // Must be set before the first click, as OnPointerClick writes through it without a null
    // check.
    int* clicks = nullptr;

    void OnPointerUp(PointerEventData&) override {
        if (when == When::Release) Act();
    }
    void OnPointerClick(PointerEventData&) override {
        // Counted before Act, which may destroy this very component. Once Act has run, no member
        // may be touched, here or in OnPointerUp.
        ++*clicks;
        if (when == When::Click) Act();
    }

  private:
    void Act() {
        switch (target) {
            case Target::PressedObject:
                Engine::DestroyImmediate(gameObject());
                break;
            case Target::Parent:
                // Pressed hangs under Panel, so it goes together with its parent.
                Engine::DestroyImmediate(*gameObject().parent());
                break;
            case Target::Scene: {
                SceneManager& scenes = Engine::Current().scenes();
                scenes.UnloadScene(scenes.activeScene());
                break;
            }
        }
    }
};

TEST_F(PointerTest, AHandlerMayDestroyThePressedObjectItsParentOrTheScene) {
    using Target = Destroyer::Target;
    using When = Destroyer::When;
    struct Case {
        const char* name;
        Target target;
        When when;
        int clicks;  // a release that destroyed the pressed object leaves nothing to click
    };
    // The scene cases come last: they take the fixture's canvas with them.
    const Case cases[] = {
        {"release destroys the pressed object", Target::PressedObject, When::Release, 0},
        {"release destroys its parent", Target::Parent, When::Release, 0},
        {"click destroys the pressed object", Target::PressedObject, When::Click, 1},
        {"click destroys its parent", Target::Parent, When::Click, 1},
        {"release unloads the scene", Target::Scene, When::Release, 0},
        {"click unloads the scene", Target::Scene, When::Click, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Canvas > Panel > Pressed (the handler) > Icon (what the pointer hits).
        auto& screen = GameObject::Create("Screen", TransformKind::Rect);
        screen.AddComponent<Canvas>();
        auto& panel = MakeRect(screen, "Panel", Rect(0, 0, 200, 200));
        auto& pressed = MakeImage(panel, "Pressed", Rect(0, 0, 100, 100));
        MakeImage(pressed, "Icon", Rect(10, 10, 20, 20));
        int clicks = 0;
        auto& destroyer = pressed.AddComponent<Destroyer>();
        destroyer.target = c.target;
        destroyer.when = c.when;
        destroyer.clicks = &clicks;
        // Refs rather than plain pointers: they turn empty when their object is destroyed, so they
        // can be tested after the tap.
        Ref<GameObject> handle(pressed);
        Ref<GameObject> screenHandle(screen);

        // The tap hits Icon, and Pressed, its parent, handles the release and the click. The event
        // system thus has to carry on after a handler has removed both the object hit and the one
        // that handled it.
        script.Tap({20, 20});
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_FALSE(handle);
        script.Tap({20, 20});
        EXPECT_EQ(clicks, c.clicks) << "nothing is left to click";
        EXPECT_FALSE(log.Contains(LogLevel::Error, "")) << log.Text();
        // When Pressed or Panel was destroyed, Screen is still there and must not stay around for
        // the next case. When the scene was unloaded, Get returns null and there is nothing to
        // destroy.
        if (GameObject* rest = screenHandle.Get()) Engine::DestroyImmediate(*rest);
    }
}

TEST_F(PointerTest, BackKeyIsDownOnlyInTheFrameItWentDown) {
    auto& events = EventSystem::Current();
    events.KeyDown(KeyCode::Escape);
    // The key state is read after a frame has run, since that frame takes in the event sent before
    // it. Without a KeyUp the key stays held in the next frame, but is no longer "down".
    script.Frames(1);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    script.Frames(1);
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    events.KeyUp(KeyCode::Escape);
    script.Frames(1);
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Return));
}

// Taps planned by frame, as the headless player sends them: side by side in one frame they are
// two fingers (one click each); in consecutive frames one finger taps again (a double tap).
TEST_F(PointerTest, PlannedTapsPressInTheirFrameAndReleaseInTheNext) {
    auto& left = MakeImage(*canvas, "Left", Rect(0, 0, 100, 100)).AddComponent<Button>();
    auto& right = MakeImage(*canvas, "Right", Rect(100, 0, 100, 100)).AddComponent<Button>();
    std::vector<int> rightCounts;
    right.onClick.AddListener(
        [&](const Argument&) { rightCounts.push_back(right.lastClickCount()); });
    script.PlanTap(2, "Left");
    // Given by position instead of by name: (150, 50) lies in Right, which covers x from 100 to
    // 200.
    script.PlanTap(2, Vector2{150, 50});
    script.PlanTap(4, "Right");  // the first finger again: its first click on Right
    script.PlanTap(6, "Right");  // and its second
    // SendPlanned comes before RunFrame, so a press planned for frame 2 is handled in frame 2 and
    // its release in frame 3. The last tap is pressed in frame 6 and released in frame 7, inside
    // the 8 frames run.
    for (int frame = 1; frame <= 8; ++frame) {
        script.SendPlanned(frame);
        engine.RunFrame();
        if (frame == 2) {
            EXPECT_TRUE(rightCounts.empty()) << "a press alone is no click";
        }
    }
    EXPECT_EQ(left.lastClickCount(), 1);
    EXPECT_EQ(rightCounts, (std::vector<int>{1, 1, 2}));

    // Planning accepts an unknown name. The object is looked up when the tap is sent, so that is
    // where it throws.
    script.PlanTap(9, "Nowhere");
    EXPECT_THROW(script.SendPlanned(9), std::runtime_error);
}

TEST_F(PointerTest, ScriptedTapsNeedAnObjectOnAScreenCanvas) {
    EXPECT_THROW(script.Tap("Nowhere"), std::runtime_error);
    // Loose can be found by name but has no canvas above it, so there is no screen position to
    // tap.
    GameObject::Create("Loose", TransformKind::Rect);
    EXPECT_THROW(script.Tap("Loose"), std::runtime_error);
}

}  // namespace
}  // namespace stage::testing
