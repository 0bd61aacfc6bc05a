// The animator: states sampled on game time along their curves, restarts, speeds, loops,
// each animatable property, and controllers loaded from content.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/anim/animator.h"
#include "engine/content/asset_database.h"
#include "engine/content/content_data.h"
#include "engine/content/content_error.h"
#include "engine/content/content_source.h"
#include "engine/core/stage.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"

namespace stage::testing {
namespace {

// Frames of 0.1 s, so that curve times read as frame counts.
class AnimatorTest : public ::testing::Test {
  protected:
    // With the fixed clock each RunFrame advances 0.1 s whatever the real time, so the expected
    // positions are exact up to float rounding.
    AnimatorTest() : engine(std::make_unique<FixedClock>(0.1), EngineOptions{1}) {
        panel = &GameObject::Create("Panel", TransformKind::Rect);
        animator = &panel->AddComponent<Animator>();
    }

    // A controller with one state moving the panel's anchored x from 0 to 100 in 1 s.
    static std::shared_ptr<AnimatorController> Slide(bool loop, float stateSpeed = 1) {
        AnimatorState state{"Slide", stateSpeed, loop, 1, {}};
        // An empty path means the animator's own object. The linear curve rises by 100 per second,
        // so at normal speed each frame adds 10.
        state.curves.push_back({"", "RectTransform", "anchoredPosition.x",
                                AnimationCurve::Through({{0, 0}, {1, 100}}, TangentMode::Linear)});
        // Idle has no curves, so it moves nothing.
        AnimatorState idle{"Idle", 1, true, 1, {}};
        return std::make_shared<AnimatorController>("panel",
                                                    std::vector<AnimatorState>{idle, state});
    }
    void Use(const std::shared_ptr<AnimatorController>& c) {
        // The animator gets only a bare pointer, so this member is what keeps the controller alive
        // while the frames run.
        controller = c;
        animator->controller = c.get();
    }
    float X() const { return panel->rectTransform()->anchoredPosition().x; }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.RunFrame();
    }

    // Declared before the engine, so it is constructed first and destroyed last, and is there for
    // the engine's whole life.
    LogCapture log;
    Engine engine;
    GameObject* panel = nullptr;
    Animator* animator = nullptr;
    std::shared_ptr<AnimatorController> controller;
};

TEST_F(AnimatorTest, AStateMovesItsObjectAlongTheCurveAndHoldsTheEnd) {
    Use(Slide(false));
    animator->Play("Slide");
    Frames(1);
    EXPECT_FLOAT_EQ(X(), 0);  // first written at its start
    // The first frame after Play samples time 0, so frame n shows (n - 1) × 0.1 s: five frames
    // give 0.4 s and x = 40. Ten more reach 1.4 s, past the end of the curve.
    Frames(4);
    EXPECT_NEAR(X(), 40, 1e-3);
    Frames(10);
    EXPECT_FLOAT_EQ(X(), 100);  // a clamped clip holds its last frame
    EXPECT_EQ(animator->currentState(), "Slide");
}

TEST_F(AnimatorTest, PlayRestartsTheState) {
    Use(Slide(false));
    animator->Play("Slide");
    Frames(6);
    EXPECT_NEAR(X(), 50, 1e-3);
    // Playing the state that is already running starts it over: the next frame samples time 0
    // again, and two more reach 0.2 s, x = 20.
    animator->Play("Slide");
    Frames(1);
    EXPECT_FLOAT_EQ(X(), 0);
    Frames(2);
    EXPECT_NEAR(X(), 20, 1e-3);
}

TEST_F(AnimatorTest, StandsStillAtTimeScaleZero) {
    Use(Slide(false));
    animator->Play("Slide");
    Frames(3);
    // Frames still run at scale 0 but add no game time, so x stays at the 20 of 0.2 s. The first
    // frame at scale 1 adds 0.1 s and gives 30, with no jump to catch up.
    Time::SetTimeScale(0);
    Frames(5);
    EXPECT_NEAR(X(), 20, 1e-3);
    Time::SetTimeScale(1);
    Frames(1);
    EXPECT_NEAR(X(), 30, 1e-3);
}

TEST_F(AnimatorTest, FollowsTheAnimatorAndStateSpeeds) {
    struct Case {
        float animatorSpeed;
        float stateSpeed;
        float afterThreeFrames;
    };
    // Three frames are 0.2 s, and the two speeds multiply: 2 × 0.5 plays at normal speed and gives
    // 20. In the last case nothing advances, yet x must drop from the 10 left by the case before
    // to 0, because the start of the state is still written.
    for (Case c :
         {Case{1, 1, 20}, Case{2, 1, 40}, Case{2, 0.5f, 20}, Case{0.5f, 1, 10}, Case{0, 1, 0}}) {
        Use(Slide(false, c.stateSpeed));
        animator->speed = c.animatorSpeed;
        animator->Play("Slide");
        Frames(3);
        EXPECT_NEAR(X(), c.afterThreeFrames, 1e-3)
            << "speeds " << c.animatorSpeed << " × " << c.stateSpeed;
    }
}

TEST_F(AnimatorTest, LoopingStatesWrapAround) {
    Use(Slide(true));
    animator->Play("Slide");
    Frames(13);  // 1.2 s in
    // 1.2 s wraps to 0.2 s of the 1 s loop; a clamped state would read 100 here.
    EXPECT_NEAR(X(), 20, 1e-3);
}

TEST_F(AnimatorTest, DisabledAnimatorsWriteNothingAndUnknownStatesAreLogged) {
    Use(Slide(false));
    animator->Play("Slide");
    Frames(3);
    // A disabled animator also stops its state's clock: it resumes from 0.2 s, so one frame gives
    // 30, where a clock that kept running would give 60.
    animator->SetEnabled(false);
    Frames(3);
    EXPECT_NEAR(X(), 20, 1e-3);
    animator->SetEnabled(true);
    Frames(1);
    EXPECT_NEAR(X(), 30, 1e-3);

    // An unknown name does not throw and leaves the current state in place.
    animator->Play("Nope");
    EXPECT_EQ(animator->currentState(), "Slide");
    EXPECT_TRUE(log.Contains("no state 'Nope'"));
}

TEST_F(AnimatorTest, PlaysTheDefaultStateWhenFirstEnabled) {
    // The default is the second state, so taking simply the first one would fail the test.
    auto made = std::make_shared<AnimatorController>(
        "c",
        std::vector<AnimatorState>{AnimatorState{"A", 1, true, 1, {}},
                                   AnimatorState{"B", 1, true, 1, {}}},
        "B");
    auto& other = GameObject::Create("Other", TransformKind::Rect);
    // Adding the component to an inactive object leaves time to set its controller before it is
    // first enabled.
    other.SetActive(false);
    auto& late = other.AddComponent<Animator>();
    late.controller = made.get();
    other.SetActive(true);
    EXPECT_EQ(late.currentState(), "B");
    // Played before it was enabled: that state stays.
    other.SetActive(false);
    auto& second = other.AddComponent<Animator>();
    second.controller = made.get();
    // Play works before the component is enabled, and enabling it afterwards must not replace A
    // with the default.
    second.Play("A");
    other.SetActive(true);
    EXPECT_EQ(second.currentState(), "A");
    // A controller given after it was enabled: the default state from the next animation phase.
    auto& third = other.AddComponent<Animator>();
    third.controller = made.get();
    // The object was already active when this animator was added, so it was enabled without a
    // controller and has no state until a frame runs.
    EXPECT_EQ(third.currentState(), "");
    Frames(1);
    EXPECT_EQ(third.currentState(), "B");
}

TEST_F(AnimatorTest, SmoothCurvesEaseInAndOut) {
    AnimatorState state{"Ease", 1, false, 1, {}};
    state.curves.push_back(
        {"", "RectTransform", "anchoredPosition.x",
         AnimatorController::MakeCurve({{0, 0}, {1, 100}}, CurveTangents::Smooth)});
    // For comparison, an ease with flat ends, 3t² - 2t³, gives 10.4 at 0.2 s, 50 at 0.5 s and 78.4
    // at 0.7 s, which the bounds below allow while a straight line fails the first and last.
    Use(std::make_shared<AnimatorController>("c", std::vector<AnimatorState>{state}));
    animator->Play("Ease");
    Frames(3);
    EXPECT_LT(X(), 15);  // 0.2 s: slow out of the first key (linear would be 20)
    Frames(3);
    EXPECT_NEAR(X(), 50, 1e-3);  // symmetric about the middle
    Frames(2);
    EXPECT_GT(X(), 75);  // 0.7 s: still ahead of linear (70), easing into the end
}

TEST_F(AnimatorTest, WritesEveryKindOfProperty) {
    // Curve paths are relative to the animator's object, so the icon below is reached as
    // "Child/Icon" from the panel.
    auto& child = GameObject::Create("Child", *panel, TransformKind::Rect);
    auto& icon = GameObject::Create("Icon", child, TransformKind::Rect);
    auto& image = icon.AddComponent<Image>();
    auto& group = child.AddComponent<CanvasGroup>();
    auto& hidden = GameObject::Create("Hidden", *panel, TransformKind::Rect);
    // Inactive from the start, to show that a curve finds an inactive object and can switch it on.
    hidden.SetActive(false);

    struct Case {
        const char* path;
        const char* component;
        const char* property;
        float value;
        // Reads the value back from the live object, with booleans turned into 1 or 0 to compare
        // like the rest.
        std::function<float()> read;
    };
    RectTransform& rect = *child.rectTransform();
    // Two rows name a base class: "Transform" reaches the RectTransform and "Graphic" the Image,
    // so lookup is not by exact type alone.
    const Case cases[] = {
        {"Child", "Transform", "localPosition.y", 7, [&] { return rect.localPosition().y; }},
        {"Child", "RectTransform", "localEulerAngles.z", 30,
         [&] { return rect.localEulerAngles().z; }},
        {"Child", "RectTransform", "localScale.y", 0.5f, [&] { return rect.localScale().y; }},
        {"Child", "RectTransform", "anchoredPosition.x", 12,
         [&] { return rect.anchoredPosition().x; }},
        {"Child", "RectTransform", "sizeDelta.x", 64, [&] { return rect.sizeDelta().x; }},
        {"Child/Icon", "Image", "color.g", 0.25f, [&] { return image.color().g; }},
        {"Child/Icon", "Graphic", "color.a", 0.5f, [&] { return image.color().a; }},
        {"Child/Icon", "Image", "fillAmount", 0.3f, [&] { return image.fillAmount(); }},
        {"Child", "CanvasGroup", "alpha", 0.4f, [&] { return group.alpha(); }},
        {"Hidden", "GameObject", "active", 1, [&] { return hidden.activeSelf() ? 1.0f : 0.0f; }},
        {"Child/Icon", "Image", "enabled", 0, [&] { return image.enabled() ? 1.0f : 0.0f; }},
    };
    for (const Case& c : cases) {
        AnimatorState state{"S", 1, false, 1, {}};
        // Both keys hold the same value, so the result does not depend on the sampled time and one
        // frame is enough.
        state.curves.push_back(
            {c.path, c.component, c.property,
             AnimationCurve::Through({{0, c.value}, {1, c.value}}, TangentMode::Linear)});
        Use(std::make_shared<AnimatorController>("c", std::vector<AnimatorState>{state}));
        animator->Play("S");
        Frames(1);
        EXPECT_NEAR(c.read(), c.value, 1e-4) << c.component << "." << c.property;
    }
}

// A component class that engine/anim has never heard of: the curves reach it through the
// properties its registration declares, and write through its setters.
class Dial : public Component {
    STAGE_COMPONENT(Dial, Component)

  public:
    float turn() const { return turn_; }
    void SetTurn(float value) {
        turn_ = value;
        // Counts calls, which tells a write through the setter from one straight into the field.
        ++writes;
    }
    Vector3 offset() const { return offset_; }
    void SetOffset(const Vector3& value) { offset_ = value; }
    bool lit() const { return lit_; }
    void SetLit(bool value) { lit_ = value; }
    std::string label() const { return "dial"; }

    int writes = 0;

  private:
    float turn_ = 0;
    // Three different values, so a write that spills onto another axis shows.
    Vector3 offset_{1, 2, 3};
    bool lit_ = false;
};

STAGE_REGISTER(Dial) {
    // The label has a setter that does nothing, so when it is rejected below the cause is its
    // string type and not a missing setter.
    type.Property("turn", &Dial::turn, &Dial::SetTurn)
        .Property("offset", &Dial::offset, &Dial::SetOffset)
        .Property("lit", &Dial::lit, &Dial::SetLit)
        .Property("label", &Dial::label, [](Dial&, const std::string&) {});
}

TEST_F(AnimatorTest, BindsThePropertiesAComponentClassRegisters) {
    auto& dial = panel->AddComponent<Dial>();
    AnimatorState state{"S", 1, false, 1, {}};
    // One curve each for a plain float, a single axis of a vector and a bool; the 0.75 turns the
    // bool on.
    for (const char* property : {"turn", "offset.z", "lit"})
        state.curves.push_back({"", "Dial", property, AnimationCurve::Constant(0, 1, 0.75f)});
    Use(std::make_shared<AnimatorController>("c", std::vector<AnimatorState>{state}));
    animator->Play("S");
    Frames(1);
    EXPECT_FLOAT_EQ(dial.turn(), 0.75f);
    EXPECT_GT(dial.writes, 0) << "written through the setter";
    EXPECT_EQ(dial.offset(), Vector3(1, 2, 0.75f)) << "only the curve's own axis changes";
    EXPECT_TRUE(dial.lit());

    // In order: a string, an axis that a Vector3 lacks, a vector without an axis, an axis on a
    // plain float, and a name that was not registered. The constructor itself throws, so a bad
    // controller never reaches an animator.
    for (const char* property : {"label", "offset.w", "offset", "turn.x", "spin"}) {
        AnimatorState bad{"S", 1, false, 1, {}};
        bad.curves.push_back({"", "Dial", property, AnimationCurve::Constant(0, 1, 0)});
        EXPECT_THROW(AnimatorController("bad", {bad}), std::invalid_argument) << property;
    }
}

TEST_F(AnimatorTest, ControllersRejectWhatCannotBeAnimated) {
    struct Case {
        const char* component;
        const char* property;
        const char* message;
    };
    const Case cases[] = {
        {"RectTransform", "anchoredPosition.w", "no animatable property 'anchoredPosition.w'"},
        {"Transform", "sizeDelta.x", "no animatable property"},  // only a RectTransform has a size
        {"Wobbler", "x", "no component type is named 'Wobbler'"},
        {"GameObject", "layer", "can only animate \"active\""},
    };
    for (const Case& c : cases) {
        AnimatorState state{"S", 1, false, 1, {}};
        state.curves.push_back({"", c.component, c.property, AnimationCurve::Constant(0, 1, 0)});
        // Caught by hand, since the message has to be checked as well as the type: it must tell
        // the author of the content what is wrong.
        try {
            AnimatorController controller("bad", {state});
            ADD_FAILURE() << c.property << " was accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST_F(AnimatorTest, MissingCurveTargetsAreSkippedWithAWarning) {
    AnimatorState state{"S", 1, false, 1, {}};
    state.curves.push_back(
        {"Gone", "RectTransform", "anchoredPosition.x", AnimationCurve::Constant(0, 1, 5)});
    // The second curve of the same state has a valid target and must still be written, so one
    // missing object does not stop the rest.
    state.curves.push_back(
        {"", "RectTransform", "anchoredPosition.y", AnimationCurve::Constant(0, 1, 5)});
    Use(std::make_shared<AnimatorController>("c", std::vector<AnimatorState>{state}));
    animator->Play("S");
    Frames(1);
    EXPECT_FLOAT_EQ(panel->rectTransform()->anchoredPosition().y, 5);
    EXPECT_TRUE(log.Contains("no object 'Gone'"));
}

class AnimatorContentTest : public AnimatorTest {
  protected:
    // The process id and test name keep the folders of parallel runs apart. The folder is declared
    // ahead of the database, which is built from it, because members are initialised in
    // declaration order.
    AnimatorContentTest()
        : folder(std::filesystem::temp_directory_path() /
                 ("animator-test-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name())),
          database(std::make_shared<DirectorySource>(folder)) {}
    ~AnimatorContentTest() override { std::filesystem::remove_all(folder); }
    void Write(const std::string& path, const std::string& text) {
        std::filesystem::create_directories((folder / path).parent_path());
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before a load reads it.
        std::ofstream(folder / path) << text;
    }
    std::filesystem::path folder;
    AssetDatabase database;
};

TEST_F(AnimatorContentTest, ControllersLoadFromContent) {
    Write("animators/panel.json", R"({"kind": "animator", "defaultState": "In", "states": [
        {"name": "In", "loop": false, "curves": [
            {"component": "RectTransform", "property": "anchoredPosition.x", "tangents": "linear",
             "keys": [[0, 0], [0.5, 50]]}]}]})");
    auto loaded = database.Load<AnimatorController>("animators/panel.json");
    ASSERT_NE(loaded->FindState("In"), nullptr);
    // No length is given in the file; it comes from the last key, at 0.5 s.
    EXPECT_FLOAT_EQ(loaded->FindState("In")->length, 0.5f);
    Use(loaded);
    animator->Play("In");
    Frames(4);
    // Keys are [time, value], so the slope is again 100 per second and the fourth frame, at 0.3 s,
    // gives 30.
    EXPECT_NEAR(X(), 30, 1e-3);

    // The property is misspelt on purpose. It must fail when the file is loaded, as a ContentError
    // that quotes the wrong name.
    Write("animators/bad.json", R"({"kind": "animator", "states": [
        {"name": "In", "curves": [{"component": "Image", "property": "fillAmout", "keys": [[0, 1]]}]}]})");
    try {
        database.Load("animators/bad.json");
        ADD_FAILURE() << "a misspelt property loaded";
    } catch (const ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("fillAmout"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace stage::testing
