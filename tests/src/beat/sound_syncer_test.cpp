// Beat detection: crossings of the threshold by the published loudness.
#include "src/beat/sound_syncer.h"
#include "beat_fixture.h"

namespace {

// Feeds a SoundSyncer one loudness value per frame and checks on which frames it beats. The
// counter's OnBeat hands the beat to the base class first, so it keeps its normal effect, and then
// notes the engine's frame number for the tests to compare. Together the cases pin the rule at a
// bias of 10: one value at or below it and the next above, or the reverse, with the timer past the
// time step.
class BeatCounter : public SoundSyncer {
  public:
    std::vector<int> beatFrames;
    void OnBeat() override {
        SoundSyncer::OnBeat();
        beatFrames.push_back(static_cast<int>(stage::Time::frameCount()));
    }
};

struct CrossingCase {
    const char* name;
    std::vector<float> values;  // one per frame, from the component's first frame
    double frameTime;
    std::vector<int> beats;  // frames (1-based) that beat
};

class Crossings : public BeatTest, public ::testing::WithParamInterface<CrossingCase> {};

TEST_P(Crossings, FireOnTheFramesExpected) {
    // Added before the first Frame, so that the engine's frame number and the position in values,
    // counted from 1, agree.
    auto& counter = stage::GameObject::Create("source").AddComponent<BeatCounter>();
    for (float v : GetParam().values) Frame(v, GetParam().frameTime);
    EXPECT_EQ(counter.beatFrames, GetParam().beats);
}

// Comparisons with NaN are false, so both sides of a crossing must be tested outright: with
// !(value > bias) in place of value <= bias, the step from 12 to NaN would beat.
const float kNaN = std::nanf("");

INSTANTIATE_TEST_SUITE_P(
    Rules, Crossings,
    ::testing::Values(CrossingCase{"RisingThenFalling", {0, 0, 12, 12, 8}, 1.0 / 60, {3, 5}},
                      CrossingCase{"UpToTheBiasIsNoCrossing", {8, 10}, 1.0 / 60, {}},
                      CrossingCase{"FallingOntoTheBias", {12, 10}, 1.0 / 60, {2}},
                      CrossingCase{"RisingFromTheBias", {10, 12}, 1.0 / 60, {2}},
                      CrossingCase{"FirstFrameNeverBeats", {50}, 1.0 / 60, {}},
                      CrossingCase{"NaNNeverBeats", {0, kNaN, 12, kNaN, 0}, 1.0 / 60, {}},
                      // At 300 fps the timer after a beat is 0.0033 s, under the 0.005 s step; one
                      // frame later it is over.
                      CrossingCase{"TimeStepAt300Fps", {0, 12, 0, 12, 0, 12}, 1.0 / 300, {3, 5}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BeatTest, AtTimeScaleZeroTheTimerHoldsButCrossingsStillBeat) {
    auto& counter = stage::GameObject::Create("source").AddComponent<BeatCounter>();
    Frame(0);
    Frame(0);  // the timer is past the step now
    stage::Time::SetTimeScale(0);
    Frame(12);
    EXPECT_EQ(counter.beatFrames.size(), 1u)
        << "a crossing with the timer already past the step beats";
    Frame(0);
    EXPECT_EQ(counter.beatFrames.size(), 1u)
        << "the timer was zeroed by the beat and cannot grow at time scale 0";
}

TEST_F(BeatTest, ADisabledSourceStandsStillAndComparesWithItsStaleValueWhenEnabled) {
    auto& counter = stage::GameObject::Create("source").AddComponent<BeatCounter>();
    Frame(0);
    Frame(0);
    // Frames 3 and 4 go by with the old 0 still held, so the beat falls on frame 5.
    counter.SetEnabled(false);
    Frame(12);
    Frame(12);
    EXPECT_TRUE(counter.beatFrames.empty());
    counter.SetEnabled(true);
    Frame(12);
    EXPECT_EQ(counter.beatFrames, std::vector<int>{5})
        << "stale 0 against the new 12 is a rising crossing";
}

}  // namespace
