/*
 * Feeds events to the display lifecycle and checks when its reconcile callback runs. The fixture
 * tests use a manual clock, so the recorded times are exact. A change or a wake starts a wait and
 * makes the lifecycle not ready until reconcile has run; sleep, a resigned session or termination
 * holds reconcile back. A scheduler that ignores cancelling shows that outdated actions do no
 * harm, and the last test repeats a burst on a real queue.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "VidoDuro/Displays/DisplayLifecycle.hpp"
#include "VidoDuro/Support/Dispatch/ManualScheduler.hpp"
#include "VidoDuro/Support/Dispatch/SerialQueue.hpp"

namespace vidoduro {
namespace {

using Event = DisplayLifecycle::Event;

// A lifecycle on a manual scheduler whose clock starts at 0; `reconciled` holds the times at
// which reconcile ran.
class DisplayLifecycleTest : public testing::Test {
 protected:
  void SetUp() override {
    lifecycle = DisplayLifecycle::make(scheduler);
    lifecycle->reconcile = [this] { reconciled.push_back(clock->now()); };
  }

  // Moves time to `t`, running what falls due on the way, then hands the lifecycle the event.
  void at(double t, Event event) {
    runUntil(t);
    lifecycle->receive(event);
  }
  // Takes a point in time, while advance() takes a step, so a test has to name its times in rising
  // order.
  void runUntil(double t) { scheduler->advance(t - clock->now()); }

  // Declared before the scheduler, whose initialiser uses it. Both share one clock, so the times
  // recorded in reconcile are those at which the scheduler ran the action.
  std::shared_ptr<dispatch::ManualClock> clock = std::make_shared<dispatch::ManualClock>(0);
  std::shared_ptr<dispatch::ManualScheduler> scheduler =
      std::make_shared<dispatch::ManualScheduler>(clock);
  std::shared_ptr<DisplayLifecycle> lifecycle;
  std::vector<double> reconciled;
};

TEST_F(DisplayLifecycleTest, StartsReadyAndAwake) {
  EXPECT_TRUE(lifecycle->isReady());
  EXPECT_TRUE(lifecycle->isScreensAwake());
  EXPECT_EQ(lifecycle->quietPeriod, 2.0);
  EXPECT_EQ(lifecycle->wakeQuietPeriod, 5.0);
  lifecycle->receive(Event::screensSleep);
  EXPECT_FALSE(lifecycle->isScreensAwake());
}

TEST_F(DisplayLifecycleTest, OneReconcileAfterTheLastOfABurst) {
  // A further change restarts the two-second wait, so the last one, at 1.0, sets the time to 3.0
  // and nothing may run at 2.0 or 2.5.
  at(0, Event::screensChanged);
  at(0.5, Event::screensChanged);
  at(1.0, Event::screensChanged);
  runUntil(2.999);
  EXPECT_TRUE(reconciled.empty());
  EXPECT_FALSE(lifecycle->isReady());
  runUntil(10);
  EXPECT_EQ(reconciled, std::vector<double>{3.0});
  EXPECT_TRUE(lifecycle->isReady());
}

TEST_F(DisplayLifecycleTest, AWakeHoldsReconcileForTheWakePeriod) {
  // Holds reconcile until 10 + 5 = 15. By the quiet period alone the change at 12 would be due at
  // 14, which must not cut the hold short.
  at(10, Event::systemWake);
  at(12, Event::screensChanged);  // the larger of 2 and 15 - 12
  runUntil(16);
  EXPECT_EQ(reconciled, std::vector<double>{15.0});
  at(20, Event::screensChanged);  // the wake period has passed
  runUntil(30);
  EXPECT_EQ(reconciled, (std::vector<double>{15.0, 22.0}));
}

TEST_F(DisplayLifecycleTest, EveryKindOfWakeAndThePeriodsReadWhenAnEventArrives) {
  for (const Event wake : {Event::systemWake, Event::screensWake, Event::sessionActive}) {
    SCOPED_TRACE(caseName(wake));
    reconciled.clear();
    // The gap of 100 seconds lets the previous round's wake period run out, so this event alone
    // sets the time.
    const double t = clock->now() + 100;
    at(t, wake);
    runUntil(t + 100);
    EXPECT_EQ(reconciled, std::vector<double>{t + 5});
  }
  // With the wake period now the shorter one, the quiet period still applies: the larger of 1 and
  // 0.5 gives t + 1.
  lifecycle->quietPeriod = 1;
  lifecycle->wakeQuietPeriod = 0.5;
  reconciled.clear();
  const double t = clock->now() + 100;
  at(t, Event::systemWake);
  lifecycle->quietPeriod = 50;  // read by the next event, not by the pending one
  runUntil(t + 10);
  EXPECT_EQ(reconciled, std::vector<double>{t + 1});
}

TEST_F(DisplayLifecycleTest, NothingWhileScreensSleep) {
  at(0, Event::screensSleep);
  // A change during sleep leaves the lifecycle not ready but starts no wait; the wake at 100 does
  // that, giving 105.
  at(1, Event::screensChanged);
  runUntil(100);
  EXPECT_TRUE(reconciled.empty());
  EXPECT_FALSE(lifecycle->isReady());
  at(100, Event::screensWake);
  runUntil(200);
  EXPECT_EQ(reconciled, std::vector<double>{105.0});
}

TEST_F(DisplayLifecycleTest, NothingWhileTheSystemSleeps) {
  at(0, Event::systemSleep);
  at(3, Event::screensWake);  // the system is still asleep
  // Had the waking screens started a wait, reconcile would have come at 3 + 5 = 8, well inside
  // this span.
  runUntil(50);
  EXPECT_TRUE(reconciled.empty());
  at(50, Event::systemWake);
  runUntil(100);
  EXPECT_EQ(reconciled, std::vector<double>{55.0});
}

TEST_F(DisplayLifecycleTest, AResignedSessionCancelsThePendingReconcile) {
  at(0, Event::screensChanged);
  // Comes before the pending reconcile, due at 2. The lifecycle stays not ready, since the change
  // has not been dealt with, until the session is active again and 60 + 5 has passed.
  at(1, Event::sessionResigned);
  runUntil(60);
  EXPECT_TRUE(reconciled.empty());
  EXPECT_FALSE(lifecycle->isReady());
  at(60, Event::sessionActive);
  runUntil(100);
  EXPECT_EQ(reconciled, std::vector<double>{65.0});
}

TEST_F(DisplayLifecycleTest, TerminateIsFinal) {
  at(0, Event::screensChanged);
  at(1, Event::terminate);
  runUntil(10);
  EXPECT_TRUE(reconciled.empty());
  EXPECT_FALSE(lifecycle->isReady());
  // The list includes the wake and session events that revive a sleeping lifecycle; after
  // terminate none of them may start a wait.
  for (const Event event : allCases<Event>()) lifecycle->receive(event);
  runUntil(100);
  EXPECT_TRUE(reconciled.empty());
  EXPECT_FALSE(lifecycle->isReady());
}

TEST_F(DisplayLifecycleTest, ReconcileMayHandOverAnotherEvent) {
  // Hands over the second event while the callback is still running. The size check stops it after
  // one, or the lifecycle would go on for ever; the new wait starts at 2.0 and ends at 4.0.
  lifecycle->reconcile = [this] {
    reconciled.push_back(clock->now());
    if (reconciled.size() == 1) lifecycle->receive(Event::screensChanged);
  };
  at(0, Event::screensChanged);
  runUntil(10);
  EXPECT_EQ(reconciled, (std::vector<double>{2.0, 4.0}));
  EXPECT_TRUE(lifecycle->isReady());
}

// A scheduler that never cancels, counting the cancel calls it is asked for.
struct StubbornScheduler {
  std::shared_ptr<dispatch::ManualScheduler> scheduler;
  // Shared, because the functions handed out by schedule() keep a copy and may be called after
  // this struct is gone.
  std::shared_ptr<int> cancels = std::make_shared<int>(0);

  // The cancel function it returns merely counts, so a posted action runs at its time whatever the
  // lifecycle asks for.
  DisplayLifecycle::Schedule schedule() const {
    return
        [scheduler = scheduler, cancels = cancels](double delay, DisplayLifecycle::Action action) {
          scheduler->postAfter(delay, std::move(action));
          return DisplayLifecycle::Action([cancels] { ++*cancels; });
        };
  }
};

TEST_F(DisplayLifecycleTest, ASupersededActionThatWasNotCancelledDoesNothing) {
  const StubbornScheduler stubborn{scheduler};
  // Replaces the lifecycle from SetUp, so reconcile has to be set again. The time function reads
  // the scheduler's own clock to keep waits and recorded times in step.
  lifecycle = DisplayLifecycle::make([this] { return clock->now(); }, stubborn.schedule());
  lifecycle->reconcile = [this] { reconciled.push_back(clock->now()); };
  at(0, Event::screensChanged);
  at(1, Event::screensChanged);
  runUntil(2.5);  // the first action ran at 2
  // The second event asked to cancel the first action, which ran at 2 regardless. It has to notice
  // that it was superseded; the action due at 1 + 2 = 3 is the one that reconciles.
  EXPECT_EQ(*stubborn.cancels, 1);
  EXPECT_TRUE(reconciled.empty());
  EXPECT_FALSE(lifecycle->isReady());
  runUntil(10);
  EXPECT_EQ(reconciled, std::vector<double>{3.0});
}

TEST_F(DisplayLifecycleTest, ReleasingCancelsOnceAndTheActionHoldsItWeakly) {
  const StubbornScheduler stubborn{scheduler};
  lifecycle = DisplayLifecycle::make([this] { return clock->now(); }, stubborn.schedule());
  int calls = 0;
  lifecycle->reconcile = [&calls] { ++calls; };
  lifecycle->receive(Event::screensChanged);
  const std::weak_ptr<DisplayLifecycle> weak = lifecycle;
  // Drops the one strong reference the test holds, so the weak pointer expires unless the posted
  // action keeps another.
  lifecycle.reset();
  EXPECT_TRUE(weak.expired()) << "the pending action keeps no strong reference";
  EXPECT_EQ(*stubborn.cancels, 1);
  EXPECT_EQ(scheduler->advance(10), 1u);  // the action still ran, and found nothing
  EXPECT_EQ(calls, 0);
}

TEST_F(DisplayLifecycleTest, ReleasingWhenReadyCancelsNothing) {
  const StubbornScheduler stubborn{scheduler};
  lifecycle = DisplayLifecycle::make([this] { return clock->now(); }, stubborn.schedule());
  lifecycle->receive(Event::screensChanged);
  runUntil(5);
  EXPECT_TRUE(lifecycle->isReady());
  // The action ran at 2 and nothing is pending any more, so releasing has no cancel to ask for.
  lifecycle.reset();
  EXPECT_EQ(*stubborn.cancels, 0);
}

TEST(DisplayLifecycleOnAQueue, OneReconcileOnTheQueueAfterAQuietPeriod) {
  const auto queue = dispatch::SerialQueue::make("display-lifecycle-test");
  std::shared_ptr<DisplayLifecycle> lifecycle;
  // Atomic, because reconcile writes on the queue while the test's thread reads.
  std::atomic<int> calls{0};
  std::atomic<bool> onQueue{true};
  // Handing over all three events in one block keeps an action from running between them, however
  // slow the machine is.
  queue->sync([&] {
    lifecycle = DisplayLifecycle::make(queue);
    lifecycle->quietPeriod = 0.05;
    lifecycle->reconcile = [&] {
      if (!queue->isCurrent()) onQueue = false;
      ++calls;
    };
    lifecycle->receive(Event::screensChanged);
    lifecycle->receive(Event::screensChanged);
    lifecycle->receive(Event::screensChanged);
  });
  // The limit of ten seconds ends the loop if reconcile does not come, so a failure shows up as a
  // wrong count and not as a hang.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (calls.load() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(calls.load(), 1);
  // One reconcile for the whole burst, however long one waits.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(calls.load(), 1);
  EXPECT_TRUE(onQueue.load());
  bool ready = false;
  // Reads and releases the lifecycle on the queue it runs on, so neither can overlap with an
  // action.
  queue->sync([&] {
    ready = lifecycle->isReady();
    lifecycle.reset();
  });
  EXPECT_TRUE(ready);
}

}  // namespace
}  // namespace vidoduro
