/*
 * Runs frames as a fixed sequence of phases and keeps the lists those phases consume. Step
 * advances the time, then takes each phase through RunPhase, which does the engine's own work
 * before the handlers, except in the end phase, where the handlers go first. QueueStart fills the
 * queue that StartPhase empties, and Destroy fills the one that EndPhase empties. UpdatePhase and
 * LatePhase walk one shared list by index; a component that leaves it turns into a null hole, and
 * EndPhase closes the holes once no walk is under way.
 */
#include "engine/core/engine.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/clone_scope.h"
#include "engine/core/invoke_scheduler.h"
#include "engine/core/lifecycle.h"
#include "engine/core/log.h"
#include "engine/core/log_excerpt.h"
#include "engine/core/task_scheduler.h"
#include "engine/core/transform.h"

namespace stage {
namespace {
// Each engine remembers the one it replaced and puts it back when it goes, so nested engines must
// be destroyed newest first.
Engine* current_engine = nullptr;

std::string Describe(const Component& component) {
    return std::string(component.TypeName()) + " on '" +
           (component.IsAttached() ? component.gameObject().name() : std::string("?")) + "'";
}
}  // namespace

// Members are built in the order the header declares them, so time_ and inbox_ exist before the
// workers and schedulers that receive them. previous_ must read current_engine before the body
// overwrites it.
Engine::Engine(std::unique_ptr<Clock> clock, EngineOptions options)
    : clock_(std::move(clock)),
      workers_(std::make_unique<WorkerPool>(inbox_, options.workerThreads)),
      scenes_(std::make_unique<SceneManager>()),
      tasks_(std::make_unique<TaskScheduler>(time_)),
      invokes_(std::make_unique<InvokeScheduler>(time_)),
      previous_(current_engine) {
    current_engine = this;
}

Engine::~Engine() {
    // Objects get their OnDisable and OnDestroy while every service still exists; then the
    // workers stop before the inbox they post to goes away.
    scenes_->Shutdown();
    // Whatever was destroyed inside a waking call waits for an end phase, and none will come now,
    // so its memory is released while the services still exist.
    detail::Lifecycle::ReleaseDestroyed(*this);
    // Services go in the reverse order of their making: a later one may use an earlier one.
    // Each leaves the table before its destructor runs, so that it finds itself gone, and a
    // service that a destructor asks for anew joins the end of the order and goes next.
    while (!serviceOrder_.empty()) {
        const std::type_index type = serviceOrder_.back();
        serviceOrder_.pop_back();
        auto found = services_.find(type);
        if (found == services_.end()) continue;
        std::unique_ptr<ServiceBase> service = std::move(found->second);
        services_.erase(found);
        service.reset();
    }
    workers_.reset();
    inbox_.Close();
    tasks_.reset();
    invokes_.reset();
    scenes_.reset();
    current_engine = previous_;
}

Engine& Engine::Current() {
    if (!current_engine) throw std::logic_error("stage: no engine is running");
    return *current_engine;
}

bool Engine::Exists() {
    return current_engine != nullptr;
}

// ---------------------------------------------------------------- the frame

void Engine::RunFrame() {
    Step(clock_->NextDelta());
}

void Engine::Run(std::int64_t maxFrames) {
    quitRequested_ = false;
    // The flag is read between frames, so a frame in which Quit is called still runs through its
    // end phase. With maxFrames = 3, n takes the values 0, 1 and 2.
    for (std::int64_t n = 0; !quitRequested_ && (maxFrames == 0 || n < maxFrames); ++n) RunFrame();
}

void Engine::Step(double unscaledDelta) {
    // A nested frame would swap queues and run phases in the middle of an outer walk, so it is
    // refused before any state changes.
    if (insideFrame_) throw std::logic_error("Engine::Step called from inside a frame");
    insideFrame_ = true;

    // 1 clock
    using Steady = std::chrono::steady_clock;
    const Steady::time_point clockStart = Steady::now();
    phase_ = FramePhase::Clock;
    if (unscaledDelta < 0) unscaledDelta = 0;
    time_.frameCount += 1;
    time_.unscaledDeltaTime = static_cast<float>(unscaledDelta);
    time_.unscaledTime += unscaledDelta;
    // The cap and the scale touch only the scaled time. With a maximum of 0.1 and a scale of 0.5,
    // a delta of 0.4 adds 0.4 to unscaledTime but 0.1 * 0.5 = 0.05 to time.
    double capped = std::min<double>(unscaledDelta, time_.maximumDeltaTime);
    time_.deltaTime = static_cast<float>(capped * time_.timeScale);
    time_.time += capped * time_.timeScale;
    RunHandlers(FramePhase::Clock);
    Steady::time_point phaseStart = Steady::now();
    phaseTime_[static_cast<int>(FramePhase::Clock)] += phaseStart - clockStart;

    // Relies on the phases from Inbox to End being numbered in the order they run. The end reading
    // of one phase is the start of the next, so no time is lost between them.
    for (int p = static_cast<int>(FramePhase::Inbox); p <= static_cast<int>(FramePhase::End); ++p) {
        RunPhase(static_cast<FramePhase>(p));
        const Steady::time_point phaseEnd = Steady::now();
        phaseTime_[p] += phaseEnd - phaseStart;
        phaseStart = phaseEnd;
    }

    insideFrame_ = false;
}

void Engine::RunPhase(FramePhase phase) {
    phase_ = phase;
    switch (phase) {
        case FramePhase::Inbox:
            inbox_.Deliver();
            break;
        case FramePhase::Start:
            StartPhase();
            break;
        case FramePhase::Update:
            UpdatePhase();
            break;
        case FramePhase::Tasks:
            tasks_->ResumeDue();
            break;
        case FramePhase::Invokes:
            invokes_->RunDue();
            break;
        case FramePhase::Late:
            LatePhase();
            break;
        case FramePhase::End:
            break;  // below, after the handlers
        default:
            break;
    }
    RunHandlers(phase);
    // Handlers of the end phase still see the objects queued by Destroy; these go only afterwards.
    if (phase == FramePhase::End) EndPhase();
}

void Engine::RunHandlers(FramePhase phase) {
    auto& list = handlers_[static_cast<int>(phase)];
    // Handlers may add or remove handlers; walk a snapshot of the ids.
    std::vector<PhaseHandlerId> ids;
    ids.reserve(list.size());
    for (auto& h : list) ids.push_back(h.id);
    for (PhaseHandlerId id : ids) {
        // Looked up afresh for each id, since an earlier handler may have removed this one or made
        // the vector move its elements. A handler added meanwhile is not in the snapshot and waits
        // for the phase's next run.
        auto found = std::find_if(list.begin(), list.end(), [&](auto& h) { return h.id == id; });
        if (found == list.end()) continue;
        auto run = found->run;  // a copy: the handler may remove itself
        auto& [name, spent] = *found->tally;
        const auto start = std::chrono::steady_clock::now();
        try {
            run();
            spent += std::chrono::steady_clock::now() - start;
        } catch (const std::exception& e) {
            // Counted before logging, so the tally keeps the time of a failed run but not the cost
            // of reporting it.
            spent += std::chrono::steady_clock::now() - start;
            Log::Error("The " + std::string(FramePhaseName(phase)) + " handler '" + name +
                       "' failed: " + e.what());
        } catch (...) {
            spent += std::chrono::steady_clock::now() - start;
            Log::Error("The " + std::string(FramePhaseName(phase)) + " handler '" + name +
                       "' failed");
        }
    }
}

Engine::PhaseHandlerId Engine::AddPhaseHandler(FramePhase phase, std::string name,
                                               std::function<void()> handler) {
    PhaseHandlerId id = nextHandlerId_++;
    // Must come before the name is moved away below. Handlers with the same name get the same
    // entry, which is how handlerSeconds sums them.
    auto* tally = &*handlerTime_.try_emplace(name).first;
    handlers_[static_cast<int>(phase)].push_back({id, std::move(name), std::move(handler), tally});
    return id;
}

double Engine::phaseSeconds(FramePhase phase) const {
    const int index = static_cast<int>(phase);
    // Phases are numbered from 1, so slot 0 of the table stays unused and values outside the range
    // read as zero.
    if (index < 1 || index > kFramePhaseCount) return 0;
    return std::chrono::duration<double>(phaseTime_[index]).count();
}

double Engine::handlerSeconds(std::string_view name) const {
    const auto found = handlerTime_.find(name);
    return found == handlerTime_.end() ? 0 : std::chrono::duration<double>(found->second).count();
}

void Engine::RemovePhaseHandler(PhaseHandlerId id) {
    // Ids come from one counter shared by all phases, so every list can be searched without
    // knowing the phase. An unknown id changes nothing.
    for (auto& list : handlers_) std::erase_if(list, [&](auto& h) { return h.id == id; });
}

void Engine::StartPhase() {
    // Components queued during this phase (woken by another Start) start next frame.
    std::vector<Ref<Component>> batch;
    batch.swap(startQueue_);
    for (auto& ref : batch) {
        Component* c = ref.Get();
        if (!c) continue;
        if (detail::Lifecycle::started(*c)) continue;
        // The flag has to be cleared here, or QueueStart would take the component for already
        // queued and its Start would never run.
        if (!c->isActiveAndEnabled()) {
            // Start waits until the component is enabled on an active object again.
            detail::Lifecycle::startQueued(*c) = false;
            continue;
        }
        // Set before the call, so a Start that throws still counts as done and is not tried again.
        detail::Lifecycle::started(*c) = true;
        detail::Lifecycle::startQueued(*c) = false;
        Guard(*c, "Start", [c] { detail::Lifecycle::CallStart(*c); });
    }
}

void Engine::UpdatePhase() {
    // Components that wake during the walk are appended past this count and wait for the next
    // frame's Update. Appending may move the storage, hence the index instead of an iterator.
    const std::size_t count = updateList_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = updateList_[i];
        if (!c || !detail::Lifecycle::updatable(*c)) continue;
        try {
            detail::Lifecycle::CallUpdate(*c);
        } catch (const std::exception& e) {
            Log::Error("Update of " + Describe(*c) + " failed: " + e.what());
        } catch (...) {
            Log::Error("Update of " + Describe(*c) + " failed");
        }
    }
}

void Engine::LatePhase() {
    // Counted anew: if 10 entries were listed when Update began and 2 components woke since, this
    // walk covers 12.
    const std::size_t count = updateList_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = updateList_[i];
        if (!c || !detail::Lifecycle::updatable(*c)) continue;
        try {
            detail::Lifecycle::CallLateUpdate(*c);
        } catch (const std::exception& e) {
            Log::Error("LateUpdate of " + Describe(*c) + " failed: " + e.what());
        } catch (...) {
            Log::Error("LateUpdate of " + Describe(*c) + " failed");
        }
    }
}

void Engine::EndPhase() {
    // Destruction may queue more destruction (OnDestroy destroying others): loop until none.
    while (!destroyQueue_.empty()) {
        std::vector<RefBase> batch;
        // Swapped out first, because destroying an object can append to destroyQueue_ while the
        // batch is being walked.
        batch.swap(destroyQueue_);
        for (RefBase& ref : batch) {
            // The queue holds ids, so an object that already went, for example together with its
            // parent, resolves to null and is skipped.
            Object* object = Object::Resolve(ref.id());
            if (!object) continue;
            if (auto* go = dynamic_cast<GameObject*>(object)) {
                detail::Lifecycle::DestroyObjectNow(*go);
            } else if (auto* c = dynamic_cast<Component*>(object)) {
                detail::Lifecycle::DestroyComponentNow(*c);
            }
        }
    }
    // Runs once the destroy queue is empty. Anything queued for destruction during the loads stays
    // until the next end phase.
    scenes_->ApplyPendingLoads();
    // No waking call can still hold what was destroyed inside one.
    detail::Lifecycle::ReleaseDestroyed(*this);
    // Needs more than 64 holes that also fill over a quarter of the list: 65 holes among 259
    // entries compact it (260 > 259), among 260 they do not.
    if (updateHoles_ > 64 && updateHoles_ * 4 > updateList_.size()) CompactUpdateList();
}

void Engine::CompactUpdateList() {
    std::erase(updateList_, nullptr);
    // Order is kept but positions shift: in [A, null, B], B moves from 2 to 1. With a stale slot,
    // UnregisterComponent would miss the entry and leave a dangling pointer behind.
    for (std::size_t i = 0; i < updateList_.size(); ++i)
        detail::Lifecycle::updateSlot(*updateList_[i]) = static_cast<std::int64_t>(i);
    updateHoles_ = 0;
}

// ---------------------------------------------------------------- bookkeeping

void Engine::RegisterAwake(Component& component) {
    auto& slot = detail::Lifecycle::updateSlot(component);
    // A slot of zero or more means the component is already listed; a second entry would update it
    // twice a frame.
    if (slot >= 0) return;
    // Transforms have no per-frame work; keeping them out halves the update list of a scene.
    if (dynamic_cast<Transform*>(&component)) return;
    slot = static_cast<std::int64_t>(updateList_.size());
    updateList_.push_back(&component);
}

void Engine::UnregisterComponent(Component& component) {
    auto& slot = detail::Lifecycle::updateSlot(component);
    // Cleared rather than erased, so the other components' slots and any walk in progress stay
    // valid.
    if (slot >= 0 && static_cast<std::size_t>(slot) < updateList_.size() &&
        updateList_[slot] == &component) {
        updateList_[slot] = nullptr;
        ++updateHoles_;
    }
    slot = -1;
    tasks_->StopOwnedBy(component);
    invokes_->CancelAll(component);
}

void Engine::QueueStart(Component& component) {
    // Keeps each component in the queue at most once; StartPhase clears the flag when it handles
    // the entry.
    if (detail::Lifecycle::startQueued(component)) return;
    detail::Lifecycle::startQueued(component) = true;
    startQueue_.emplace_back(component);
}

void Engine::QueueDestroy(Object& object) {
    destroyQueue_.emplace_back(object.id());
}

void Engine::Guard(Component& component, std::string_view what, const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& e) {
        Log::Error(std::string(what) + " of " + Describe(component) + " failed: " + e.what());
    } catch (...) {
        Log::Error(std::string(what) + " of " + Describe(component) + " failed");
    }
}

// ---------------------------------------------------------------- messages

bool Engine::SendMessage(std::string_view objectName, std::string_view operation,
                         const Argument& argument) {
    GameObject* target = GameObject::FindByName(objectName);
    if (!target) {
        Log::Error("SendMessage: no active object named '" + LogExcerpt(objectName) + "' for " +
                   LogExcerpt(operation) + "(" + DescribeArgument(argument) + ")");
        return false;
    }
    bool received = false;
    std::vector<Ref<Component>> components;
    // Handles are collected first because an operation may add or destroy components of this
    // object; those destroyed read empty below.
    for (auto& c : target->components()) components.emplace_back(c.get());
    for (auto& ref : components) {
        Component* c = ref.Get();
        if (!c) continue;
        const OperationInfo* info = c->Type().FindOperation(operation);
        if (!info) continue;
        // Set before the call, so an operation that throws still counts as received; Guard logs
        // the failure.
        received = true;
        Guard(*c, operation, [&] { CallOperation(*c, *info, argument); });
    }
    if (!received) {
        Log::Error("SendMessage: '" + LogExcerpt(objectName) +
                   "' has no component with the operation " + LogExcerpt(operation) + "(" +
                   DescribeArgument(argument) + ")");
    }
    return received;
}

void Engine::PostHostMessage(std::string objectName, std::string operation, std::string text) {
    // Built before the strings are moved into the closure. The closure owns its copies because it
    // runs later, in the inbox phase, where the result of SendMessage is dropped.
    std::string what = "host message " + objectName + "." + operation;
    inbox_.Post([this, objectName = std::move(objectName), operation = std::move(operation),
                 text = std::move(text)] { SendMessage(objectName, operation, text); },
                std::move(what));
}

void Engine::PostHostMessage(std::string objectName, std::string operation) {
    std::string what = "host message " + objectName + "." + operation;
    inbox_.Post([this, objectName = std::move(objectName),
                 operation = std::move(operation)] { SendMessage(objectName, operation, {}); },
                std::move(what));
}

// ---------------------------------------------------------------- lifetime

void Engine::Destroy(GameObject& object) {
    // A repeated request is ignored, so an object enters the queue only once.
    if (object.destroyRequested_) return;
    object.destroyRequested_ = true;
    Current().QueueDestroy(object);
}

void Engine::Destroy(Component& component) {
    if (component.destroyRequested_) return;
    component.destroyRequested_ = true;
    Current().QueueDestroy(component);
}

void Engine::DestroyImmediate(GameObject& object) {
    detail::Lifecycle::DestroyObjectNow(object);
}
void Engine::DestroyImmediate(Component& component) {
    detail::Lifecycle::DestroyComponentNow(component);
}

GameObject& Engine::Instantiate(const GameObject& original, GameObject* parent) {
    detail::Lifecycle::RequireAlive(original, "Instantiate");
    std::unique_ptr<GameObject> copy;
    {
        CloneScope scope;
        copy = detail::Lifecycle::CloneTree(original, scope);
        // Waits until the whole tree is copied, since a reference may point at an object that is
        // cloned later than its holder.
        scope.Remap();
    }
    // Adopting wakes the active copies, so it follows the remapping: an Awake must find references
    // to the copies, not to the originals. The clone scope has ended too, so an Instantiate inside
    // that Awake opens its own.
    if (parent) return parent->AdoptChild(std::move(copy));
    return Current().scenes().activeScene().AdoptRoot(std::move(copy));
}

}  // namespace stage
