// Delayed and repeating invocations by operation name.
#include "engine_fixture.h"

namespace stage::testing {
namespace {

using ::testing::ElementsAre;

class InvokeTest : public EngineTest {
  protected:
    // The frame gets Start and the first Update over with. Disabling notes OnDisable, so the
    // journal is cleared last.
    InvokeTest() {
        auto& r = GameObject::Create("invoker").AddComponent<Recorder>();
        r.journal = &journal;
        recorder = &r;
        Frames(1);
        r.SetEnabled(false);  // keeps Update out of the journal; invocations still run
        journal.clear();
    }
    Recorder* recorder;
};

TEST_F(InvokeTest, RepeatingInvocationFiresAtItsRateOnGameTimeUntilCancelledByName) {
    recorder->InvokeRepeating("Ping", 0.1f, 0.2f);
    // Never comes due: the clock stands at 0.5 s when the cancel arrives. The 30 frames after it
    // reach 1.5 s, past this call's 1.0 s and several repeats, so a surviving invocation would
    // lengthen the journal.
    recorder->Invoke("Ping", 1.0f);
    Frames(3);  // 0.1 s
    EXPECT_EQ(journal.size(), 1u);
    Frames(12);  // 0.5 s: due at 0.1, 0.3, 0.5
    EXPECT_EQ(journal.size(), 3u);
    Time::SetTimeScale(0);
    Frames(30);
    EXPECT_EQ(journal.size(), 3u) << "invocations stand still at time scale 0";
    Time::SetTimeScale(1);
    EXPECT_TRUE(recorder->IsInvoking("Ping"));
    recorder->CancelInvoke("Ping");
    EXPECT_FALSE(recorder->IsInvoking("Ping"));
    Frames(30);
    EXPECT_EQ(journal.size(), 3u) << "cancelling by name cancels the delayed call too";
}

// The name is checked when the call is scheduled, so the error appears without a frame.
TEST_F(InvokeTest, AnUnknownOperationIsLoggedAndNothingIsScheduled) {
    recorder->InvokeRepeating("NoSuchThing", 0, 1);
    EXPECT_FALSE(recorder->IsInvoking("NoSuchThing"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "NoSuchThing")) << log.Text();
}

TEST_F(InvokeTest, InvocationsEndWithTheirComponent) {
    recorder->InvokeRepeating("Ping", 0, 0.1f);
    Frames(1);
    // Takes effect at the end of the next frame. The count covers the whole engine, so 0 means
    // that the repeating entry was removed and not merely skipped.
    Engine::Destroy(recorder->gameObject());
    Frames(10);
    EXPECT_EQ(engine.invokes().count(), 0u);
}

}  // namespace
}  // namespace stage::testing
