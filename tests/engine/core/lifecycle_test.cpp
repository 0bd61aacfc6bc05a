// The component lifecycle: when Awake, OnEnable, Start, Update, OnDisable and OnDestroy run.
#include "engine_fixture.h"

namespace stage::testing {
namespace {

using ::testing::ElementsAre;

class LifecycleTest : public EngineTest {
  protected:
    LifecycleTest() { Recorder::sharedJournal = &journal; }
    // Runs before the base class destroys the engine, so Recorders that die in the shutdown find
    // no shared journal and note nothing. It also keeps the static pointer from dangling into the
    // next test.
    ~LifecycleTest() override { Recorder::sharedJournal = nullptr; }

    // Adds a Recorder; "<label>.added" in the journal marks where AddComponent returned.
    Recorder& Add(GameObject& object, const std::string& label) {
        // The label is set before the component is added, because Awake and OnEnable run inside
        // AddComponent and would otherwise be noted under the default label.
        auto recorder = std::make_unique<Recorder>();
        recorder->label = label;
        // AddComponent returns the base type here; the cast holds because the object just handed
        // over is a Recorder.
        auto& r = static_cast<Recorder&>(object.AddComponent(std::move(recorder)));
        r.Note("added");
        return r;
    }
};

TEST_F(LifecycleTest,
       AwakeAndOnEnableRunInsideAddComponentAndStartPrecedesTheFirstUpdateOfTheNextFrame) {
    auto& object = GameObject::Create("a");
    Add(object, "r");
    EXPECT_THAT(journal, ElementsAre("r.Awake", "r.OnEnable", "r.added"));
    Frames(1);
    EXPECT_THAT(journal, ElementsAre("r.Awake", "r.OnEnable", "r.added", "r.Start", "r.Update",
                                     "r.LateUpdate"));
}

TEST_F(LifecycleTest, ComponentCreatedDuringUpdateStartsInTheNextFrame) {
    // Creates its child once only. Without the flag, the second frame would make another Recorder
    // and add its calls to the journal.
    struct Spawner : Component {
        bool spawned = false;
        void Update() override {
            if (spawned) return;
            spawned = true;
            auto recorder = std::make_unique<Recorder>();
            recorder->label = "child";
            GameObject::Create("spawned").AddComponent(std::move(recorder));
        }
    };
    GameObject::Create("host").AddComponent<Spawner>();
    Frames(1);
    EXPECT_THAT(journal, ElementsAre("child.Awake", "child.OnEnable"))
        << "the new component must not start or update in the frame it was made";
    Frames(1);
    EXPECT_THAT(journal, ElementsAre("child.Awake", "child.OnEnable", "child.Start", "child.Update",
                                     "child.LateUpdate"));
}

// Two conditions are lifted one after the other: the active object brings Awake, the enabled
// component then brings OnEnable and Start. The two frames in between show that waiting alone
// starts nothing.
TEST_F(LifecycleTest, AwakeWaitsForActivationAndStartWaitsForEnabling) {
    auto& object = GameObject::Create("a");
    object.SetActive(false);
    auto& r = Add(object, "r");
    EXPECT_FALSE(r.isAwake()) << "an inactive object does not wake its components";
    r.SetEnabled(false);
    object.SetActive(true);
    EXPECT_TRUE(r.isAwake());
    Frames(2);
    EXPECT_THAT(journal, ElementsAre("r.added", "r.Awake"))
        << "a disabled component wakes but does not start";
    r.SetEnabled(true);
    Frames(1);
    EXPECT_THAT(journal, ElementsAre("r.added", "r.Awake", "r.OnEnable", "r.Start", "r.Update",
                                     "r.LateUpdate"));
}

TEST_F(LifecycleTest, DeactivatingAParentDisablesChildrenAndReactivatingDoesNotWakeOrStartAgain) {
    auto& parent = GameObject::Create("parent");
    auto& child = GameObject::Create("child", parent);
    auto& r = Add(child, "c");
    Frames(1);
    journal.clear();
    // Only the parent's own flag changes. The child keeps activeSelf but is no longer active in
    // the hierarchy, so its components are disabled.
    parent.SetActive(false);
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_TRUE(child.activeSelf());
    Frames(1);
    parent.SetActive(true);
    Frames(1);
    EXPECT_THAT(journal, ElementsAre("c.OnDisable", "c.OnEnable", "c.Update", "c.LateUpdate"));
    // One update before the deactivation, none in the inactive frame, one after the reactivation.
    EXPECT_EQ(r.updates, 2);
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrameAndTheObjectStaysVisibleUntilThen) {
    auto& victim = GameObject::Create("victim");
    Add(victim, "v");
    // Asks for the destruction in Update and looks at once whether the handle and a search by name
    // still find the victim. The guard on target keeps a later Update from using the empty
    // reference.
    struct Killer : Component {
        Ref<GameObject> target;
        bool visibleAfterDestroy = false;
        void Update() override {
            if (!target) return;
            Engine::Destroy(*target);
            visibleAfterDestroy =
                static_cast<bool>(target) && GameObject::FindByName("victim") != nullptr;
        }
    };
    auto& killer = GameObject::Create("killer").AddComponent<Killer>();
    killer.target = victim;
    Ref<GameObject> handle(victim);
    Frames(1);
    EXPECT_TRUE(killer.visibleAfterDestroy)
        << "a destroyed object is visible until the end of the frame";
    EXPECT_FALSE(handle) << "gone after the frame";
    // The victim was created first, so its Update came before the killer's. Its LateUpdate comes
    // after the request and still runs, because OnDisable and OnDestroy wait for the end of the
    // frame.
    EXPECT_THAT(journal, ElementsAre("v.Awake", "v.OnEnable", "v.added", "v.Start", "v.Update",
                                     "v.LateUpdate", "v.OnDisable", "v.OnDestroy"));
}

// The tree is walked twice, parents first: every component is disabled before the first OnDestroy,
// so an OnDestroy never runs while another component of the tree is still enabled.
TEST_F(LifecycleTest, DestroyImmediateRunsCallbacksAtOnceForTheWholeTree) {
    auto& root = GameObject::Create("root");
    auto& child = GameObject::Create("child", root);
    Add(root, "root");
    Add(child, "child");
    journal.clear();
    Ref<GameObject> childRef(child);
    Engine::DestroyImmediate(root);
    EXPECT_FALSE(childRef);
    EXPECT_THAT(journal, ElementsAre("root.OnDisable", "child.OnDisable", "root.OnDestroy",
                                     "child.OnDestroy"));
    EXPECT_EQ(engine.scenes().activeScene().rootCount(), 0u);
}

// Destroying a component is deferred as it is for objects: GetComponent finds it until the frame
// ends, and afterwards only the object is left.
TEST_F(LifecycleTest, DestroyingAComponentLeavesItsObject) {
    auto& object = GameObject::Create("keeper");
    auto& r = Add(object, "r");
    Engine::Destroy(r);
    EXPECT_NE(object.GetComponent<Recorder>(), nullptr) << "still there until the end of the frame";
    Frames(1);
    EXPECT_EQ(object.GetComponent<Recorder>(), nullptr);
    EXPECT_NE(GameObject::FindByName("keeper"), nullptr);
}

// The object is inactive when the Recorder is added, so Awake never ran. OnDisable and OnDestroy
// are both left out, and the journal holds only the test's own mark.
TEST_F(LifecycleTest, OnDestroyIsNotCalledForAComponentThatNeverWoke) {
    auto& object = GameObject::Create("sleeper");
    object.SetActive(false);
    Add(object, "s");
    Engine::DestroyImmediate(object);
    EXPECT_THAT(journal, ElementsAre("s.added"));
}

TEST_F(LifecycleTest, AnExceptionInUpdateIsLoggedWithTypeAndObjectAndTheFrameGoesOn) {
    auto& bad = Add(GameObject::Create("Troublemaker"), "bad");
    // Recorder counts the update before it throws, so the counter shows that the call was made
    // although "Update" is never noted.
    bad.throwInUpdate = true;
    // Added after the failing component and so updated after it; its count proves that the
    // exception did not end the round.
    auto& good = Add(GameObject::Create("Bystander"), "good");
    Frames(2);
    EXPECT_EQ(good.updates, 2) << "later components still update";
    EXPECT_EQ(bad.updates, 2) << "the failing component is called again next frame";
    EXPECT_TRUE(log.Contains(LogLevel::Error,
                             "Update of Recorder on 'Troublemaker' failed: boom in update"))
        << log.Text();
}

TEST_F(LifecycleTest, AnExceptionInAwakeIsLoggedAndTheComponentStillWorks) {
    // Has no STAGE_COMPONENT of its own, which is why the expected log line names its type as
    // Component.
    struct Fragile : Component {
        int updates = 0;
        void Awake() override { throw std::runtime_error("no config"); }
        void Update() override { ++updates; }
    };
    auto& object = GameObject::Create("Fragile object");
    auto& f = object.AddComponent<Fragile>();
    Frames(1);
    EXPECT_TRUE(
        log.Contains(LogLevel::Error, "Awake of Component on 'Fragile object' failed: no config"))
        << log.Text();
    // A failed Awake does not disable the component: it still gets its Update in the next frame.
    EXPECT_EQ(f.updates, 1);
}

TEST_F(LifecycleTest, UpdatesRunInCreationOrder) {
    auto& a = GameObject::Create("a");
    auto& b = GameObject::Create("b");
    // The order of adding the components decides, not the order of their objects: a was created
    // before b, yet b's first component leads, and b's two are not grouped together.
    Add(b, "first");
    Add(a, "second");
    Add(b, "third");
    Frames(1);
    // Drops the Awake, OnEnable and Start entries, so that the next frame leaves only updates. All
    // Updates come before the first LateUpdate.
    journal.clear();
    Frames(1);
    EXPECT_THAT(journal, ElementsAre("first.Update", "second.Update", "third.Update",
                                     "first.LateUpdate", "second.LateUpdate", "third.LateUpdate"));
}

}  // namespace
}  // namespace stage::testing
