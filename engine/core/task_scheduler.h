// stage — the scheduler behind timed tasks (see task.h for the contract).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/task.h"

namespace stage {

class Component;
class TaskScheduler;
struct FrameTime;

namespace detail {

enum class WaitKind { None, NextFrame, GameTime, RealTime, Until, While };

struct TaskRecord {
    std::uint64_t id = 0;
    Ref<Component> owner;
    Task root;
    std::coroutine_handle<> current;  // the innermost task, the one that waits
    WaitKind wait = WaitKind::None;
    std::int64_t waitFrame = 0;  // the frame in which the wait began
    double until = 0;
    std::function<bool()> condition;
    bool running = false;
    bool stopped = false;
    bool finished = false;
    TaskScheduler* scheduler = nullptr;
};

}  // namespace detail

class TaskScheduler {
  public:
    explicit TaskScheduler(const FrameTime& time) : time_(time) {}
    ~TaskScheduler();

    TaskHandle Start(Component& owner, Task task);
    void Stop(TaskHandle handle);
    void StopOwnedBy(const Component& owner);
    // Phase 6: resumes every task whose wait is over.
    void ResumeDue();
    std::size_t activeCount() const;
    const FrameTime& time() const { return time_; }

  private:
    void Resume(detail::TaskRecord& record);
    void Finish(detail::TaskRecord& record);
    void Sweep();

    const FrameTime& time_;
    std::vector<std::unique_ptr<detail::TaskRecord>> records_;
    // Live records per owner, so that destroying a component without tasks costs nothing.
    std::unordered_map<ObjectId, int, ObjectIdHash> perOwner_;
    std::uint64_t nextId_ = 1;
    bool sweeping_ = false;
};

}  // namespace stage
