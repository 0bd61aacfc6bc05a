// DestroyImmediate inside the calls that wake what they create: the object is gone for
// everyone at once, but the caller's reference stays readable until the end of the frame.
#include "engine_fixture.h"

namespace stage::testing {
namespace {

// Destroys its own object, itself or `other` in Awake. Counts the instances that woke and
// are still in memory, so that a test sees when the memory goes.
class Doomed : public Component {
    STAGE_COMPONENT(Doomed, Component)

  public:
    // What Awake destroys: nothing, the object it sits on, just the component, or whatever `other`
    // refers to. It must be set before the component wakes, since Awake reads it once.
    enum class Victim { Nobody, OwnObject, Itself, Other };
    Victim victim = Victim::OwnObject;
    Ref<GameObject> other;

    // Raised in Awake, not in the constructor, so a template's component that never wakes does not
    // count. Instantiating a prefab therefore gives 1, although two instances exist for a while.
    static inline int wokeInMemory = 0;
    static inline int callsAfterDestruction = 0;
    static inline bool emptyAtOnce = false;

    Doomed() = default;
    // Written out so that woke_ and destroyedMine_ start false in the copy. A copied woke_ would
    // let the destructor lower the count for an instance that had never raised it.
    Doomed(const Doomed& from) : Component(from), victim(from.victim), other(from.other) {}
    ~Doomed() override {
        if (woke_) --wokeInMemory;
    }
    void Tick() { NoteLateCall(); }

  protected:
    void Awake() override {
        woke_ = true;
        ++wokeInMemory;
        // Scheduled before the destruction and due at once, so a call left pending by a destroyed
        // component would show up in callsAfterDestruction.
        InvokeRepeating("Tick", 0, 1.0f / 30);
        // A weak handle taken before each destruction; whether it reads empty straight afterwards
        // is what emptyAtOnce records.
        Ref<Object> target;
        switch (victim) {
            case Victim::Nobody:
                return;
            case Victim::OwnObject:
                target = &gameObject();
                Engine::DestroyImmediate(gameObject());
                break;
            case Victim::Itself:
                target = this;
                Engine::DestroyImmediate(*this);
                break;
            case Victim::Other:
                target = other.Get();
                Engine::DestroyImmediate(*other);
                break;
        }
        // From here on the component may itself be destroyed. These writes rely on its memory
        // staying until the end of the frame.
        emptyAtOnce = !target;
        // Other leaves this false: in the nested case the component's own object lives on, so its
        // Start, Update and Tick are rightful calls.
        destroyedMine_ = victim != Victim::Other;
    }
    void OnEnable() override { NoteLateCall(); }
    void Start() override { NoteLateCall(); }
    void Update() override { NoteLateCall(); }

  private:
    void NoteLateCall() {
        if (destroyedMine_) ++callsAfterDestruction;
    }
    bool woke_ = false;
    bool destroyedMine_ = false;
};

// Invocations look operations up by their registered name; without this, InvokeRepeating would
// only log an error and schedule nothing.
STAGE_REGISTER(Doomed) {
    type.Operation("Tick", &Doomed::Tick);
}

// Instantiates `inner` in its Awake, and reads the result and its own object afterwards.
class Spawner : public Component {
  public:
    // Not owned: the template must live until Awake has copied it.
    const GameObject* inner = nullptr;
    std::string innerName, ownName;

  protected:
    // In the nested case Instantiate returns after the copy's Awake has destroyed this spawner's
    // object, so both names and the spawner's own fields are used after that destruction.
    void Awake() override {
        GameObject& made = Engine::Instantiate(*inner);
        innerName = made.name();
        ownName = gameObject().name();
    }
};

class DestroyWhileCreatingTest : public EngineTest {
  protected:
    // The counters are static and outlast a test. A survivor that dies with its engine can even
    // leave wokeInMemory at -1, because the loop below zeroes the count while that survivor is
    // alive.
    DestroyWhileCreatingTest() {
        Doomed::wokeInMemory = 0;
        Doomed::callsAfterDestruction = 0;
        Doomed::emptyAtOnce = false;
    }
    // The tree is detached, so AddComponent does not wake the component and the victim can still
    // be set. On an active object in a scene, Awake would already have run with the default
    // OwnObject.
    static std::unique_ptr<GameObject> TreeWith(std::string name, Doomed::Victim victim) {
        auto tree = GameObject::CreateDetached(std::move(name));
        tree->AddComponent<Doomed>().victim = victim;
        return tree;
    }
    Scene& scene() { return engine.scenes().activeScene(); }
};

TEST_F(DestroyWhileCreatingTest, TheCallerGetsAReadableDestroyedObjectThatIsFreedAtTheFrameEnd) {
    using Victim = Doomed::Victim;
    // Kept outside the cases because the spawner holds a plain pointer to it, which must stay
    // valid until the outer object wakes.
    std::unique_ptr<GameObject> inner;
    struct Case {
        const char* name;
        std::function<Object&()> create;  // returns what the creating call returned
        int wokeInMemory;                 // during the frame of the call
        int surviving;                    // after its end phase
    };
    const Case cases[] = {
        {"AddComponent, Awake destroys its object",
         []() -> Object& { return GameObject::Create("host").AddComponent<Doomed>(); }, 1, 0},
        {"AddComponent, Awake destroys the component",
         []() -> Object& {
             // Built first and added afterwards, since AddComponent on the active host runs Awake
             // before it returns.
             auto doomed = std::make_unique<Doomed>();
             doomed->victim = Victim::Itself;
             return GameObject::Create("host").AddComponent(std::move(doomed));
         },
         1, 0},
        {"AdoptRoot",
         [&]() -> Object& { return scene().AdoptRoot(TreeWith("root", Victim::OwnObject)); }, 1, 0},
        {"Instantiate, a child's Awake destroys the copied root",
         [&]() -> Object& {
             auto prefab = GameObject::CreateDetached("prefab");
             auto child = TreeWith("child", Victim::Other);
             // Points at the template's root. Instantiate redirects references inside the tree, so
             // the copied child destroys the copied root and leaves the prefab alone.
             child->GetComponent<Doomed>()->other = *prefab;
             prefab->AdoptChild(std::move(child));
             return Engine::Instantiate(*prefab);
         },
         1, 0},
        {"a nested Instantiate destroys the object of the outer call",
         [&]() -> Object& {
             auto outer = GameObject::CreateDetached("outer");
             inner = TreeWith("inner", Victim::Other);
             // The outer object is not in the inner tree, so this reference is copied unchanged.
             // Adopting outer wakes the spawner, which copies inner, whose Awake destroys outer
             // while AdoptRoot is still running. The inner copy is a root of its own and survives,
             // hence 1 after the frame.
             inner->GetComponent<Doomed>()->other = *outer;
             auto& spawner = outer->AddComponent<Spawner>();
             spawner.inner = inner.get();
             GameObject& made = scene().AdoptRoot(std::move(outer));
             EXPECT_EQ(spawner.innerName, "inner");
             EXPECT_EQ(spawner.ownName, "outer") << "read after its object was destroyed";
             return made;
         },
         1, 1},
        {"SetActive wakes a component that destroys its object",
         []() -> Object& {
             auto& object = GameObject::Create("sleeper");
             // Inactive while the component is added, so that Awake runs inside SetActive(true)
             // and not inside AddComponent.
             object.SetActive(false);
             object.AddComponent<Doomed>();
             object.SetActive(true);
             return object;
         },
         1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case counts from zero, so the survivor of the nested case is not charged to the
        // next one. callsAfterDestruction is not reset and must stay 0 throughout.
        Doomed::wokeInMemory = 0;
        Doomed::emptyAtOnce = false;
        Object& result = c.create();
        EXPECT_TRUE(Doomed::emptyAtOnce) << "handles read empty right after DestroyImmediate";
        EXPECT_FALSE(Ref<Object>(result)) << "what the call returned is destroyed";
        EXPECT_EQ(Doomed::wokeInMemory, c.wokeInMemory) << "the memory outlives the call";
        // A case may return an object or a component. For an attached component its object is
        // examined instead, and the checks below apply only if that object was destroyed: in the
        // case that destroys just the component, the host is still alive.
        auto* object = dynamic_cast<GameObject*>(&result);
        if (auto* component = dynamic_cast<Component*>(&result);
            component && component->IsAttached())
            object = &component->gameObject();
        if (object && !Ref<GameObject>(*object)) {
            EXPECT_EQ(object->scene(), nullptr);
            EXPECT_FALSE(object->activeInHierarchy());
            EXPECT_THROW(object->AddComponent<Recorder>(), MissingReference);
            EXPECT_THROW(Engine::Instantiate(*object), MissingReference);
        }
        // The first frame's end phase frees the memory; the second gives a leftover Start, Update
        // or Tick another chance to show.
        Frames(2);
        EXPECT_EQ(Doomed::wokeInMemory, c.surviving) << "freed in the end phase";
        EXPECT_EQ(Doomed::callsAfterDestruction, 0)
            << "no OnEnable, Start, Update or invocation after the destruction";
    }
}

// No creating call is running that could still return a reference to the object, so the count
// drops without a frame having run.
TEST_F(DestroyWhileCreatingTest, OutsideACreatingCallTheMemoryGoesAtOnce) {
    auto& object = GameObject::Create("plain");
    auto doomed = std::make_unique<Doomed>();
    doomed->victim = Doomed::Victim::Nobody;
    object.AddComponent(std::move(doomed));
    EXPECT_EQ(Doomed::wokeInMemory, 1);
    Engine::DestroyImmediate(object);
    EXPECT_EQ(Doomed::wokeInMemory, 0);
}

TEST_F(DestroyWhileCreatingTest, TheEngineFreesWhatWasDestroyedWhenNoFrameRuns) {
    {
        // A separate engine in its own scope: no frame runs, so the object destroyed in AdoptRoot
        // is still counted inside the scope, and only the engine's destructor can free it.
        Engine own(std::make_unique<FixedClock>(kFrame), EngineOptions{1});
        own.scenes().activeScene().AdoptRoot(TreeWith("root", Doomed::Victim::OwnObject));
        EXPECT_EQ(Doomed::wokeInMemory, 1);
    }
    EXPECT_EQ(Doomed::wokeInMemory, 0);
}

}  // namespace
}  // namespace stage::testing
