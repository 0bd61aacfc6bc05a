// stage — timed tasks: C++20 coroutines that wait across frames.
//
//   stage::Task Blink() {
//       co_await stage::WaitForSeconds{0.4};      // game time: stands still at time scale 0
//       co_await stage::WaitForSecondsRealtime{1}; // real time: runs at time scale 0 too
//       co_await stage::NextFrame{};
//       co_await stage::WaitUntil{[&] { return ready; }};
//       co_await loadOperation;                   // an AsyncOperation
//       co_await OtherTask();                     // a sub-task, run to its end
//   }
//   handle = StartTask(Blink());
//
// Contract (main thread only):
// - StartTask runs the task at once up to its first wait.
// - A wait is over no earlier than the next frame's task phase; the task then resumes there.
// - A task belongs to the component that started it. It ends when that component is
//   destroyed or its object is deactivated; disabling the component does not stop it.
//   StopTask ends one task; a task that stops itself ends at its next wait.
// - An exception escaping a task is logged with the owner's type and object name.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

#include "engine/core/async_operation.h"

namespace stage {

namespace detail {
struct TaskRecord;
}

class Task {
  public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle self) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        detail::TaskRecord* record = nullptr;
        std::coroutine_handle<> continuation;  // the task that awaits this one, if any
        std::exception_ptr exception;

        Task get_return_object() { return Task(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { exception = std::current_exception(); }
    };

    Task() = default;
    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { Reset(); }

    bool IsValid() const { return static_cast<bool>(handle_); }
    Handle handle() const { return handle_; }

    // Awaiting a task from another task runs it as a sub-task of the same record.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    std::coroutine_handle<> await_suspend(Handle parent);
    void await_resume();

  private:
    explicit Task(Handle handle) : handle_(handle) {}
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// Identifies a started task for StopTask. Zero is no task.
struct TaskHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const TaskHandle&) const = default;
};

// Resumes in the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle task);
    void await_resume() const noexcept {}
};

// Resumes once `seconds` of game time have passed (never before the next frame).
struct WaitForSeconds {
    double seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle task);
    void await_resume() const noexcept {}
};

// Resumes once `seconds` of real (unscaled) time have passed.
struct WaitForSecondsRealtime {
    double seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle task);
    void await_resume() const noexcept {}
};

// Resumes in the first frame whose task phase finds `condition` true.
struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle task);
    void await_resume() const noexcept {}
};

// Resumes in the first frame whose task phase finds `condition` false.
struct WaitWhile {
    std::function<bool()> condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle task);
    void await_resume() const noexcept {}
};

// `co_await operation` waits until the operation is done.
struct OperationAwaiter {
    AsyncOperation operation;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle task);
    void await_resume() const noexcept {}
};
inline OperationAwaiter operator co_await(const AsyncOperation& operation) {
    return {operation};
}

}  // namespace stage
