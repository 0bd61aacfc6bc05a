/*
 * Links coroutines to the scheduler's record of a started task. A sub-task shares its parent's
 * record, whose `current` names the innermost coroutine, the one to resume next. Each awaiter
 * writes its wait into that record and suspends; the scheduler decides later when the wait is
 * over.
 */
#include "engine/core/task.h"

#include "engine/core/task_scheduler.h"
#include "engine/core/time.h"

namespace stage {

// A finished sub-task passes control straight to its parent. A root has no continuation, so it
// marks the record finished and returns to whoever resumed it.
std::coroutine_handle<> Task::FinalAwaiter::await_suspend(Handle self) noexcept {
    auto& promise = self.promise();
    if (promise.continuation) {
        if (promise.record) promise.record->current = promise.continuation;
        return promise.continuation;
    }
    if (promise.record) promise.record->finished = true;
    return std::noop_coroutine();
}

std::coroutine_handle<> Task::await_suspend(Handle parent) {
    auto& child = handle_.promise();
    child.record = parent.promise().record;
    child.continuation = parent;
    if (child.record) child.record->current = handle_;
    return handle_;
}

// Rethrows a sub-task's exception at the parent's co_await; if uncaught there, it travels on up to
// the root.
void Task::await_resume() {
    if (handle_ && handle_.promise().exception) std::rethrow_exception(handle_.promise().exception);
}

namespace {
detail::TaskRecord& RecordOf(Task::Handle task) {
    detail::TaskRecord* record = task.promise().record;
    if (!record) throw std::logic_error("a task waited without being started by a component");
    record->current = task;
    return *record;
}

void BeginWait(Task::Handle task, detail::WaitKind kind, double until = 0,
               std::function<bool()> condition = {}) {
    detail::TaskRecord& record = RecordOf(task);
    const FrameTime& time = record.scheduler->time();
    record.wait = kind;
    record.waitFrame = time.frameCount;
    record.until = until;
    record.condition = std::move(condition);
}
}  // namespace

void NextFrame::await_suspend(Task::Handle task) {
    BeginWait(task, detail::WaitKind::NextFrame);
}

void WaitForSeconds::await_suspend(Task::Handle task) {
    const FrameTime& time = RecordOf(task).scheduler->time();
    // The target is fixed when the wait begins: 0.4 s requested at game time 2.0 gives 2.4,
    // whatever the time scale does later.
    BeginWait(task, detail::WaitKind::GameTime, time.time + seconds);
}

void WaitForSecondsRealtime::await_suspend(Task::Handle task) {
    const FrameTime& time = RecordOf(task).scheduler->time();
    BeginWait(task, detail::WaitKind::RealTime, time.unscaledTime + seconds);
}

void WaitUntil::await_suspend(Task::Handle task) {
    BeginWait(task, detail::WaitKind::Until, 0, std::move(condition));
}

void WaitWhile::await_suspend(Task::Handle task) {
    BeginWait(task, detail::WaitKind::While, 0, std::move(condition));
}

void OperationAwaiter::await_suspend(Task::Handle task) {
    BeginWait(task, detail::WaitKind::Until, 0,
              [operation = operation] { return operation.isDone(); });
}

}  // namespace stage
