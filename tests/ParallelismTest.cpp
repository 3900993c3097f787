// The two pieces that every thread beside a run goes through: the bounded queue that hands work
// over, and the one count of the process's threads that the stages take their helpers from.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/BoundedQueue.h"
#include "base/Parallelism.h"

namespace pellowrin {
namespace {

using namespace std::chrono_literals;

TEST(BoundedQueueTest, HandsItemsOverInOrderWithinItsRoom) {
    BoundedQueue<std::string> queue(2);
    std::string a = "a", b = "b", c = "c";
    EXPECT_TRUE(queue.TryPush(a));
    EXPECT_TRUE(queue.TryPush(b));
    EXPECT_FALSE(queue.TryPush(c)) << "full";
    EXPECT_EQ(c, "c") << "an item refused stays as it was";
    std::string got;
    ASSERT_TRUE(queue.TryPop(got));
    EXPECT_EQ(got, "a");
    EXPECT_TRUE(queue.TryPush(c));
    ASSERT_TRUE(queue.Pop(got));
    EXPECT_EQ(got, "b");
    ASSERT_TRUE(queue.Pop(got));
    EXPECT_EQ(got, "c");
    EXPECT_FALSE(queue.TryPop(got)) << "empty";
}

// Close lets the consumer take what is there; Stop ends every wait at once and drops it.
TEST(BoundedQueueTest, CloseDrainsAndStopDrops) {
    BoundedQueue<int> closed(4);
    for (int i : {1, 2}) {
        int item = i;
        closed.Push(item);
    }
    closed.Close();
    int got = 0;
    EXPECT_TRUE(closed.Pop(got));
    EXPECT_TRUE(closed.Pop(got));
    EXPECT_EQ(got, 2);
    EXPECT_FALSE(closed.Pop(got)) << "closed and empty";

    BoundedQueue<std::unique_ptr<int>> stopped(1);
    auto held = std::make_unique<int>(1);
    stopped.Push(held);
    std::atomic<bool> pushed{true};
    // A producer waiting for room, and a consumer waiting on another queue, both let go.
    std::thread producer([&] {
        auto more = std::make_unique<int>(2);
        pushed = stopped.Push(more);
    });
    std::this_thread::sleep_for(20ms);
    stopped.Stop();
    producer.join();
    EXPECT_FALSE(pushed);
    EXPECT_TRUE(stopped.Stopped());
    std::unique_ptr<int> out;
    EXPECT_FALSE(stopped.Pop(out)) << "what was queued is dropped";
    EXPECT_FALSE(stopped.TryPop(out));
    auto late = std::make_unique<int>(3);
    EXPECT_FALSE(stopped.TryPush(late));
    EXPECT_NE(late, nullptr);
}

// WaitIdle returns only once everything pushed has been popped and finished with.
TEST(BoundedQueueTest, WaitIdleWaitsForTheConsumerToFinish) {
    BoundedQueue<int> queue(3);
    std::atomic<int> finished{0};
    std::thread consumer([&] {
        int item = 0;
        while (queue.Pop(item)) {
            std::this_thread::sleep_for(5ms);
            finished += item;
            queue.Done();
        }
    });
    for (int i = 1; i <= 6; ++i) {
        int item = i;
        queue.Push(item);
    }
    queue.WaitIdle();
    EXPECT_EQ(finished, 21);
    queue.Close();
    consumer.join();

    // A stopped queue is idle for every waiter, whatever is in hand.
    BoundedQueue<int> stopped(1);
    int item = 1;
    stopped.Push(item);
    stopped.Pop(item);
    stopped.Stop();
    stopped.WaitIdle();
}

TEST(ParallelismTest, OneThreadHasNoHelpers) {
    for (const Parallelism& one :
         {Parallelism(), Parallelism(1), Parallelism(0), Parallelism(-3)}) {
        EXPECT_EQ(one.Threads(), 1);
        EXPECT_EQ(one.Take(5).Count(), 0);
    }
}

// Copies share one count: what one takes, no other gets, until it is given back.
TEST(ParallelismTest, CopiesShareTheCountAndNothingBeyondIt) {
    const Parallelism four(4);
    const Parallelism copy = four;  // NOLINT: the copy is the point
    Parallelism::Helpers two = four.Take(2);
    EXPECT_EQ(two.Count(), 2);
    Parallelism::Helpers rest = copy.Take(5);
    EXPECT_EQ(rest.Count(), 1) << "only the one left";
    EXPECT_EQ(four.Take(1).Count(), 0);
    two.KeepOnly(1);
    EXPECT_EQ(two.Count(), 1);
    {
        const Parallelism::Helpers back = copy.Take(3);
        EXPECT_EQ(back.Count(), 1);
    }
    Parallelism::Helpers moved = std::move(rest);
    EXPECT_EQ(rest.Count(), 0);  // NOLINT: a moved-from lease holds nothing
    moved = Parallelism::Helpers();
    two = Parallelism::Helpers();
    EXPECT_EQ(four.Take(10).Count(), 3) << "everything given back";
    EXPECT_EQ(four.Take(0).Count(), 0);
    EXPECT_EQ(four.Take(-1).Count(), 0);
}

// Many takers at once never hold more than the count between them.
TEST(ParallelismTest, TakersAtOnceNeverExceedTheCount) {
    const Parallelism six(6);
    std::atomic<int> held{0};
    std::atomic<int> most{0};
    std::vector<std::thread> takers;
    for (int t = 0; t < 8; ++t) {
        takers.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                const Parallelism::Helpers helpers = six.Take(1 + (t + i) % 3);
                const int now = held += helpers.Count();
                int seen = most;
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                held -= helpers.Count();
            }
        });
    }
    for (std::thread& taker : takers)
        taker.join();
    EXPECT_LE(most, 5);
    EXPECT_GT(most, 0);
    EXPECT_EQ(six.Take(5).Count(), 5);
}

}  // namespace
}  // namespace pellowrin
