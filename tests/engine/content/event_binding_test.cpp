// Event bindings whose calls destroy the object they are called on.
#include "engine/content/event_binding.h"
#include "tests/engine/content/content_fixture.h"

namespace stage::testing {
namespace {

class Vanisher : public Component {
    STAGE_COMPONENT(Vanisher, Component)

  public:
    // Static, so the count can still be read after the components are gone; the test resets it
    // first.
    static inline int calls = 0;
    void Vanish() {
        ++calls;
        // The component goes with its object, so nothing after this line may touch its members.
        Engine::DestroyImmediate(gameObject());
    }
};

STAGE_REGISTER(Vanisher) {
    type.Operation("Vanish", &Vanisher::Vanish);
}

using EventBindingTest = ContentTest;

TEST_F(EventBindingTest, ACallThatDestroysItsTargetEndsTheCallsOnItAndTheListenersStillRun) {
    Vanisher::calls = 0;
    auto& target = GameObject::Create("Target");
    target.AddComponent<Vanisher>();
    target.AddComponent<Vanisher>();
    Ref<GameObject> handle(target);
    EventBinding binding;
    // The empty second member names no component, so both Vanishers could take the call.
    binding.calls.push_back({handle, "", "Vanish", {}});
    int listened = 0;
    binding.AddListener([&](const Argument&) { ++listened; });

    binding.Invoke();
    EXPECT_EQ(Vanisher::calls, 1) << "the second component went with its object";
    EXPECT_FALSE(handle);
    EXPECT_EQ(listened, 1);
    // Ending the calls early is not reported as a problem.
    EXPECT_FALSE(log.Contains("event call")) << log.Text();
}

}  // namespace
}  // namespace stage::testing
