// The recorder's queue: a budget of weights (bytes), order kept, nothing lost.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/media/bounded_queue.h"

namespace stage::testing {
namespace {

TEST(BoundedQueue, WeighsItemsAgainstItsCapacityAndTakesAHeavyOneWhenEmpty) {
    BoundedQueue<int> queue(10);
    // Heavier than the whole budget: an empty queue still takes it, or the producer would
    // wait for ever.
    ASSERT_TRUE(queue.Push(1, 25));
    EXPECT_EQ(queue.used(), 25u);
    int out = 0;
    ASSERT_TRUE(queue.Pop(out));
    EXPECT_EQ(out, 1);
    EXPECT_EQ(queue.used(), 0u);
    ASSERT_TRUE(queue.Push(2, 4));
    ASSERT_TRUE(queue.Push(3, 6));  // exactly full
    EXPECT_EQ(queue.used(), 10u);
    EXPECT_EQ(queue.size(), 2u);
    queue.Close();
    EXPECT_FALSE(queue.Push(4, 1)) << "a closed queue refuses";
    ASSERT_TRUE(queue.Pop(out));
    EXPECT_EQ(out, 2);
    ASSERT_TRUE(queue.Pop(out));
    EXPECT_EQ(out, 3);
    EXPECT_FALSE(queue.Pop(out)) << "closed and drained";
}

TEST(BoundedQueue, AProducerPastTheBudgetWaitsAndNothingIsLostOrReordered) {
    BoundedQueue<int> queue(10);
    std::vector<std::size_t> usedAfterPush;
    std::thread producer([&] {
        for (int i = 0; i < 200; ++i) {
            queue.Push(i, i % 3 == 0 ? 7 : 2);
            usedAfterPush.push_back(queue.used());
        }
        queue.Close();
    });
    std::vector<int> received;
    int out = 0;
    while (queue.Pop(out)) received.push_back(out);
    producer.join();
    ASSERT_EQ(received.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(received[i], i);
    for (std::size_t used : usedAfterPush) EXPECT_LE(used, 10u) << "the budget was overrun";
}

}  // namespace
}  // namespace stage::testing
