/*
 * Checks three ways of running posted work: a scheduler that moves only when the test tells it to,
 * a queue that works through jobs from several threads, and a loop that runs on the thread calling
 * it. The manual scheduler uses a clock of its own, so its timer tests need no waiting. The queue
 * and loop tests use real threads or real time and read results only after a sync, a join, the
 * queue's destruction or the loop's return.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "VidoDuro/Support/Dispatch/ManualScheduler.hpp"
#include "VidoDuro/Support/Dispatch/RunLoop.hpp"
#include "VidoDuro/Support/Dispatch/SerialQueue.hpp"

using namespace vidoduro::dispatch;

TEST(ManualScheduler, RunsPostedWorkInOrderOnlyWhenAsked) {
  ManualScheduler scheduler;
  std::vector<int> ran;
  scheduler.post([&] { ran.push_back(1); });
  scheduler.post([&] {
    ran.push_back(2);
    scheduler.post([&] { ran.push_back(3); });
  });
  EXPECT_TRUE(ran.empty());
  // Work posted by running work belongs to the same run, hence 3 and not 2.
  EXPECT_EQ(scheduler.runUntilIdle(), 3u);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(ManualScheduler, DelayedWorkRunsAtItsTimeWithTheClockSet) {
  auto clock = std::make_shared<ManualClock>(10);
  ManualScheduler scheduler(clock);
  std::vector<std::pair<int, double>> ran;
  scheduler.postAfter(0.5, [&] { ran.emplace_back(2, clock->now()); });
  scheduler.postAfter(0.2, [&] { ran.emplace_back(1, clock->now()); });
  const Timer cancelled = scheduler.postAfter(0.3, [&] { ran.emplace_back(9, clock->now()); });
  cancelled.cancel();
  // The clock goes from 10 to 10.1, before the earliest timer at 10.2.
  EXPECT_EQ(scheduler.advance(0.1), 0u);
  // Moving on to 11.1 passes 10.2 and 10.5. Each job sees the clock at its own due time, and due
  // time decides the order, not posting.
  EXPECT_EQ(scheduler.advance(1.0), 2u);
  ASSERT_EQ(ran.size(), 2u);
  EXPECT_EQ(ran[0].first, 1);
  EXPECT_DOUBLE_EQ(ran[0].second, 10.2);
  EXPECT_EQ(ran[1].first, 2);
  EXPECT_DOUBLE_EQ(ran[1].second, 10.5);
  EXPECT_DOUBLE_EQ(clock->now(), 11.1);
  EXPECT_TRUE(cancelled.isCancelled());
}

TEST(ManualScheduler, RepeatingWorkStopsWhenCancelled) {
  auto scheduler = std::make_shared<ManualScheduler>();
  int count = 0;
  const Timer timer = postRepeating(scheduler, 1.0, [&] { ++count; });
  // Due at 1, 2 and 3; the next would be at 4.
  scheduler->advance(3.5);
  EXPECT_EQ(count, 3);
  timer.cancel();
  scheduler->advance(5);
  EXPECT_EQ(count, 3);
}

TEST(ManualScheduler, SyncFromItsOwnThreadRunsAtOnce) {
  ManualScheduler scheduler;
  bool ran = false;
  scheduler.sync([&] { ran = true; });
  EXPECT_TRUE(ran);
  // The job ran directly and left nothing in the queue.
  EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST(SerialQueue, RunsWorkFromManyThreadsOneAtATimeInPostingOrder) {
  SerialQueue queue("Test.serial");
  std::vector<int> order;  // touched only on the queue
  int concurrent = 0, most = 0;
  std::vector<std::thread> posters;
  for (int t = 0; t < 4; ++t) {
    posters.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i) {
        queue.post([&, t, i] {
          // A plain counter is enough because only queue jobs touch it; two overlapping jobs could
          // raise `most` above 1.
          most = std::max(most, ++concurrent);
          // Packs poster and index into one number: poster 2, job 37 gives 2037.
          order.push_back(t * 1000 + i);
          --concurrent;
        });
      }
    });
  }
  for (auto& p : posters) p.join();
  // All posts are made once the threads are joined, so this returns after the 400 jobs before it.
  queue.sync([] {});
  std::vector<int> copy;
  queue.sync([&] { copy = order; });
  ASSERT_EQ(copy.size(), 400u);
  EXPECT_EQ(most, 1);
  // Each poster's work keeps its own order.
  for (int t = 0; t < 4; ++t) {
    // Starts below 0 so that index 0 passes the first comparison.
    int last = -1;
    for (int v : copy) {
      if (v / 1000 == t) {
        EXPECT_GT(v % 1000, last);
        last = v % 1000;
      }
    }
  }
}

TEST(SerialQueue, SyncOnTheQueueItselfDoesNotDeadlockAndPassesExceptions) {
  auto queue = SerialQueue::make("Test.nested");
  bool inner = false, current = false;
  queue->sync([&] {
    current = queue->isCurrent();
    // Queued normally, this would wait for the job it is in; on the queue's own thread it runs
    // directly.
    queue->sync([&] { inner = true; });
  });
  EXPECT_TRUE(inner);
  EXPECT_TRUE(current);
  EXPECT_FALSE(queue->isCurrent());
  EXPECT_THROW(queue->sync([] { throw std::runtime_error("boom"); }), std::runtime_error);
}

TEST(SerialQueue, DestructionFinishesPostedWork) {
  std::atomic<int> count{0};
  {
    SerialQueue queue("Test.drain");
    // The counter is declared outside the block because jobs may still run during the queue's
    // destruction.
    for (int i = 0; i < 50; ++i) queue.post([&] { count.fetch_add(1); });
  }
  EXPECT_EQ(count.load(), 50);
}

TEST(RunLoop, RunsWorkPostedFromOtherThreadsAndTimersUntilStopped) {
  RunLoop loop;
  std::atomic<int> count{0};
  std::thread poster([&] {
    for (int i = 0; i < 10; ++i) loop.post([&] { count.fetch_add(1); });
    // Posted after the ten jobs and due later, so they are done before the loop stops.
    loop.postAfter(0.01, [&] {
      EXPECT_TRUE(loop.isCurrent());
      loop.stop();
    });
  });
  loop.run();
  poster.join();
  EXPECT_EQ(count.load(), 10);
  EXPECT_FALSE(loop.isCurrent());
}

TEST(RunLoop, CancelledTimerNeverRuns) {
  RunLoop loop;
  bool ran = false;
  const Timer timer = loop.postAfter(0.005, [&] { ran = true; });
  timer.cancel();
  // Runs six times as long as the timer's delay, so an uncancelled timer would have fired.
  loop.runFor(0.03);
  EXPECT_FALSE(ran);
}

TEST(ManualScheduler, ThrowingWorkLeavesTheRestQueued) {
  ManualScheduler scheduler;
  int ran = 0;
  scheduler.post([] { throw std::runtime_error("boom"); });
  scheduler.post([&] { ++ran; });
  EXPECT_THROW(scheduler.runUntilIdle(), std::runtime_error);
  EXPECT_TRUE(scheduler.isCurrent());
  // The job that threw is gone from the queue, so only the second one is left to count.
  EXPECT_EQ(scheduler.runUntilIdle(), 1u);
  EXPECT_EQ(ran, 1);
}
