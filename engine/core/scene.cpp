/*
 * Holds the loaded scenes and their root objects, and swaps scenes when a load has been requested.
 * LoadScene and LoadSceneInBackground record what is wanted; ApplyPendingLoads builds the new
 * roots through the loader, replaces the scenes and then adopts the roots into the new one.
 * Because building comes first, a failed build leaves the loaded scenes as they were. Objects get
 * their destroy callbacks from DestroyAll, so it has to run before a scene is freed.
 */
#include "engine/core/scene.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/lifecycle.h"
#include "engine/core/log.h"

namespace stage {

Scene::~Scene() {
    // Objects still here are freed without callbacks: DestroyAll ran if callbacks were due.
    roots_.clear();
}

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> list;
    list.reserve(roots_.size());
    for (auto& r : roots_) list.push_back(r.get());
    return list;
}

GameObject& Scene::AdoptRoot(std::unique_ptr<GameObject> root) {
    if (!root) throw std::invalid_argument("AdoptRoot: no object");
    detail::Lifecycle::RequireAlive(*root, "AdoptRoot");
    // Taken before the move below, which leaves `root` empty; the heap object itself stays where
    // it is.
    GameObject& ref = *root;
    detail::Lifecycle::ChangeActivity(ref, [&] {
        roots_.push_back(std::move(root));
        ref.parent_ = nullptr;
        detail::Lifecycle::SetScene(ref, this);
        detail::Lifecycle::RecomputeActive(ref, true);
    });
    return ref;
}

// Works from a snapshot of Refs because destroying one root runs callbacks that may destroy other
// roots or change `roots_`. A root that is already gone yields null and is skipped.
void Scene::DestroyAll() {
    std::vector<Ref<GameObject>> roots;
    for (auto& r : roots_) roots.emplace_back(r.get());
    for (auto& ref : roots)
        if (GameObject* root = ref.Get()) detail::Lifecycle::DestroyObjectNow(*root);
    roots_.clear();
}

// ---------------------------------------------------------------- SceneManager

SceneManager::SceneManager() : persistent_(std::make_unique<Scene>("DontDestroyOnLoad", true)) {
    // One ordinary scene exists from the start, so `active_` is never null. The persistent scene
    // is kept outside `scenes_`.
    scenes_.push_back(std::make_unique<Scene>("Untitled"));
    active_ = scenes_.back().get();
}

SceneManager::~SceneManager() = default;

std::vector<Scene*> SceneManager::loadedScenes() const {
    std::vector<Scene*> list;
    for (auto& s : scenes_) list.push_back(s.get());
    list.push_back(persistent_.get());
    return list;
}

// Searches in load order, so the first of several scenes with the same name is returned. The
// persistent scene is not searched.
Scene* SceneManager::FindScene(std::string_view name) const {
    for (auto& s : scenes_)
        if (s->name() == name) return s.get();
    return nullptr;
}

// Does not make the new scene active, and accepts a name already in use. The returned reference
// survives growth of `scenes_`, since the vector holds pointers to the scenes.
Scene& SceneManager::CreateScene(std::string name) {
    scenes_.push_back(std::make_unique<Scene>(std::move(name)));
    return *scenes_.back();
}

// Only the address is kept, so the scene must be one that this manager holds.
void SceneManager::SetActiveScene(Scene& scene) {
    if (scene.isPersistent())
        throw std::invalid_argument("the persistent scene cannot be the active scene");
    active_ = &scene;
}

// Unloading the active scene makes the first other scene in load order active: with A (active) and
// B loaded, unloading A activates B. If there is no other scene, an empty "Untitled" one is added
// first. A scene that is not in `scenes_` is ignored.
void SceneManager::UnloadScene(Scene& scene) {
    if (scene.isPersistent())
        throw std::invalid_argument("the persistent scene cannot be unloaded");
    auto found =
        std::find_if(scenes_.begin(), scenes_.end(), [&](auto& s) { return s.get() == &scene; });
    if (found == scenes_.end()) return;
    if (active_ == &scene) {
        auto other = std::find_if(scenes_.begin(), scenes_.end(),
                                  [&](auto& s) { return s.get() != &scene; });
        if (other == scenes_.end()) {
            scenes_.push_back(std::make_unique<Scene>("Untitled"));
            other = scenes_.end() - 1;
            // The push_back may have reallocated the vector and invalidated `found`, so the scene
            // is looked up again.
            found = std::find_if(scenes_.begin(), scenes_.end(),
                                 [&](auto& s) { return s.get() == &scene; });
        }
        // Switched before the objects are destroyed, so that their callbacks don't see the dying
        // scene as the active one.
        active_ = other->get();
    }
    scene.DestroyAll();
    scenes_.erase(found);
}

void SceneManager::LoadScene(std::string name) {
    pendingName_ = std::move(name);
    hasPending_ = true;
}

// Copies of a BackgroundLoad share the flag through `allow_`, so setting it on the caller's copy
// is seen by the one kept in `background_`.
void SceneManager::BackgroundLoad::AllowActivation() {
    *allow_ = true;
}
bool SceneManager::BackgroundLoad::activationAllowed() const {
    return *allow_;
}

SceneManager::BackgroundLoad SceneManager::LoadSceneInBackground(std::string name) {
    if (background_) {
        // The last request wins: the earlier load fails and its scene is dropped.
        background_->load.operation().Fail("replaced by a later load of '" + name + "'");
    }
    background_ = std::make_unique<Background>();
    background_->name = std::move(name);
    if (loader_ && loader_->HasScene(background_->name)) {
        try {
            // An exception thrown here becomes a failed `prepared`, which ApplyPendingLoads logs
            // and passes on to the caller's operation.
            background_->prepared = loader_->Prepare(background_->name);
        } catch (const std::exception& e) {
            background_->prepared.Fail(e.what());
        }
    } else {
        // With no loader or an unknown name there is nothing to wait for; the build step in
        // ApplyPendingLoads checks again and reports the failure.
        background_->prepared.Complete();
    }
    return background_->load;
}

// The placeholder keeps a live scene active while the old ones are unloaded. With A and B loaded,
// the list goes from A, B, Loading to Loading, then Loading and the new scene, then the new scene
// alone.
void SceneManager::ReplaceLoadedScenesWith(std::unique_ptr<Scene> scene) {
    // Old scenes go first, with their OnDestroy, before the new objects wake.
    std::vector<Scene*> old;
    for (auto& s : scenes_) old.push_back(s.get());
    Scene* placeholder = &CreateScene("Loading");
    active_ = placeholder;
    for (Scene* s : old) UnloadScene(*s);
    scenes_.push_back(std::move(scene));
    active_ = scenes_.back().get();
    UnloadScene(*placeholder);
}

// A direct load is handled before a background one. If its build fails, the background load is
// kept and still gets its turn in this call.
void SceneManager::ApplyPendingLoads() {
    auto build = [&](const std::string& name,
                     std::vector<std::unique_ptr<GameObject>>& roots) -> bool {
        if (!loader_ || !loader_->HasScene(name)) {
            Log::Error("Scene '" + name +
                       "' couldn't be loaded because it is not known to the scene loader.");
            return false;
        }
        try {
            roots = loader_->Build(name);
            return true;
        } catch (const std::exception& e) {
            Log::Error("Scene '" + name + "' couldn't be loaded: " + e.what());
            return false;
        }
    };

    if (hasPending_) {
        // Cleared before anything is built or woken, so a LoadScene call from an Awake counts as a
        // new request for the next pass.
        hasPending_ = false;
        std::string name = std::move(pendingName_);
        std::vector<std::unique_ptr<GameObject>> roots;
        if (build(name, roots)) {
            // A direct load supersedes a held background load.
            if (background_) {
                background_->load.operation().Fail("replaced by a load of '" + name + "'");
                background_.reset();
            }
            ReplaceLoadedScenesWith(std::make_unique<Scene>(name));
            for (auto& root : roots) active_->AdoptRoot(std::move(root));
        }
    }

    if (background_) {
        // A non-null `built` means the roots are ready and held, so later passes go straight to
        // the activation check.
        if (!background_->built) {
            // Still reading and parsing on a worker: look again at the end of the next frame.
            if (!background_->prepared.isDone()) {
                // Preparation fills the first 0.9 of the progress: half prepared reads 0.45.
                background_->load.operation().SetProgress(0.9f * background_->prepared.progress());
                return;
            }
            if (background_->prepared.failed()) {
                Log::Error("Scene '" + background_->name +
                           "' couldn't be loaded: " + background_->prepared.error());
                background_->load.operation().Fail("scene '" + background_->name +
                                                   "' could not be loaded");
                background_.reset();
                return;
            }
            std::vector<std::unique_ptr<GameObject>> roots;
            if (!build(background_->name, roots)) {
                background_->load.operation().Fail("scene '" + background_->name +
                                                   "' could not be loaded");
                background_.reset();
                return;
            }
            // The scene stays empty while held. Its roots wait beside it, because AdoptRoot would
            // wake them.
            background_->built = std::make_unique<Scene>(background_->name);
            background_->roots = std::move(roots);
            // Held: what is left is the activation, so the operation reads 0.9.
            background_->load.operation().SetProgress(0.9f);
        }
        if (background_->load.activationAllowed()) {
            // Moved out first, so that a background load requested by a callback starts a new
            // record and does not touch this one.
            std::unique_ptr<Background> done = std::move(background_);
            ReplaceLoadedScenesWith(std::move(done->built));
            for (auto& root : done->roots) active_->AdoptRoot(std::move(root));
            // Completed last, once the roots have been adopted.
            done->load.operation().Complete();
        }
    }
}

// Held background roots are dropped without ever waking. A fresh "Untitled" scene then restores a
// valid `active_`.
void SceneManager::Shutdown() {
    background_.reset();
    for (auto& s : scenes_) s->DestroyAll();
    persistent_->DestroyAll();
    scenes_.clear();
    scenes_.push_back(std::make_unique<Scene>("Untitled"));
    active_ = scenes_.back().get();
}

}  // namespace stage
