// PerEngine<T> and PerEngineRef<T>: a class-wide slot is one value per running engine, gone
// with its engine, and reads as the default where no engine runs.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/per_engine.h"
#include "tests/engine/core/engine_fixture.h"

namespace stage::testing {
namespace {

// Checks that a static slot reads and writes the value of the engine now running, not one value
// shared by the whole process. The slots cover four kinds of content: a plain number, a callable,
// a string changed in place through the arrow operator, and a reference to a component. The tests
// share these statics, which works because the values go with the engine they were set under.
struct Slots {
    static inline PerEngine<float> level;
    static inline PerEngine<std::function<int(int)>> hook;
    static inline PerEngine<std::string> path;
    static inline PerEngineRef<Recorder> instance;
};

TEST(PerEngineTest, EachEngineHasItsOwnValuesAndTheNextStartsFromTheDefaults) {
    {
        Engine first(std::make_unique<FixedClock>(0.1), EngineOptions{1});
        Slots::level = 0.5f;
        Slots::hook = [](int x) { return x * 2; };
        Slots::path->append("a.mp4");
        auto& recorder = GameObject::Create("first").AddComponent<Recorder>();
        Slots::instance = recorder;
        {
            // While inner lives the slots resolve to it, so what was set under first is hidden,
            // not lost: level reads 0 here, takes 2, and reads 0.5 again once inner is gone.
            Engine inner(std::make_unique<FixedClock>(0.1), EngineOptions{1});
            EXPECT_EQ(static_cast<float>(Slots::level), 0.0f);
            EXPECT_FALSE(Slots::hook);
            EXPECT_TRUE(Slots::path->empty());
            EXPECT_EQ(Slots::instance.Get(), nullptr);
            Slots::level = 2.0f;
        }
        EXPECT_EQ(static_cast<float>(Slots::level), 0.5f);
        // Asserted rather than expected, as calling an empty std::function on the next line would
        // throw.
        ASSERT_TRUE(Slots::hook);
        EXPECT_EQ(Slots::hook(21), 42);
        EXPECT_EQ(*Slots::path, "a.mp4");
        EXPECT_EQ(Slots::instance.Get(), &recorder);
        EXPECT_EQ(&*Slots::instance, &recorder);
    }
    Engine next(std::make_unique<FixedClock>(0.1), EngineOptions{1});
    EXPECT_EQ(static_cast<float>(Slots::level), 0.0f);
    EXPECT_FALSE(Slots::hook);
    EXPECT_FALSE(Slots::instance);
}

TEST(PerEngineTest, WithoutAnEngineSlotsReadAsDefaultsAndCannotBeWritten) {
    ASSERT_FALSE(Engine::Exists());
    EXPECT_EQ(static_cast<float>(Slots::level), 0.0f);
    EXPECT_EQ(Slots::path.value(), "");
    EXPECT_FALSE(Slots::hook);
    EXPECT_EQ(Slots::instance.Get(), nullptr);
    EXPECT_THROW(Slots::level = 1.0f, std::logic_error);
    EXPECT_THROW(Slots::instance->Ping(), MissingReference);
}

TEST_F(EngineTest, AnInstanceSlotReadsEmptyOnceItsObjectIsGone) {
    auto& object = GameObject::Create("holder");
    Slots::instance = object.AddComponent<Recorder>();
    EXPECT_TRUE(Slots::instance == &*Slots::instance);
    // Destroyed at once, so the slot must read empty with no frame run in between, though nothing
    // has reassigned it.
    Engine::DestroyImmediate(object);
    EXPECT_TRUE(Slots::instance.IsEmpty());
    EXPECT_THROW(Slots::instance->Ping(), MissingReference);
    Slots::instance = nullptr;
    EXPECT_FALSE(Slots::instance);
}

}  // namespace
}  // namespace stage::testing
