/*
 * Owns the records of started tasks and drives them. Start runs a task up to its first wait, and
 * ResumeDue continues those whose wait is over. Ending a task has two stages: Finish destroys the
 * coroutine frames, and Sweep erases the record at the end of ResumeDue. Records therefore keep
 * their place while tasks run and start or stop one another.
 */
#include "engine/core/task_scheduler.h"

#include <algorithm>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace stage {
namespace {
// Sums of float-sized frame steps land a hair short of round targets (12 × 1/30 s is just under
// 0.4 s), which would cost a whole frame; waits therefore end within a microsecond of the target.
constexpr double kWaitTolerance = 1e-6;
}  // namespace

TaskScheduler::~TaskScheduler() {
    // Frames are destroyed here while the engine's other services still exist.
    sweeping_ = true;
    records_.clear();
}

TaskHandle TaskScheduler::Start(Component& owner, Task task) {
    if (!task.IsValid()) return {};
    auto record = std::make_unique<detail::TaskRecord>();
    record->id = nextId_++;
    record->owner = Ref<Component>(owner);
    record->scheduler = this;
    record->current = task.handle();
    // Must be set before the first Resume, because an awaiter throws when its promise has no
    // record.
    task.handle().promise().record = record.get();
    ++perOwner_[owner.id()];
    record->root = std::move(task);
    // Refers to the heap record and not to the vector slot, as the task may start others and make
    // `records_` reallocate.
    detail::TaskRecord& ref = *record;
    records_.push_back(std::move(record));
    // Runs at once, up to the first wait.
    Resume(ref);
    return {ref.id};
}

// A task that is running is only marked, since its frame can't be destroyed while it executes;
// Resume finishes it once it suspends. Ids start at 1, so a zero handle matches nothing.
void TaskScheduler::Stop(TaskHandle handle) {
    for (auto& record : records_) {
        if (record->id != handle.id) continue;
        record->stopped = true;
        if (!record->running) Finish(*record);
        return;
    }
}

void TaskScheduler::StopOwnedBy(const Component& owner) {
    auto found = perOwner_.find(owner.id());
    if (found == perOwner_.end()) return;
    for (auto& record : records_) {
        if (record->stopped || record->finished || record->owner.id() != owner.id()) continue;
        record->stopped = true;
        if (!record->running) Finish(*record);
    }
}

std::size_t TaskScheduler::activeCount() const {
    return std::count_if(records_.begin(), records_.end(),
                         [](const auto& r) { return !r->stopped && !r->finished; });
}

void TaskScheduler::ResumeDue() {
    // Fixed up front: tasks started during the loop are appended and have already run to their
    // first wait.
    const std::size_t count = records_.size();
    for (std::size_t i = 0; i < count; ++i) {
        detail::TaskRecord& record = *records_[i];
        if (record.stopped || record.finished || record.running) continue;
        // A wait begun in frame 10 is first looked at in frame 11, even for zero seconds or a
        // condition that is already true.
        if (record.waitFrame >= time_.frameCount) continue;  // began waiting in this frame
        bool due = false;
        switch (record.wait) {
            case detail::WaitKind::None:
            case detail::WaitKind::NextFrame:
                due = true;
                break;
            case detail::WaitKind::GameTime:
                // For a target of 1.4, a game time of 1.3999995 is enough.
                due = time_.time + kWaitTolerance >= record.until;
                break;
            case detail::WaitKind::RealTime:
                due = time_.unscaledTime + kWaitTolerance >= record.until;
                break;
            case detail::WaitKind::Until:
            case detail::WaitKind::While: {
                bool value = false;
                try {
                    // A throwing condition ends only its own task, and the loop goes on. An empty
                    // one ends up here too, since calling an empty std::function throws.
                    value = record.condition();
                } catch (const std::exception& e) {
                    Component* owner = record.owner.Get();
                    Log::Error(std::string("Task wait condition of ") +
                               (owner ? std::string(owner->TypeName()) + " on '" +
                                            owner->gameObject().name() + "'"
                                      : std::string("a destroyed component")) +
                               " failed: " + e.what());
                    record.stopped = true;
                    Finish(record);
                    continue;
                }
                due = record.wait == detail::WaitKind::Until ? value : !value;
                break;
            }
        }
        if (due) Resume(record);
    }
    Sweep();
}

// A task whose owner is gone is finished without running again. The wait is reset first, because
// the next awaiter fills it in anew during resume().
void TaskScheduler::Resume(detail::TaskRecord& record) {
    Component* owner = record.owner.Get();
    if (!owner) {
        record.stopped = true;
        Finish(record);
        return;
    }
    record.wait = detail::WaitKind::None;
    record.condition = nullptr;
    record.running = true;
    record.current.resume();
    record.running = false;

    Task::Handle root = record.root.handle();
    // The root frame is still suspended at its end, so the exception can be read here, before
    // Finish destroys it.
    if (record.finished && root && root.promise().exception) {
        try {
            std::rethrow_exception(root.promise().exception);
        } catch (const std::exception& e) {
            // Looked up again, as the task may have destroyed its owner while it ran.
            Component* alive = record.owner.Get();
            Log::Error(
                std::string("Task of ") +
                (alive ? std::string(alive->TypeName()) : std::string("?")) + " on '" +
                (alive && alive->IsAttached() ? alive->gameObject().name() : std::string("?")) +
                "' failed: " + e.what());
        } catch (...) {
            Log::Error("Task failed with an unknown exception");
        }
    }
    if (record.finished || record.stopped) Finish(record);
}

// May be called repeatedly for one record: after the first time `root` is invalid, so the owner's
// count drops only once.
void TaskScheduler::Finish(detail::TaskRecord& record) {
    if (record.running) return;          // the task stopped itself; it ends when it suspends
    if (!record.root.IsValid()) return;  // already finished
    record.stopped = true;
    // The entry goes when the count reaches zero, which lets StopOwnedBy return early for owners
    // without tasks.
    if (auto count = perOwner_.find(record.owner.id());
        count != perOwner_.end() && --count->second <= 0)
        perOwner_.erase(count);
    record.condition = nullptr;
    // Destroying the root frame destroys every sub-task it was awaiting.
    record.root = Task();
    record.current = {};
}

void TaskScheduler::Sweep() {
    if (sweeping_) return;
    sweeping_ = true;
    // Covers tasks that ran to their end as well, since Finish sets `stopped` on them.
    std::erase_if(records_, [](const auto& r) { return r->stopped && !r->running; });
    sweeping_ = false;
}

}  // namespace stage
