// stage — scenes: named sets of root objects.
//
// The SceneManager holds the loaded scenes, the active one (where new roots go), and the
// persistent scene, which keeps objects marked to survive scene loads. Loading scenes from
// content by name plugs in through a SceneLoader (engine/content provides one).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/async_operation.h"
#include "engine/core/game_object.h"

namespace stage {

class Scene {
  public:
    explicit Scene(std::string name, bool persistent = false)
        : name_(std::move(name)), persistent_(persistent) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    bool isPersistent() const { return persistent_; }
    std::vector<GameObject*> GetRootGameObjects() const;
    std::size_t rootCount() const { return roots_.size(); }

    // Takes a detached tree as a new root; it wakes (Awake, OnEnable) inside this call. When
    // an Awake destroyed the root, the result names a destroyed object, safe to read until the
    // end of the frame (see game_object.h).
    GameObject& AdoptRoot(std::unique_ptr<GameObject> root);
    // Destroys every object of the scene at once, with their OnDisable and OnDestroy.
    void DestroyAll();

  private:
    friend class GameObject;
    std::string name_;
    bool persistent_;
    std::vector<std::unique_ptr<GameObject>> roots_;
};

// Builds the content of a scene by name as detached root trees, which wake when the scene
// is activated. A loader that cannot build the scene throws.
class SceneLoader {
  public:
    virtual ~SceneLoader() = default;
    virtual bool HasScene(std::string_view name) const = 0;
    virtual std::vector<std::unique_ptr<GameObject>> Build(std::string_view name) = 0;
    // For a background load: starts the slow part of building `name` (reading, parsing, decoding
    // pictures) on workers. The scene manager calls Build only once the returned operation is done.
    // The default has nothing to prepare.
    virtual AsyncOperation Prepare(std::string_view name) {
        AsyncOperation ready;
        ready.Complete();
        return ready;
    }
};

class SceneManager {
  public:
    SceneManager();
    ~SceneManager();

    Scene& activeScene() const { return *active_; }
    Scene& persistentScene() const { return *persistent_; }
    // The loaded scenes, the persistent one last.
    std::vector<Scene*> loadedScenes() const;
    Scene* FindScene(std::string_view name) const;

    Scene& CreateScene(std::string name);
    void SetActiveScene(Scene& scene);
    // Destroys the scene and its objects at once. The active scene cannot be unloaded unless
    // it is the only one, in which case an empty scene takes its place.
    void UnloadScene(Scene& scene);

    // Replaces every loaded scene (but the persistent one) with `name`, at the end of this
    // frame. The last request in a frame wins. Unknown names are logged and ignored.
    void LoadScene(std::string name);
    // Builds the scene at the end of a frame and holds it until AllowActivation() is called;
    // it then replaces the loaded scenes at the end of a frame, and the operation completes.
    // While held, the operation's progress reads 0.9.
    class BackgroundLoad {
      public:
        BackgroundLoad() = default;
        AsyncOperation& operation() { return operation_; }
        void AllowActivation();
        bool activationAllowed() const;

      private:
        friend class SceneManager;
        AsyncOperation operation_;
        std::shared_ptr<bool> allow_ = std::make_shared<bool>(false);
    };
    BackgroundLoad LoadSceneInBackground(std::string name);

    // Components of type T on the objects of the loaded scenes (roots in order, each tree
    // depth-first); objects that are not active in the hierarchy count only on request.
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> found;
        for (Scene* scene : loadedScenes())
            for (GameObject* root : scene->GetRootGameObjects())
                for (T* t : root->GetComponentsInChildren<T>(includeInactive)) found.push_back(t);
        return found;
    }
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (Scene* scene : loadedScenes())
            for (GameObject* root : scene->GetRootGameObjects())
                if (T* t = root->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }

    void SetLoader(SceneLoader* loader) { loader_ = loader; }
    SceneLoader* loader() const { return loader_; }

    // End-of-frame step: carries out a pending load or activation.
    void ApplyPendingLoads();
    // Destroys every scene, persistent included (engine shutdown).
    void Shutdown();

  private:
    void ReplaceLoadedScenesWith(std::unique_ptr<Scene> scene);

    std::vector<std::unique_ptr<Scene>> scenes_;
    std::unique_ptr<Scene> persistent_;
    Scene* active_ = nullptr;
    SceneLoader* loader_ = nullptr;

    std::string pendingName_;
    bool hasPending_ = false;
    struct Background {
        std::string name;
        BackgroundLoad load;
        AsyncOperation prepared;  // the loader's Prepare; Build waits for it
        std::unique_ptr<Scene> built;
        std::vector<std::unique_ptr<GameObject>> roots;
    };
    std::unique_ptr<Background> background_;
};

}  // namespace stage
