// Timed tasks: when they run, what stops them, and how they wait.
#include <sched.h>

#include <thread>

#include "engine_fixture.h"

namespace stage::testing {
namespace {

using ::testing::ElementsAre;

// Checks coroutine tasks owned by components, and the worker pool whose results they await. A test
// starts a task on a host, steps the engine a known number of frames, and reads what the coroutine
// left in a local variable or in steps. Background jobs run on pool threads, but their completion
// reaches a task only while frames run, so those tests keep stepping until it arrives. The pool
// tests at the end need no engine: they change the thread's CPU mask or the environment and
// compare the resulting thread counts.
class TaskTest : public EngineTest {
  protected:
    // Adds nothing to Component: it is there only to own tasks.
    struct Host : Component {};

    Host& NewHost(const std::string& name = "host") {
        return GameObject::Create(name).AddComponent<Host>();
    }
    std::vector<std::string> steps;
};

TEST_F(TaskTest, StartingATaskRunsItAtOnceUpToItsFirstWait) {
    auto& host = NewHost();
    // The closure is kept in a named local because a coroutine lambda reads its captures through
    // the closure object, not from its own frame. A temporary would leave them dangling after the
    // first wait.
    auto body = [&]() -> Task {
        steps.push_back("before");
        co_await NextFrame{};
        steps.push_back("after");
    };
    host.StartTask(body());
    EXPECT_THAT(steps, ElementsAre("before"));
    Frames(1);
    EXPECT_THAT(steps, ElementsAre("before", "after"));
}

TEST_F(TaskTest, AWaitBegunInAFrameEndsNoEarlierThanTheNextFrame) {
    auto& host = NewHost();
    auto body = [&]() -> Task {
        co_await WaitForSeconds{0};
        steps.push_back("resumed");
    };
    struct Starter : Component {
        std::function<void()> onUpdate;
        void Update() override {
            // The exchange empties onUpdate before the call, so the callback runs in one Update
            // only and later frames start no second task.
            if (onUpdate) std::exchange(onUpdate, nullptr)();
        }
    };
    auto& starter = host.gameObject().AddComponent<Starter>();
    Frames(1);  // Starter starts
    // Starting from inside Update puts the beginning of the wait in the middle of a frame. With a
    // wait of zero seconds, only the rule about the next frame can hold it back.
    starter.onUpdate = [&] { starter.StartTask(body()); };
    Frames(1);
    EXPECT_TRUE(steps.empty())
        << "a task that began waiting in this frame's update resumes next frame";
    Frames(1);
    EXPECT_THAT(steps, ElementsAre("resumed"));
}

// Each body sets the flag it is given once its wait ends. The bodies capture nothing, so the
// coroutine refers only to that flag, which must outlive it.
struct WaitCase {
    const char* name;
    std::function<Task(bool&)> body;
    bool resumesAtTimeScaleZero;
};

class TaskWaitAtTimeScaleZero : public TaskTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(TaskWaitAtTimeScaleZero, GameWaitsHoldAndRealTimeWaitsRun) {
    auto& host = NewHost();
    bool done = false;
    // Starting the task runs it to its wait, so the wait has already begun when the time scale
    // drops to zero on the next line.
    host.StartTask(GetParam().body(done));
    Time::SetTimeScale(0);
    Frames(45);  // 1.5 s of real time
    EXPECT_EQ(done, GetParam().resumesAtTimeScaleZero);
    Time::SetTimeScale(1);
    // No game time passed while the scale was zero, so the one-second game wait is still owed in
    // full: 30 frames of 1/30 s, and one to spare.
    Frames(31);
    EXPECT_TRUE(done) << "every wait is over once game time runs again";
}

INSTANTIATE_TEST_SUITE_P(Waits, TaskWaitAtTimeScaleZero,
                         ::testing::Values(WaitCase{"GameSeconds",
                                                    [](bool& done) -> Task {
                                                        co_await WaitForSeconds{1};
                                                        done = true;
                                                    },
                                                    false},
                                           WaitCase{"RealSeconds",
                                                    [](bool& done) -> Task {
                                                        co_await WaitForSecondsRealtime{1};
                                                        done = true;
                                                    },
                                                    true},
                                           WaitCase{"NextFrame",
                                                    [](bool& done) -> Task {
                                                        co_await NextFrame{};
                                                        done = true;
                                                    },
                                                    true},
                                           WaitCase{"Condition",
                                                    [](bool& done) -> Task {
                                                        // The condition holds from the start, so what is
                                                        // tested is that conditions are still looked at
                                                        // while game time stands still.
                                                        co_await WaitUntil{[] { return true; }};
                                                        done = true;
                                                    },
                                                    true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TaskTest, GameSecondsAreCountedInFramesOfTheFixedClock) {
    auto& host = NewHost();
    // Frame counts here start at 1, so a final 0 would mean that the task did not resume.
    std::int64_t resumedAt = 0;
    auto body = [&]() -> Task {
        co_await WaitForSeconds{0.4};
        resumedAt = Time::frameCount();
    };
    Frames(1);
    host.StartTask(body());  // started between frames 1 and 2, at game time 1/30
    // Runs on to frame 21, well past the expected one, so a late wake-up shows as a wrong number
    // rather than as no resumption.
    Frames(20);
    // 0.4 s after 1/30 s is 13/30 s: frame 13. Float sums land a hair short of round
    // targets; the wait must not lose a frame to that.
    EXPECT_EQ(resumedAt, 13);
}

TEST_F(TaskTest, DeactivatingTheOwnerEndsTheTaskButDisablingItDoesNot) {
    auto& host = NewHost();
    int ticks = 0;
    auto counter = [&]() -> Task {
        for (;;) {
            co_await NextFrame{};
            ++ticks;
        }
    };
    host.StartTask(counter());
    host.SetEnabled(false);
    Frames(3);
    EXPECT_EQ(ticks, 3) << "a disabled component's tasks keep running";
    host.gameObject().SetActive(false);
    Frames(3);
    // Activated again to show that the task was ended, not paused: ticks stays at 3 over three
    // more frames.
    host.gameObject().SetActive(true);
    Frames(3);
    EXPECT_EQ(ticks, 3) << "deactivation ended the task for good";
    EXPECT_EQ(engine.tasks().activeCount(), 0u);
}

TEST_F(TaskTest, DestroyingTheOwnerEndsTheTaskAndFreesItsFrame) {
    auto& host = NewHost();
    auto guard = std::make_shared<int>(0);
    std::weak_ptr<int> watch = guard;
    // The pointer is a by-value parameter, so it lives in the coroutine frame. Once the test moves
    // its own copy in, the weak pointer expires exactly when that frame is freed.
    auto body = [](std::shared_ptr<int> held) -> Task {
        for (;;) co_await NextFrame{};
    };
    host.StartTask(body(std::move(guard)));
    Frames(1);
    EXPECT_FALSE(watch.expired());
    Engine::Destroy(host.gameObject());
    // The release is required by the end of this frame, not within the call to Destroy.
    Frames(1);
    EXPECT_TRUE(watch.expired()) << "the coroutine frame (and what it holds) is released";
}

TEST_F(TaskTest, StopTaskEndsOneTaskAndATaskMayStopItself) {
    auto& host = NewHost();
    int a = 0, b = 0;
    TaskHandle self;
    // The counter comes in as a reference parameter, so one closure can serve two independent
    // tasks.
    auto count = [](int& n) -> Task {
        for (;;) {
            co_await NextFrame{};
            ++n;
        }
    };
    auto selfStopping = [&]() -> Task {
        // This first wait is needed: StartTask runs the body before it returns, so self is not yet
        // assigned until the task has suspended once.
        co_await NextFrame{};
        // Stopping the running task does not unwind it here. The next line still runs, and the end
        // takes effect at the following wait.
        host.StopTask(self);
        steps.push_back("after stop, before the next wait");
        co_await NextFrame{};
        steps.push_back("never");
    };
    TaskHandle first = host.StartTask(count(a));
    host.StartTask(count(b));
    self = host.StartTask(selfStopping());
    // Two frames bring a and b to 2 each. With the first task stopped, the next two frames raise
    // only b, to 4.
    Frames(2);
    host.StopTask(first);
    Frames(2);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 4);
    EXPECT_THAT(steps, ElementsAre("after stop, before the next wait"));
}

TEST_F(TaskTest, SubTasksRunToTheirEndAndPassExceptionsToTheirCaller) {
    auto& host = NewHost("Waiter");
    auto child = [&](int frames) -> Task {
        for (int i = 0; i < frames; ++i) co_await NextFrame{};
        steps.push_back("child done");
    };
    auto failing = []() -> Task {
        co_await NextFrame{};
        throw std::runtime_error("child failed");
    };
    auto parent = [&]() -> Task {
        // The parent stays suspended until the child has run through, so "child done" comes before
        // "parent resumed".
        co_await child(2);
        steps.push_back("parent resumed");
        try {
            co_await failing();
        } catch (const std::exception& e) {
            steps.push_back(std::string("caught ") + e.what());
        }
        // Not caught this time, so the exception leaves the parent, which ends there. The failure
        // shows up as a log entry naming the owner's object.
        co_await failing();
        steps.push_back("never");
    };
    host.StartTask(parent());
    // The waits add up to four frames, two in child and one in each failing call, so six leave
    // room to spare.
    Frames(6);
    EXPECT_THAT(steps, ElementsAre("child done", "parent resumed", "caught child failed"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Task of Component on 'Waiter' failed: child failed"))
        << log.Text();
}

TEST_F(TaskTest, AwaitsABackgroundOperationThatCompletesThroughTheInbox) {
    auto& host = NewHost();
    // Holds the job on its worker until the test lets go, so the checks after three frames cannot
    // race with its completion.
    std::atomic<bool> release{false};
    AsyncResult<int> op = engine.workers().Run([&](AsyncOperation&) {
        while (!release) std::this_thread::yield();
        return 42;
    });
    int got = 0;
    auto body = [&]() -> Task {
        co_await op;
        got = op.result();
    };
    host.StartTask(body());
    Frames(3);
    EXPECT_EQ(got, 0);
    EXPECT_FALSE(op.isDone()) << "completion only happens on the main thread";
    release = true;
    // Real time decides when the worker finishes, so this polls, at most 3000 times with at least
    // 1 ms each. Zero can stand for "not yet" because the result is 42.
    for (int i = 0; i < 3000 && got == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Frames(1);
    }
    EXPECT_EQ(got, 42);
}

// Whatever a background job throws fails its operation, so a task awaiting it resumes.
TEST_F(TaskTest, AFailedBackgroundOperationReportsItsErrorAndResumesItsTask) {
    struct Case {
        const char* name;
        std::function<int()> job;
        std::string error;
    };
    const Case cases[] = {
        {"std::exception", []() -> int { throw std::runtime_error("disk on fire"); },
         "disk on fire"},
        {"not a std::exception", []() -> int { throw 42; }, WorkerPool::kNotAStandardException},
    };
    auto& host = NewHost();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same job is run twice, once returning its value and once returning nothing, as the
        // two forms give different operation types and both must carry the error.
        AsyncResult<int> valued = engine.workers().Run([&c](AsyncOperation&) { return c.job(); });
        AsyncOperation voided = engine.workers().Run([&c](AsyncOperation&) { c.job(); });
        std::vector<std::string> resumed;
        // The operation and the label are taken by value so that the coroutine frame keeps its own
        // copies across the wait.
        auto await = [&resumed](AsyncOperation operation, std::string label) -> Task {
            co_await operation;
            resumed.push_back(label + ": " + operation.error());
        };
        host.StartTask(await(valued, "value"));
        host.StartTask(await(voided, "void"));
        for (int i = 0; i < 3000 && resumed.size() < 2; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Frames(1);
        }
        // Unordered, as the two jobs may finish on the workers in either order.
        EXPECT_THAT(resumed,
                    ::testing::UnorderedElementsAre("value: " + c.error, "void: " + c.error));
        EXPECT_TRUE(valued.failed());
        EXPECT_TRUE(voided.failed());
        EXPECT_THROW(valued.result(), std::logic_error);
    }
}

// The default pool follows the CPUs the thread may run on, as taskset narrows them, not the
// machine's core count.
TEST(WorkerPool, DefaultSizeIsTheNumberOfAllowedCpusUpToTheCap) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) cpus.push_back(cpu);
    const unsigned all = static_cast<unsigned>(cpus.size());
    EXPECT_EQ(WorkerPool::DefaultThreadCount(), std::min(all, WorkerPool::kMaximumDefaultThreads));

    struct Case {
        unsigned cpus, workers;
    };
    // The last case goes over the cap: 18 CPUs give 16 workers. A case that needs more CPUs than
    // this thread may use is skipped, so with four allowed only the first three run.
    for (Case c : {Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{18, 16}}) {
        if (c.cpus > all) continue;
        SCOPED_TRACE(std::to_string(c.cpus) + " CPUs");
        cpu_set_t narrowed;
        CPU_ZERO(&narrowed);
        // Picks from the CPUs that were allowed at the start, since their numbers need not begin
        // at 0 or be consecutive.
        for (unsigned i = 0; i < c.cpus; ++i) CPU_SET(cpus[i], &narrowed);
        ASSERT_EQ(sched_setaffinity(0, sizeof(narrowed), &narrowed), 0);
        const unsigned found = WorkerPool::DefaultThreadCount();
        Inbox inbox;
        unsigned made = 0;
        {
            WorkerPool pool(inbox);
            made = pool.threadCount();
        }
        // Restored before the counts are checked, and in each round, so that later cases and tests
        // do not inherit the narrowed mask.
        ASSERT_EQ(sched_setaffinity(0, sizeof(allowed), &allowed), 0);
        EXPECT_EQ(found, c.workers);
        EXPECT_EQ(made, c.workers);
    }
}

// A process that shares the machine with others of a parallel render sizes its threads by its
// share; anything that is not a count of CPUs is ignored.
TEST(WorkerPool, TheThreadBudgetIsTheProcessShareOfItsCpus) {
    const unsigned cpus = WorkerPool::DefaultThreadCount();
    struct Case {
        const char* share;
        unsigned budget;
    };
    // A share can only lower the count: "2" gives 1 on a single CPU, and "999" is held to the CPUs
    // there are. Text with a trailing letter, such as "3x", is rejected whole rather than read as
    // 3.
    const Case cases[] = {{nullptr, cpus}, {"1", 1},     {"2", std::min(2u, cpus)},
                          {"999", cpus},   {"0", cpus},  {"", cpus},
                          {"3x", cpus},    {"-2", cpus}, {"two", cpus}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.share ? c.share : "(unset)");
        // A null share removes the variable, while "" sets it to an empty value; both must fall
        // back to the CPU count.
        if (c.share)
            ::setenv("PULSEREEL_CPU_SHARE", c.share, 1);
        else
            ::unsetenv("PULSEREEL_CPU_SHARE");
        EXPECT_EQ(WorkerPool::ThreadBudget(), c.budget);
        Inbox inbox;
        // Given no size, the pool must come to the same number as the budget.
        WorkerPool pool(inbox);
        EXPECT_EQ(pool.threadCount(), c.budget);
    }
    ::unsetenv("PULSEREEL_CPU_SHARE");
}

}  // namespace
}  // namespace stage::testing
