// Engine services: made on first use, torn down with their engine after every object, in the
// reverse order of their making, so that a service outlives the services that use it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/engine/core/engine_fixture.h"

namespace stage::testing {
namespace {

using ::testing::ElementsAre;

std::vector<std::string>* teardownJournal = nullptr;

struct Storage {
    explicit Storage(Engine&) {}
    ~Storage() { teardownJournal->push_back("storage"); }
};
// Reads through Storage, so it asks for it first.
struct Reader {
    explicit Reader(Engine& engine) : storage(engine.Service<Storage>()) {}
    ~Reader() {
        teardownJournal->push_back("reader");
        // Its own entry is gone; what it reads through is still there.
        if (Engine::Current().FindService<Reader>()) teardownJournal->push_back("reader found");
        if (!Engine::Current().FindService<Storage>()) teardownJournal->push_back("no storage");
    }
    Storage& storage;
};
struct Unrelated {
    explicit Unrelated(Engine&) {}
    ~Unrelated() {
        teardownJournal->push_back("unrelated");
        // A service asked for while the others go is made and torn down in its turn.
        Engine::Current().Service<Latecomer>();
    }
    struct Latecomer {
        explicit Latecomer(Engine&) { teardownJournal->push_back("latecomer made"); }
        ~Latecomer() { teardownJournal->push_back("latecomer"); }
    };
};

TEST(EngineServiceTest, GoAfterTheObjectsInTheReverseOrderOfTheirMaking) {
    std::vector<std::string> journal;
    teardownJournal = &journal;
    {
        Engine engine(std::make_unique<FixedClock>(1.0 / 30.0), EngineOptions{1});
        auto& recorder = GameObject::Create("Host").AddComponent<Recorder>();
        recorder.journal = &journal;
        engine.Service<Unrelated>();
        Reader& reader = engine.Service<Reader>();
        EXPECT_EQ(&reader.storage, engine.FindService<Storage>());
        EXPECT_EQ(&engine.Service<Reader>(), &reader);
        engine.RunFrame();
        journal.clear();
    }
    EXPECT_THAT(journal, ElementsAre("r.OnDisable", "r.OnDestroy", "reader", "storage", "unrelated",
                                     "latecomer made", "latecomer"));
    teardownJournal = nullptr;
}

}  // namespace
}  // namespace stage::testing
