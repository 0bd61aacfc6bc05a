// Templates whose copies may destroy themselves as they wake.
#include "engine/content/template.h"
#include "tests/engine/content/content_fixture.h"

namespace stage::testing {
namespace {

using ::testing::ElementsAre;

// Only one may exist: a second one destroys its own object in Awake. Counts its instances in
// memory, so that the test sees when the memory goes.
class OnlyOne : public Component {
    STAGE_COMPONENT(OnlyOne, Component)

  public:
    static inline Ref<OnlyOne> instance;
    static inline int inMemory = 0;

    OnlyOne() { ++inMemory; }
    OnlyOne(const OnlyOne& from) : Component(from) { ++inMemory; }
    ~OnlyOne() override { --inMemory; }

  protected:
    void Awake() override {
        if (instance) {
            Engine::DestroyImmediate(gameObject());
            return;
        }
        instance = *this;
    }
};

STAGE_REGISTER(OnlyOne) {}

using TemplateTest = ContentTest;

TEST_F(TemplateTest,
       ASecondCopyOfASingleInstanceTemplateIsDestroyedButStaysReadableUntilTheFrameEnds) {
    OnlyOne::instance.Reset();
    const int before = OnlyOne::inMemory;
    auto root = GameObject::CreateDetached("Controller");
    root->AddComponent<OnlyOne>();
    GameObject::Create("Panel", *root);
    auto controller = std::make_shared<Template>("controller", std::move(root));

    GameObject& first = controller->Instantiate();
    GameObject& second = controller->Instantiate();
    EXPECT_TRUE(Ref<GameObject>(first));
    EXPECT_FALSE(Ref<GameObject>(second)) << "its Awake destroyed it";
    EXPECT_EQ(second.name(), "Controller");
    EXPECT_EQ(second.Find("Panel")->scene(), nullptr);
    EXPECT_THAT(controller->liveInstances(), ElementsAre(&first));
    EXPECT_EQ(OnlyOne::inMemory - before, 3) << "the template's, the first copy's, the second's";

    Frames(1);
    EXPECT_EQ(OnlyOne::inMemory - before, 2);
    controller->DestroyInstances();
    EXPECT_EQ(OnlyOne::inMemory - before, 1);
    EXPECT_FALSE(OnlyOne::instance);
}

}  // namespace
}  // namespace stage::testing
