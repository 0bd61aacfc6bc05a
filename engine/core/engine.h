// stage — the engine: the frame loop and the services every module shares.
//
// One Engine exists at a time (Engine::Current()); it is created by the player or a test
// fixture on the main thread and owns the scenes, the time, the task and invocation
// schedulers, the inbox and the worker pool. Modules such as the renderer, the audio mixer
// and the recorder plug into a phase with AddPhaseHandler; handlers of a phase run after the
// engine's own work for that phase, in the order they were added.
//
// RunFrame() takes its delta from the clock; Step(dt) runs one frame of exactly dt seconds
// (tests). Nothing escaping a component, a task, a handler or posted work stops the loop:
// it is logged and the frame goes on.
//
// Services (Service<T>(): the asset database, the bundle cache, stored settings, web
// requests, the renderer, ...) belong to the engine: each is made on first use and torn down
// with the engine, so nothing of one engine is seen by the next. Teardown order: first every
// object gets its OnDisable and OnDestroy; then the services go, in the reverse order of
// their making; then the workers stop, and last the inbox closes. A service that uses another
// asks for it in its constructor, so the one it uses is made first and goes after it (the
// bundle cache asks for the asset database it reads through). Web requests are thus
// cancelled while the inbox they post into still exists. A service asked for while the
// others go is made and torn down in its turn.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/frame_phase.h"
#include "engine/core/inbox.h"
#include "engine/core/registry.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/worker_pool.h"

namespace stage {

class Component;
class TaskScheduler;
class InvokeScheduler;
namespace detail {
struct Lifecycle;
}

struct EngineOptions {
    unsigned workerThreads = 0;  // 0: a sensible default for the machine
};

class Engine {
  public:
    explicit Engine(std::unique_ptr<Clock> clock = std::make_unique<RealClock>(),
                    EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The running engine; throws std::logic_error when there is none.
    static Engine& Current();
    static bool Exists();

    // --- the frame loop
    void RunFrame();
    void Step(double unscaledDelta);
    // Runs frames until Quit() is called or `maxFrames` frames have run (0 = no limit).
    void Run(std::int64_t maxFrames = 0);
    void Quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    FramePhase currentPhase() const { return phase_; }
    bool insideFrame() const { return insideFrame_; }

    using PhaseHandlerId = std::uint64_t;
    PhaseHandlerId AddPhaseHandler(FramePhase phase, std::string name,
                                   std::function<void()> handler);
    void RemovePhaseHandler(PhaseHandlerId id);

    // --- where the frames' wall time goes (always counted, on the steady clock; main thread)
    // Seconds spent so far in a phase (its own work and its handlers), and in the handlers
    // added under `name`, summed over every handler of that name, also after its removal.
    // Callers take the difference between two readings (the export's phase breakdown).
    double phaseSeconds(FramePhase phase) const;
    double handlerSeconds(std::string_view name) const;

    // --- time
    FrameTime& time() { return time_; }
    const FrameTime& time() const { return time_; }
    void SetClock(std::unique_ptr<Clock> clock) { clock_ = std::move(clock); }
    Clock& clock() { return *clock_; }

    // --- services
    SceneManager& scenes() { return *scenes_; }
    Inbox& inbox() { return inbox_; }
    WorkerPool& workers() { return *workers_; }
    TaskScheduler& tasks() { return *tasks_; }
    InvokeScheduler& invokes() { return *invokes_; }

    // Finds the active object `objectName` in the loaded scenes and calls `operation` on each
    // of its components that has it. A missing object or operation is logged, never thrown.
    // Returns true when at least one component received the call.
    bool SendMessage(std::string_view objectName, std::string_view operation,
                     const Argument& argument = {});
    // Thread-safe: delivers the message in the next inbox phase.
    void PostHostMessage(std::string objectName, std::string operation, std::string text);
    void PostHostMessage(std::string objectName, std::string operation);

    // --- per-engine services of other modules, made on first use and torn down with the
    // engine in the order the banner gives. T needs a constructor taking Engine&.
    template <class T>
    T& Service() {
        auto found = services_.find(std::type_index(typeid(T)));
        if (found != services_.end())
            return static_cast<ServiceHolder<T>*>(found->second.get())->value;
        auto created = std::make_unique<ServiceHolder<T>>(*this);
        T& ref = created->value;
        serviceOrder_.push_back(std::type_index(typeid(T)));
        services_.emplace(std::type_index(typeid(T)), std::move(created));
        return ref;
    }
    template <class T>
    T* FindService() const {
        auto found = services_.find(std::type_index(typeid(T)));
        return found == services_.end()
                   ? nullptr
                   : &static_cast<ServiceHolder<T>*>(found->second.get())->value;
    }

    // --- object lifetime (main thread)
    // Destroy takes effect in the end phase of the frame; until then the object stays as it is.
    static void Destroy(GameObject& object);
    static void Destroy(Component& component);
    // Runs OnDisable and OnDestroy at once, takes the object out of its parent or scene, and
    // makes every handle to it (and to its components) read empty. Issued while a call that
    // wakes components is running (an Awake inside AddComponent, Instantiate, AdoptRoot, a
    // template or a scene load, at any depth), the memory stays until the frame's end phase, so
    // that the caller's reference never dangles; otherwise it is freed before this returns.
    static void DestroyImmediate(GameObject& object);
    static void DestroyImmediate(Component& component);
    // A copy of `original` (a live object or a template's tree) as a new root of the active
    // scene, or as the last child of `parent`. References inside the copied tree point at the
    // copies. The copies that are active wake inside this call.
    // The returned reference is always safe to read until the end of the frame. When an Awake
    // or OnEnable of the copy destroyed it (a second single-instance component destroys its
    // own object), it names a destroyed object: in no scene, inactive, its handles empty;
    // IsAlive(Ref<GameObject>(copy)) tells. Throws MissingReference for a destroyed original.
    static GameObject& Instantiate(const GameObject& original, GameObject* parent = nullptr);

    // Runs `call` guarded: an exception is logged as "<what> of <Type> on '<object>'". For
    // modules that dispatch their own calls to components (drawing, animation, UI events).
    static void Guard(Component& component, std::string_view what,
                      const std::function<void()>& call);

  private:
    friend struct detail::Lifecycle;
    struct ServiceBase {
        virtual ~ServiceBase() = default;
    };
    template <class T>
    struct ServiceHolder final : ServiceBase {
        explicit ServiceHolder(Engine& engine) : value(engine) {}
        T value;
    };

    // The lifecycle's bookkeeping (lifecycle.cpp wakes, starts and destroys through these).
    void RegisterAwake(Component& component);
    void UnregisterComponent(Component& component);
    void QueueStart(Component& component);
    void QueueDestroy(Object& object);

    void RunPhase(FramePhase phase);
    void RunHandlers(FramePhase phase);
    void StartPhase();
    void UpdatePhase();
    void LatePhase();
    void EndPhase();
    void CompactUpdateList();

    std::unique_ptr<Clock> clock_;
    FrameTime time_;
    Inbox inbox_;
    std::unique_ptr<WorkerPool> workers_;
    std::unique_ptr<SceneManager> scenes_;
    std::unique_ptr<TaskScheduler> tasks_;
    std::unique_ptr<InvokeScheduler> invokes_;

    struct Handler {
        PhaseHandlerId id;
        std::string name;
        std::function<void()> run;
        // Its name's entry in handlerTime_: the time, and the name for the log, which stays
        // valid while the handler runs even if it removes itself or adds others.
        std::pair<const std::string, std::chrono::nanoseconds>* tally;
    };
    std::vector<Handler> handlers_[kFramePhaseCount + 1];
    PhaseHandlerId nextHandlerId_ = 1;
    std::chrono::nanoseconds phaseTime_[kFramePhaseCount + 1]{};
    // A map, so that the entries handlers point at stay where they are.
    std::map<std::string, std::chrono::nanoseconds, std::less<>> handlerTime_;

    std::vector<Component*> updateList_;  // awake components in the order they woke; holes are null
    std::size_t updateHoles_ = 0;
    std::vector<Ref<Component>> startQueue_;
    std::vector<RefBase> destroyQueue_;
    // Destroyed inside a waking call: handles already read empty, memory goes in the end phase.
    std::vector<std::unique_ptr<Object>> destroyedAwaitingRelease_;

    std::unordered_map<std::type_index, std::unique_ptr<ServiceBase>> services_;
    std::vector<std::type_index> serviceOrder_;

    FramePhase phase_ = FramePhase::End;
    bool insideFrame_ = false;
    bool quitRequested_ = false;
    Engine* previous_ = nullptr;
};

}  // namespace stage
