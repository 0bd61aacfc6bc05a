// Weak references and copies of object trees.
#include "engine_fixture.h"

namespace stage::testing {
namespace {

// Holds references singly and in a list, to objects and to components, so that a copy shows how
// each kind is redirected. Only value is registered: redirecting the references does not depend on
// registered fields.
class Linker : public Component {
    STAGE_COMPONENT(Linker, Component)

  public:
    Ref<GameObject> target;
    Ref<Linker> peer;
    std::vector<Ref<GameObject>> list;
    int value = 0;
    // Shared by all instances and never reset by the class, so a test sets it to 0 just before the
    // step it measures.
    static inline int awakeCount = 0;

  protected:
    void Awake() override { ++awakeCount; }
};

STAGE_REGISTER(Linker) {
    type.Field("value", &Linker::value);
}

using ReferenceTest = EngineTest;

TEST_F(ReferenceTest, ADestroyedObjectReadsEmptyAndUsingItThrowsWithTheTypeName) {
    auto& object = GameObject::Create("doomed");
    Ref<GameObject> ref(object);
    Ref<Transform> transform(object.transform());
    EXPECT_TRUE(ref);
    Engine::DestroyImmediate(object);
    EXPECT_FALSE(ref);
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_FALSE(transform) << "components of a destroyed object read empty too";
    // EXPECT_THROW would check only the exception's type; the text must also name the type of the
    // reference. FAIL is reached only if nothing was thrown.
    try {
        (void)ref->name();
        FAIL() << "expected MissingReference";
    } catch (const MissingReference& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("'GameObject'"));
    }
    EXPECT_THROW((void)transform->localPosition(), MissingReference);
    // A reference that was never set fails in the same way as one whose object is gone.
    Ref<GameObject> never;
    EXPECT_THROW((void)never->name(), MissingReference);
}

// The new object may take over the place of the old one. The old reference must stay empty even
// then, while a reference made now works.
TEST_F(ReferenceTest, ASlotReusedByANewObjectDoesNotReviveAnOldReference) {
    auto& first = GameObject::Create("first");
    Ref<GameObject> old(first);
    Engine::DestroyImmediate(first);
    auto& second = GameObject::Create("second");
    EXPECT_FALSE(old);
    EXPECT_TRUE(Ref<GameObject>(second));
}

TEST_F(ReferenceTest, InstantiateCopiesTheTreeAndPointsInnerReferencesAtTheCopies) {
    auto& outside = GameObject::Create("outside");
    auto& original = GameObject::Create("template");
    auto& child = GameObject::Create("child", original);
    auto& inactive = GameObject::Create("inactive child", original);
    // Set before its Linker is added, so neither that component nor its copy wakes. The copy keeps
    // the inactive flag as well.
    inactive.SetActive(false);
    child.transform().SetLocalPosition({1, 2, 3});
    auto& rootLinker = original.AddComponent<Linker>();
    auto& childLinker = child.AddComponent<Linker>();
    inactive.AddComponent<Linker>();
    // The child lies inside the tree and outside does not. The list mixes both, so its entries
    // must be treated one by one: the first is redirected to the copied child, the second kept.
    rootLinker.target = child;
    rootLinker.peer = childLinker;
    rootLinker.list = {Ref<GameObject>(child), Ref<GameObject>(outside)};
    rootLinker.value = 7;
    childLinker.target = outside;

    // The originals on active objects woke when they were added. After the reset, the 2 stands for
    // the copied root and the copied child.
    Linker::awakeCount = 0;
    GameObject& copy = Engine::Instantiate(original);
    EXPECT_EQ(Linker::awakeCount, 2) << "Awake runs inside Instantiate for the active copies only";

    GameObject* copiedChild = copy.Find("child");
    ASSERT_NE(copiedChild, nullptr);
    EXPECT_NE(copiedChild, &child);
    EXPECT_EQ(copiedChild->transform().localPosition(), Vector3(1, 2, 3));
    auto* copiedLinker = copy.GetComponent<Linker>();
    ASSERT_NE(copiedLinker, nullptr);
    EXPECT_EQ(copiedLinker->value, 7);
    EXPECT_EQ(copiedLinker->target.Get(), copiedChild);
    EXPECT_EQ(copiedLinker->peer.Get(), copiedChild->GetComponent<Linker>());
    ASSERT_EQ(copiedLinker->list.size(), 2u);
    EXPECT_EQ(copiedLinker->list[0].Get(), copiedChild);
    EXPECT_EQ(copiedLinker->list[1].Get(), &outside) << "references out of the tree stay";
    EXPECT_EQ(copiedChild->GetComponent<Linker>()->target.Get(), &outside);
    EXPECT_FALSE(copy.Find("inactive child")->activeSelf());

    // If the copy's target still pointed at the original child, it would now read empty.
    Engine::DestroyImmediate(original);
    EXPECT_TRUE(copiedLinker->target) << "the copy does not depend on the original";
}

TEST_F(ReferenceTest, ADetachedTreeStaysInertUntilInstantiated) {
    Linker::awakeCount = 0;
    auto prototype = GameObject::CreateDetached("prototype");
    prototype->AddComponent<Linker>();
    EXPECT_EQ(Linker::awakeCount, 0);
    EXPECT_FALSE(prototype->activeInHierarchy());
    auto& parent = GameObject::Create("parent");
    // The copy joins the active parent's scene and wakes there. The prototype remains owned by the
    // test and stays asleep, so the count is 1 and not 2.
    GameObject& made = Engine::Instantiate(*prototype, &parent);
    EXPECT_EQ(Linker::awakeCount, 1);
    EXPECT_EQ(made.parent(), &parent);
    EXPECT_EQ(Linker::awakeCount, 1) << "the prototype itself never wakes";
}

TEST_F(ReferenceTest, ObjectsMarkedToSurviveStayWhenTheScenesAreReplaced) {
    // Knows a single scene and hands over its roots as detached trees, which wake only once the
    // scene manager has taken them in.
    struct OneSceneLoader : SceneLoader {
        bool HasScene(std::string_view name) const override { return name == "Next"; }
        std::vector<std::unique_ptr<GameObject>> Build(std::string_view) override {
            std::vector<std::unique_ptr<GameObject>> roots;
            roots.push_back(GameObject::CreateDetached("fresh"));
            return roots;
        }
    } loader;
    engine.scenes().SetLoader(&loader);
    auto& keeper = GameObject::Create("keeper");
    keeper.DontDestroyOnLoad();
    Ref<GameObject> dropped(GameObject::Create("dropped"));
    // Replaced by the next request before a frame runs, so a scene the loader does not have never
    // gets in the way.
    engine.scenes().LoadScene("Missing");
    engine.scenes().LoadScene("Next");  // the last request in a frame wins
    Frames(1);
    EXPECT_EQ(engine.scenes().activeScene().name(), "Next");
    EXPECT_FALSE(dropped);
    EXPECT_NE(GameObject::FindByName("keeper"), nullptr);
    EXPECT_NE(GameObject::FindByName("fresh"), nullptr);
    // The loader is a local and the engine belongs to the fixture, which outlives the test body;
    // the engine must not keep a pointer to it.
    engine.scenes().SetLoader(nullptr);
}

TEST_F(ReferenceTest, ABackgroundLoadIsHeldUntilActivationIsAllowed) {
    struct OneSceneLoader : SceneLoader {
        bool HasScene(std::string_view) const override { return true; }
        std::vector<std::unique_ptr<GameObject>> Build(std::string_view) override {
            std::vector<std::unique_ptr<GameObject>> roots;
            roots.push_back(GameObject::CreateDetached("render root"));
            return roots;
        }
    } loader;
    engine.scenes().SetLoader(&loader);
    auto load = engine.scenes().LoadSceneInBackground("CardSlideScene");
    // However many frames pass, the load stays at 0.9 and not done, and the new root cannot be
    // found by name.
    Frames(3);
    EXPECT_FALSE(load.operation().isDone());
    EXPECT_FLOAT_EQ(load.operation().progress(), 0.9f);
    EXPECT_EQ(GameObject::FindByName("render root"), nullptr);
    // Only gives permission: the switch of scenes happens in the frame that follows.
    load.AllowActivation();
    Frames(1);
    EXPECT_TRUE(load.operation().isDone());
    EXPECT_EQ(engine.scenes().activeScene().name(), "CardSlideScene");
    EXPECT_NE(GameObject::FindByName("render root"), nullptr);
    // Detaches the local loader before it goes out of scope, as in the test above.
    engine.scenes().SetLoader(nullptr);
}

}  // namespace
}  // namespace stage::testing
