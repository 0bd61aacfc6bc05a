// Controls under scripted input: slider values and events, toggles in a group, and the
// scroll row's edges, inertia and wheel.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/ui/scroll_view.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "tests/engine/ui/input_fixture.h"

namespace stage::testing {
namespace {

// A 100-unit track at (50, 50) with a fill and a handle, range 0..10.
class SliderTest : public InputTest {
  protected:
    SliderTest() {
        auto& object = MakeImage(*canvas, "Slider", Rect(50, 50, 100, 20));
        slider = &object.AddComponent<Slider>();
        auto& area = MakeRect(object, "Track", Rect(0, 0, 100, 20));
        auto& fill = MakeImage(area, "Fill", Rect(0, 0, 0, 0));
        auto& handle = MakeImage(area, "Handle", Rect(0, 0, 0, 0));
        slider->fillRect = fill.rectTransform();
        slider->handleRect = handle.rectTransform();
        slider->SetMaxValue(10);
        slider->onValueChanged.AddListener(
            [this](const Argument& v) { changes.push_back(std::get<float>(v)); });
        slider->onPointerRelease.AddListener([this](const Argument&) { ++releases; });
    }
    Slider* slider = nullptr;
    std::vector<float> changes;
    int releases = 0;
};

TEST_F(SliderTest, ChangeEventFiresOnDragAndCodeButNotWithoutNotify) {
    script.Drag({70, 60}, {110, 60}, 4);  // press at 2, then 3, 4, 5, 6
    // To within a few units in the last place: the screen-to-track mapping rounds differently
    // where the compiler fuses multiply-adds (arm64 gives 1.99999988 for the first).
    EXPECT_THAT(changes,
                ::testing::Pointwise(::testing::FloatEq(), std::vector<float>{2, 3, 4, 5, 6}));
    EXPECT_FLOAT_EQ(slider->value(), 6);

    changes.clear();
    slider->SetValue(8);
    slider->SetValue(8);  // no change, no event
    slider->SetValueWithoutNotify(1);
    EXPECT_EQ(changes, (std::vector<float>{8}));
    EXPECT_FLOAT_EQ(slider->value(), 1);
    // The fill reaches the value and the handle sits on it.
    EXPECT_FLOAT_EQ(slider->fillRect->anchorMax().x, 0.1f);
    EXPECT_FLOAT_EQ(slider->handleRect->anchorMin().x, 0.1f);
}

TEST_F(SliderTest, PointerReleaseFiresOnceForEachPress) {
    script.Drag({60, 60}, {140, 60});
    EXPECT_EQ(releases, 1);
    script.Tap({100, 60});
    EXPECT_EQ(releases, 2);
    slider->SetValue(3);  // code is no release
    EXPECT_EQ(releases, 2);
}

TEST_F(SliderTest, RangeWholeNumbersAndDirection) {
    struct Case {
        SliderDirection direction;
        bool whole;
        float pointerX;  // pressed on the track at this screen x
        float expected;
    };
    const Case cases[] = {
        {SliderDirection::LeftToRight, false, 75, 2.5f},
        {SliderDirection::LeftToRight, true, 76, 3},
        {SliderDirection::RightToLeft, false, 75, 7.5f},
        {SliderDirection::LeftToRight, false, 10, 0},    // before the track: clamped
        {SliderDirection::LeftToRight, false, 190, 10},  // beyond it
    };
    for (const Case& c : cases) {
        slider->direction = c.direction;
        slider->SetWholeNumbers(c.whole);
        slider->SetValueWithoutNotify(5);
        auto& events = EventSystem::Current();
        events.PointerDown(0, {60, 60});
        script.Frames(1);
        events.PointerMove(0, {c.pointerX, 60});
        script.Frames(1);
        events.PointerUp(0, {c.pointerX, 60});
        script.Frames(1);
        EXPECT_FLOAT_EQ(slider->value(), c.expected) << "pointer at " << c.pointerX;
    }
    // A new minimum above the value moves the value up, with its event.
    slider->SetWholeNumbers(false);
    slider->SetValue(1);
    changes.clear();
    slider->SetMinValue(4);
    EXPECT_EQ(changes, (std::vector<float>{4}));
}

TEST_F(SliderTest, ANonInteractableSliderIgnoresThePointer) {
    slider->SetValueWithoutNotify(5);
    slider->interactable = false;
    script.Drag({60, 60}, {140, 60});
    EXPECT_FLOAT_EQ(slider->value(), 5);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(releases, 0);
}

class ToggleTest : public InputTest {
  protected:
    Toggle& MakeToggle(const std::string& name, float x, ToggleGroup* group) {
        auto& toggle = MakeImage(*canvas, name, Rect(x, 0, 40, 40)).AddComponent<Toggle>();
        if (group) toggle.SetGroup(group);
        toggle.onValueChanged.AddListener([this, name](const Argument& v) {
            events.push_back(name + (std::get<bool>(v) ? " on" : " off"));
        });
        return toggle;
    }
    std::vector<std::string> events;
};

TEST_F(ToggleTest, AClickFlipsAToggleWithItsEvent) {
    auto& toggle = MakeToggle("Random", 0, nullptr);
    auto& check = MakeImage(toggle.gameObject(), "Check", Rect(5, 5, 30, 30));
    toggle.graphic = check.GetComponent<Image>();
    toggle.SetIsOnWithoutNotify(false);
    EXPECT_FALSE(check.GetComponent<Image>()->enabled());
    script.Tap("Random");
    EXPECT_TRUE(toggle.isOn());
    EXPECT_TRUE(check.GetComponent<Image>()->enabled());
    script.Tap("Random");
    toggle.SetIsOnWithoutNotify(true);
    EXPECT_EQ(events, (std::vector<std::string>{"Random on", "Random off"}));
}

TEST_F(ToggleTest, AGroupKeepsExactlyOneOn) {
    auto& group = canvas->AddComponent<ToggleGroup>();
    auto& sd = MakeToggle("SD", 0, &group);
    auto& hd = MakeToggle("HD", 50, &group);
    auto& fhd = MakeToggle("FHD", 100, &group);
    script.Frames(1);  // the group starts with none on: its first toggle goes on
    EXPECT_TRUE(sd.isOn());

    events.clear();
    script.Tap("HD");
    EXPECT_EQ(events, (std::vector<std::string>{"SD off", "HD on"}));
    script.Tap("HD");  // the one that is on stays on
    EXPECT_TRUE(hd.isOn());
    hd.SetIsOn(false);  // from code too
    EXPECT_TRUE(hd.isOn());

    fhd.SetIsOn(true);
    EXPECT_FALSE(hd.isOn());
    EXPECT_EQ(group.ActiveToggles(), (std::vector<Toggle*>{&fhd}));

    group.allowSwitchOff = true;
    script.Tap("FHD");
    EXPECT_FALSE(group.AnyTogglesOn());
}

// A 100-unit viewport showing a 400-unit row of content.
class ScrollTest : public InputTest {
  protected:
    ScrollTest() {
        auto& view = MakeImage(*canvas, "Row", Rect(50, 50, 100, 40));
        scroll = &view.AddComponent<ScrollView>();
        content = MakeRect(view, "Content", Rect(0, 0, 400, 40)).rectTransform();
        scroll->content = content;
    }
    float X() const { return content->anchoredPosition().x; }
    ScrollView* scroll = nullptr;
    RectTransform* content = nullptr;
};

TEST_F(ScrollTest, TheRowStopsAtBothEnds) {
    scroll->inertia = false;
    script.Drag({140, 70}, {100, 70});
    EXPECT_FLOAT_EQ(X(), -40);  // the content follows the pointer from where it went down
    scroll->inertia = true;
    script.Drag({140, 70}, {-500, 70});  // far past the end
    script.Frames(30);
    EXPECT_FLOAT_EQ(X(), -300);
    EXPECT_FLOAT_EQ(scroll->horizontalNormalizedPosition(), 1);
    script.Drag({60, 70}, {700, 70});  // far past the start
    script.Frames(30);
    EXPECT_FLOAT_EQ(X(), 0);
    EXPECT_FLOAT_EQ(scroll->horizontalNormalizedPosition(), 0);
}

TEST_F(ScrollTest, ContentNarrowerThanTheViewSitsAtTheStart) {
    content->SetSizeDelta({60, 40});
    script.Drag({140, 70}, {60, 70});
    EXPECT_FLOAT_EQ(X(), 0);
}

TEST_F(ScrollTest, AFlickCoastsAndSlowsDown) {
    script.Drag({140, 70}, {110, 70}, 3);  // 10 units a frame
    float released = X();
    ASSERT_LT(scroll->velocity().x, -100);
    script.Frames(3);
    float coasted = X();
    EXPECT_LT(coasted, released);
    script.Frames(120);
    EXPECT_EQ(scroll->velocity().x, 0);
    EXPECT_GE(X(), -300);
    float rest = X();
    script.Frames(5);
    EXPECT_FLOAT_EQ(X(), rest);

    scroll->inertia = false;
    scroll->SetHorizontalNormalizedPosition(0);
    script.Drag({140, 70}, {110, 70}, 3);
    released = X();
    script.Frames(3);
    EXPECT_FLOAT_EQ(X(), released);
}

TEST_F(ScrollTest, TheWheelScrollsSidewaysWithinTheEnds) {
    script.Wheel({100, 70}, {0, 1});  // a notch away from the user: content moves left
    EXPECT_FLOAT_EQ(X(), -40);
    for (int i = 0; i < 20; ++i) script.Wheel({100, 70}, {0, 1});
    EXPECT_FLOAT_EQ(X(), -300);
    script.Wheel({100, 70}, {0, -2});
    EXPECT_FLOAT_EQ(X(), -220);
}

}  // namespace
}  // namespace stage::testing
