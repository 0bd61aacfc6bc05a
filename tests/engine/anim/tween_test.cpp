// Tweens: timing, time scale, completion, targets that go away.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/anim/tweens.h"
#include "engine/core/stage.h"

namespace stage {
namespace {

// A stand-in graphic and group, shaped as the UI module's are.
class FakeGraphic : public Component {
  public:
    Color color() const { return color_; }
    void SetColor(Color c) { color_ = c; }

  private:
    Color color_ = Color::white();
};

class FakeGroup : public Component {
  public:
    float alpha() const { return alpha_; }
    void SetAlpha(float a) { alpha_ = a; }

  private:
    float alpha_ = 1;
};

class TweenTest : public ::testing::Test {
  protected:
    static constexpr double kFrame = 1.0 / 30.0;
    TweenTest() : engine(std::make_unique<FixedClock>(kFrame), EngineOptions{1}) {}
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.RunFrame();
    }
    // Declared before the engine, so it is built first and destroyed last and is in place for the
    // engine's whole life.
    LogCapture log;
    Engine engine;
};

TEST_F(TweenTest, ReachesExactlyItsTargetAfterItsDurationWithTheDefaultEasing) {
    auto& panel = GameObject::Create("panel");
    Tweens::ScaleY(panel.transform(), 0.3f, 0.3f);  // 9 frames
    Frames(1);
    // One frame of nine gives t = 1/9; out-quad is 1 - (8/9)² = 0.21, so y should be about 1 - 0.7
    // * 0.21 = 0.853.
    float afterOne = panel.transform().localScale().y;
    // Out-quad: the first ninth of the time covers about a fifth of the way.
    EXPECT_NEAR(afterOne, 1 - 0.7f * Evaluate(Ease::OutQuad, 1.0f / 9), 1e-4);
    EXPECT_FLOAT_EQ(panel.transform().localScale().x, 1) << "other axes stay";
    Frames(7);
    // At t = 8/9 the curve has covered 80/81 of the way, so y is still near 0.309. This catches a
    // tween that ends a frame early.
    EXPECT_NE(panel.transform().localScale().y, 0.3f);
    Frames(1);
    // Exact equality on purpose: the last step has to leave the target value itself, not an
    // interpolation that rounds close to it.
    EXPECT_EQ(panel.transform().localScale().y, 0.3f);
    EXPECT_FALSE(Tweens::IsTweening(panel.transform()));
}

TEST_F(TweenTest, ScaledTweensStandStillAtTimeScaleZeroAndUnscaledOnesRun) {
    auto& scaled = GameObject::Create("scaled");
    auto& unscaled = GameObject::Create("unscaled");
    Tweens::Scale(scaled.transform(), 0.0f, 0.3f);
    Tweens::Scale(unscaled.transform(), 0.0f, 0.3f).SetIgnoreTimeScale();
    Time::SetTimeScale(0);
    // One frame more than the nine that 0.3 s needs, so the unscaled tween has certainly ended
    // while the scaled one has not moved at all.
    Frames(10);
    EXPECT_EQ(scaled.transform().localScale(), Vector3::one());
    EXPECT_EQ(unscaled.transform().localScale(), Vector3::zero());
}

TEST_F(TweenTest, CompletionRunsAfterEveryTweenHasSteppedAndMayStartTheNextTween) {
    auto& header = GameObject::Create("header");
    std::vector<std::string> order;
    // A title swap: shrink, then change the text and grow back.
    Tweens::Scale(header.transform(), 0.0f, 0.1f).SetIgnoreTimeScale().OnComplete([&] {
        // The scale is recorded inside the callback, which proves that the final value is already
        // applied when completion runs.
        order.push_back("shrunk at " + std::to_string(header.transform().localScale().x));
        // Started from within a completion callback, so the tween system has to accept a new tween
        // while it is still finishing this one.
        Tweens::Scale(header.transform(), 1.0f, 0.1f).SetIgnoreTimeScale().OnComplete([&] {
            order.push_back("grown");
        });
    });
    Frames(3);
    EXPECT_THAT(order, ::testing::ElementsAre("shrunk at 0.000000"));
    EXPECT_EQ(header.transform().localScale().x, 0.0f)
        << "the chained tween starts moving next frame";
    // Three more frames are exactly 0.1 s, so the chained tween loses no frame beyond the one it
    // was started in.
    Frames(3);
    EXPECT_THAT(order, ::testing::ElementsAre("shrunk at 0.000000", "grown"));
    EXPECT_EQ(header.transform().localScale().x, 1.0f);
}

TEST_F(TweenTest, ATweenWhoseTargetIsDestroyedStopsQuietly) {
    auto& doomed = GameObject::Create("doomed");
    bool completed = false;
    // The target is a child of the doomed object, so the tween loses it through the parent's
    // destruction rather than a direct one.
    Tweens::AnchoredPosition(
        *GameObject::Create("rect", doomed, TransformKind::Rect).rectTransform(), {100, 0}, 0.2f)
        .OnComplete([&] { completed = true; });
    Frames(2);
    Engine::Destroy(doomed);
    // Only two of the tween's six frames have run. Ten more go well past its natural end, where a
    // surviving tween would have called back.
    Frames(10);
    EXPECT_FALSE(completed);
    EXPECT_EQ(TweenSystem::Current().activeCount(), 0u);
    EXPECT_FALSE(log.Contains(LogLevel::Error, "tween")) << log.Text();
}

TEST_F(TweenTest, KillStopsEveryTweenOfATargetWithoutCallbacks) {
    auto& item = GameObject::Create("item");
    bool completed = false;
    Tweens::Scale(item.transform(), 2.0f, 0.5f).OnComplete([&] { completed = true; });
    Tweens::LocalPosition(item.transform(), {5, 0, 0}, 0.5f);
    Frames(2);
    // Taken two frames into a 15-frame tween, so the value lies between start and target, and Kill
    // must neither finish nor rewind it.
    Vector3 scale = item.transform().localScale();
    Tweens::Kill(item.transform());
    // One second, twice the tweens' duration, so a tween that survived Kill would have completed
    // by now.
    Frames(30);
    EXPECT_FALSE(completed);
    EXPECT_EQ(item.transform().localScale(), scale);
}

TEST_F(TweenTest, ColourAndOpacityTweensGoThroughTheTargetsSetters) {
    auto& object = GameObject::Create("graphic");
    auto& graphic = object.AddComponent<FakeGraphic>();
    auto& group = object.AddComponent<FakeGroup>();
    // Both tweens last three frames and are checked only at their ends, so their different easings
    // do not affect the expected values.
    Tweens::ColorOf(graphic, Color(1, 0, 0, 1), 0.1f).SetEase(Ease::Linear);
    Tweens::Alpha(group, 0.0f, 0.1f);
    Frames(3);
    EXPECT_EQ(graphic.color(), Color(1, 0, 0, 1));
    EXPECT_EQ(group.alpha(), 0.0f);
    Tweens::Alpha(graphic, 0.25f,
                  0.1f);  // a graphic without a group alpha tweens its colour's alpha
    Frames(3);
    // Red, green and blue must survive: only the fourth component moves from 1 to 0.25.
    EXPECT_EQ(graphic.color(), Color(1, 0, 0, 0.25f));
}

TEST_F(TweenTest, ADelayHoldsTheStartAndTheStartValueIsReadWhenTheDelayEnds) {
    auto& item = GameObject::Create("item");
    Tweens::LocalPosition(item.transform(), {10, 0, 0}, 0.1f).SetDelay(0.1f).SetEase(Ease::Linear);
    item.transform().SetLocalPosition({4, 0, 0});  // moved before the delay is over
    Frames(3);
    EXPECT_EQ(item.transform().localPosition().x, 4.0f);
    // The first frame after the delay covers a third of the remaining 6 units, giving 4 + 2 = 6. A
    // start value read at creation would give 10 / 3 instead.
    Frames(1);
    EXPECT_NEAR(item.transform().localPosition().x, 4 + 6.0f / 3, 1e-4);
    Frames(3);
    EXPECT_EQ(item.transform().localPosition().x, 10.0f);
}

TEST(Easing, EndsAreFixedAndNamesResolve) {
    for (Ease e : {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::OutCubic,
                   Ease::InOutSine, Ease::OutBack, Ease::OutBounce}) {
        EXPECT_NEAR(Evaluate(e, 0), 0, 1e-6);
        EXPECT_NEAR(Evaluate(e, 1), 1, 1e-6);
    }
    Ease parsed = Ease::Linear;
    // Adding 4 to the literal moves the pointer past "ease", so the name passed in is "OutQuad".
    // The next lookup uses the hyphenated lower-case spelling.
    EXPECT_TRUE(EaseFromName("easeOutQuad" + 4, parsed));
    EXPECT_EQ(parsed, Ease::OutQuad);
    EXPECT_TRUE(EaseFromName("in-out-sine", parsed));
    EXPECT_EQ(parsed, Ease::InOutSine);
    EXPECT_FALSE(EaseFromName("wobble", parsed));
}

}  // namespace
}  // namespace stage
