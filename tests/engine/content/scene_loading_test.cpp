// Scenes from content: loading by name, background loads held until allowed, survivors, the
// last request winning, finding across scenes, and scene files that are broken.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/content/content_scene_loader.h"
#include "tests/engine/content/content_fixture.h"

namespace stage::testing {
namespace {

// Scene files written to a scratch folder are loaded by name through a ContentSceneLoader that the
// fixture hands to the engine's scene manager. A request takes effect while frames run, so tests
// ask, step frames and then look. A background load also needs AllowActivation before its scene
// replaces the active one. Labels on the markers show which objects are alive, and a survivor
// shows what outlasts a scene change.
class SceneMarker : public Component {
    STAGE_COMPONENT(SceneMarker, Component)

  public:
    std::string label;
    Ref<GameObject> buddy;
};
// These names are the keys that scene files use under "fields". A file gives buddy as an object's
// name, and loading turns it into a reference.
STAGE_REGISTER(SceneMarker) {
    type.Field("label", &SceneMarker::label).Field("buddy", &SceneMarker::buddy);
}

// Asks to survive scene loads when it wakes, as a scene's long-lived services do.
class Survivor : public Component {
    STAGE_COMPONENT(Survivor, Component)

  protected:
    void Awake() override { gameObject().DontDestroyOnLoad(); }
};
// It has no fields, but a scene file can name only registered component types; "Gone" in
// Broken.json fails for that reason.
STAGE_REGISTER(Survivor) {}

// Canvas refers to Keeper, which comes later in the file, so the reference cannot be resolved
// while roots are still being read in order.
constexpr const char* kEditor = R"({"kind": "scene", "roots": [
  {"name": "Canvas", "components": [{"type": "SceneMarker", "fields": {"label": "editor", "buddy": "Keeper"}}],
   "children": [{"name": "Preview", "components": [{"type": "SceneMarker", "fields": {"label": "preview"}}]}]},
  {"name": "Keeper", "components": [{"type": "Survivor"}, {"type": "SceneMarker", "fields": {"label": "keeper"}}]}
]})";
constexpr const char* kRender = R"({"kind": "scene", "roots": [
  {"name": "RenderRoot", "components": [{"type": "SceneMarker", "fields": {"label": "render"}}]}
]})";

class SceneLoadingTest : public ContentTest {
  protected:
    SceneLoadingTest() : loader(database) {
        folder.Write("scenes/Editor.json", kEditor);
        folder.Write("scenes/Render.json", kRender);
        folder.Write(
            "scenes/Broken.json",
            R"({"kind": "scene", "roots": [{"name": "X", "components": [{"type": "Gone"}]}]})");
        engine.scenes().SetLoader(&loader);
    }
    std::string ActiveName() { return engine.scenes().activeScene().name(); }
    // Tests compare these labels without regard to order.
    std::vector<std::string> Labels() {
        std::vector<std::string> labels;
        for (SceneMarker* marker : engine.scenes().FindObjectsOfType<SceneMarker>())
            labels.push_back(marker->label);
        return labels;
    }
    // Frames until a background load is built and held (its progress reads 0.9), or it fails.
    void FramesUntilHeld(SceneManager::BackgroundLoad& load) {
        // The pause gives the worker thread time to parse. With at least 1 ms a round, the wait
        // gives up after 10 seconds or more without reporting it, so callers check the progress
        // themselves.
        for (int i = 0;
             i < 10000 && load.operation().progress() < 0.9f && !load.operation().isDone(); ++i) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void LoadEditor() {
        engine.scenes().LoadScene("Editor");
        Frames(1);
        ASSERT_EQ(ActiveName(), "Editor");
    }

    ContentSceneLoader loader;
};

TEST_F(SceneLoadingTest, LoadByNameBuildsTheSceneAndFindsAcrossScenes) {
    LoadEditor();
    GameObject* canvas = GameObject::FindByName("Canvas");
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->GetComponent<SceneMarker>()->buddy.Get(), GameObject::FindByName("Keeper"));
    // The survivor moved to the persistent scene as it woke; finding spans both.
    EXPECT_EQ(GameObject::FindByName("Keeper")->scene(), &engine.scenes().persistentScene());
    EXPECT_THAT(Labels(), ::testing::UnorderedElementsAre("editor", "preview", "keeper"));
    EXPECT_EQ(engine.scenes().FindObjectOfType<Survivor>()->gameObject().name(), "Keeper");
}

TEST_F(SceneLoadingTest,
       BackgroundLoadIsHeldUntilAllowedThenReplacesTheEditorSceneWhileSurvivorsStay) {
    LoadEditor();
    // References, not raw pointers: the load destroys the canvas, and a reference can still be
    // asked about it afterwards.
    Ref<GameObject> canvas(GameObject::FindByName("Canvas"));
    Ref<GameObject> keeper(GameObject::FindByName("Keeper"));

    auto load = engine.scenes().LoadSceneInBackground("Render");
    // Parsed on a worker, then built and held: wait until it reads 0.9.
    FramesUntilHeld(load);
    EXPECT_FLOAT_EQ(load.operation().progress(), 0.9f);
    // Thirty more frames without permission must change nothing: the editor scene stays active,
    // and the built RenderRoot cannot be found by name.
    Frames(30);
    EXPECT_FALSE(load.operation().isDone());
    EXPECT_EQ(ActiveName(), "Editor");
    EXPECT_TRUE(IsAlive(canvas));
    EXPECT_EQ(GameObject::FindByName("RenderRoot"), nullptr);

    load.AllowActivation();
    Frames(1);
    EXPECT_TRUE(load.operation().isDone());
    EXPECT_FALSE(load.operation().failed());
    EXPECT_EQ(ActiveName(), "Render");
    EXPECT_TRUE(canvas.IsEmpty());
    EXPECT_TRUE(IsAlive(keeper));
    EXPECT_NE(GameObject::FindByName("RenderRoot"), nullptr);
    // "editor" and "preview" went with their scene; "keeper" stayed because its object had moved
    // to the persistent scene.
    EXPECT_THAT(Labels(), ::testing::UnorderedElementsAre("render", "keeper"));
}

TEST_F(SceneLoadingTest, TheLastRequestInAFrameWins) {
    engine.scenes().LoadScene("Render");
    engine.scenes().LoadScene("Editor");
    Frames(1);
    EXPECT_EQ(ActiveName(), "Editor");
    EXPECT_EQ(GameObject::FindByName("RenderRoot"), nullptr);
    // Loading the same scene twice in a frame builds it once.
    engine.scenes().LoadScene("Render");
    engine.scenes().LoadScene("Render");
    Frames(1);
    // A second build of Render would add another marker and make this 3.
    EXPECT_EQ(engine.scenes().FindObjectsOfType<SceneMarker>().size(), 2u);  // render + keeper
}

TEST_F(SceneLoadingTest, ADirectLoadOrASecondBackgroundLoadReplacesAHeldOne) {
    LoadEditor();
    auto first = engine.scenes().LoadSceneInBackground("Render");
    auto second = engine.scenes().LoadSceneInBackground("Render");
    // The first load fails as soon as the second is requested, before any frame runs, even though
    // both name the same scene.
    EXPECT_TRUE(first.operation().failed());
    EXPECT_THAT(first.operation().error(), ::testing::HasSubstr("replaced"));
    FramesUntilHeld(second);
    EXPECT_FLOAT_EQ(second.operation().progress(), 0.9f);
    EXPECT_FALSE(second.operation().isDone());

    engine.scenes().LoadScene("Editor");
    Frames(1);
    EXPECT_TRUE(second.operation().failed());
    // Permission that comes after the load was replaced must have no effect; the two frames give a
    // late activation the chance to show itself.
    second.AllowActivation();
    Frames(2);
    EXPECT_EQ(ActiveName(), "Editor");
    EXPECT_EQ(GameObject::FindByName("RenderRoot"), nullptr);
}

TEST_F(SceneLoadingTest, UnknownAndBrokenScenesAreLoggedAndTheCurrentSceneStays) {
    LoadEditor();
    engine.scenes().LoadScene("Nowhere");
    Frames(1);
    EXPECT_TRUE(log.Contains("Scene 'Nowhere' couldn't be loaded"));
    engine.scenes().LoadScene("Broken");
    Frames(1);
    // The message leads from the file to the exact value: first root, first component, its type.
    EXPECT_TRUE(log.Contains(
        "scenes/Broken.json: roots[0].components[0].type: unknown component type 'Gone'"))
        << log.Text();
    // A broken scene ends its background load as failed without AllowActivation, so this waits for
    // done and not for held.
    auto background = engine.scenes().LoadSceneInBackground("Broken");
    FramesUntilDone(background.operation());
    EXPECT_TRUE(background.operation().failed());
    EXPECT_EQ(ActiveName(), "Editor");
    EXPECT_NE(GameObject::FindByName("Canvas"), nullptr);
    EXPECT_FALSE(loader.HasScene("../Editor"));
}

}  // namespace
}  // namespace stage::testing
