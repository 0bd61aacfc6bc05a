// Operations called by name: host messages and SendMessage.
#include <thread>

#include "engine_fixture.h"

namespace stage::testing {
namespace {

using ::testing::ElementsAre;

class MessageTest : public EngineTest {
  protected:
    // The journal is attached after AddComponent, so Awake and OnEnable are not in it. Disabling
    // notes OnDisable, which the clear removes.
    MessageTest() {
        auto& r = GameObject::Create("Receiver").AddComponent<Recorder>();
        r.journal = &journal;
        r.label = "bg";
        r.SetEnabled(false);  // a disabled component still receives messages; keeps Update out
        journal.clear();
    }
};

TEST_F(MessageTest, SendMessageCallsTheOperationWithItsText) {
    EXPECT_TRUE(engine.SendMessage("Receiver", "Say", std::string("hello")));
    EXPECT_TRUE(
        engine.SendMessage("Receiver", "Ping", std::string("ignored by a no-argument operation")));
    EXPECT_THAT(journal, ElementsAre("bg.Say:hello", "bg.Ping"));
}

// A message that cannot be delivered, and the words that the error in the log must contain.
struct BadMessage {
    const char* object;
    const char* operation;
    const char* logged;
};

// MessageTest is already a test fixture, so only the parameter interface is added to it.
class MessageFailure : public MessageTest, public ::testing::WithParamInterface<BadMessage> {};

TEST_P(MessageFailure, IsLoggedAndNeverThrown) {
    // Starts as true, so that the false expected below can come only from SendMessage.
    bool received = true;
    EXPECT_NO_THROW(
        received = engine.SendMessage(GetParam().object, GetParam().operation, std::string("x")));
    EXPECT_FALSE(received);
    EXPECT_TRUE(log.Contains(LogLevel::Error, GetParam().logged)) << log.Text();
    EXPECT_TRUE(journal.empty());
}

// The two lookups fail one after the other: first no object has the name, then the object exists
// but none of its components offers the operation.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageFailure,
    ::testing::Values(BadMessage{"Nobody", "Say", "no active object named 'Nobody'"},
                      BadMessage{"Receiver", "Fly", "has no component with the operation Fly"}));

// The reverse of Ping above: surplus text is dropped, but missing text is an error.
TEST_F(MessageTest, ATextOperationCalledWithoutTextIsLogged) {
    engine.SendMessage("Receiver", "Say");
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Say expects a text")) << log.Text();
}

TEST_F(MessageTest, InactiveObjectsDoNotReceiveMessages) {
    GameObject::FindByName("Receiver")->SetActive(false);
    EXPECT_FALSE(engine.SendMessage("Receiver", "Ping"));
}

TEST_F(MessageTest, HostMessagesPostedFromAnotherThreadArriveInTheNextInboxPhase) {
    std::thread host([&] {
        engine.PostHostMessage("Receiver", "Say", "from host");
        engine.PostHostMessage("Unknown", "Say", "lost");
    });
    // Waiting for the thread ensures that both messages are posted before the journal is checked.
    // They are delivered by the next frame, and the unknown receiver is reported in the log, not
    // to the poster.
    host.join();
    EXPECT_TRUE(journal.empty()) << "nothing runs on the posting thread";
    Frames(1);
    EXPECT_THAT(journal, ElementsAre("bg.Say:from host"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "no active object named 'Unknown'")) << log.Text();
}

}  // namespace
}  // namespace stage::testing
