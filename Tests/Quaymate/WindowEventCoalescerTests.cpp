/*
 * Exercises HelperWindowEvents, which gathers window notifications per process and hands them on
 * as sorted lists of process ids. A watch starts an observation, the action given to that
 * observation leaves a note, the first note plans a flush, and the flush calls the deliver
 * callback. Most tests drive this by hand on a manual scheduler and check delays, spacing, limits
 * and what happens on unwatch, end or destruction. The last two use the real main run loop and
 * several threads.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Quaymate/FakeHelperSystem.hpp"
#include "Quaymate/WindowEventCoalescer.hpp"
#include "TestSupport/Eventually.hpp"
#include "VidoDuro/Support/Dispatch/ManualScheduler.hpp"
#include "VidoDuro/Support/Dispatch/RunLoop.hpp"
#include "VidoDuro/Support/Dispatch/SerialQueue.hpp"

namespace quaymate {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using vidoduro::HelperFailure;
using vidoduro::dispatch::ManualScheduler;

// A coalescer on a manual scheduler, with every planned delay and every delivery recorded with
// the scheduler's time.
class WindowEventsTest : public ::testing::Test {
 protected:
  struct Delivery {
    double at;
    std::vector<std::int32_t> pids;
  };

  void SetUp() override {
    // The two callbacks are the coalescer's only source of delay and time here, so a test moves
    // time itself with advance. As every planned flush goes through the first one, delays.size()
    // counts the flushes planned so far.
    events = HelperWindowEvents::make(
        [this](double delay, HelperWindowEvents::Action action) {
          delays.push_back(delay);
          scheduler->postAfter(delay, std::move(action));
        },
        [this] { return scheduler->now(); });
    events->setDeliver([this](std::vector<std::int32_t> pids) {
      deliveries.push_back({scheduler->now(), pids});
    });
  }

  // Watches through the fake system's observation, as the executor does.
  std::optional<HelperFailure> watch(std::int32_t pid) {
    // The inner function starts the observation and returns its stop action, or nothing if it did
    // not start. A result of nullopt from watch means there was no failure.
    return events->watch(pid, [this, pid](HelperWindowEvents::Action fired) {
      return system.observeWindows(pid, std::move(fired));
    });
  }

  double start() const { return scheduler->now(); }

  std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
  testing::FakeHelperSystem system;  // outlives the coalescer, whose destruction runs its stops
  std::vector<double> delays;
  std::vector<Delivery> deliveries;
  // Declared last and so destroyed first, while the scheduler and the vectors that its callbacks
  // write to still exist.
  std::shared_ptr<HelperWindowEvents> events;
};

TEST_F(WindowEventsTest, NotesWithinOneWindowBecomeOneSortedDelivery) {
  ASSERT_EQ(watch(200), std::nullopt);
  ASSERT_EQ(watch(300), std::nullopt);
  const double t0 = start();
  system.fire(300);
  scheduler->advance(0.05);
  system.fire(200);
  scheduler->advance(0.05);
  system.fire(300);

  ASSERT_EQ(delays.size(), 1u);  // one flush planned for all three
  EXPECT_DOUBLE_EQ(delays[0], HelperWindowEvents::minimumDelay);
  // The first note came at 0 s and the clock stands at 0.10 s. This step reaches 0.14 s, just
  // short of the flush at 0.15 s, so later notes have not moved it; the next step passes it.
  scheduler->advance(0.04);
  EXPECT_THAT(deliveries, IsEmpty());
  scheduler->advance(0.1);
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_THAT(deliveries[0].pids, ElementsAre(200, 300));
  EXPECT_NEAR(deliveries[0].at, t0 + 0.15, 1e-9);
}

TEST_F(WindowEventsTest, FlushesThatDeliverAreHalfASecondApart) {
  ASSERT_EQ(watch(42), std::nullopt);
  system.fire(42);
  scheduler->advance(0.15);
  ASSERT_EQ(deliveries.size(), 1u);
  const double firstFlush = deliveries[0].at;

  // The flush ran at 0.15 s and this reaches 0.35 s. The next delivery may come at 0.65 s, hence a
  // delay of 0.3 s. The steps after that stop at 0.64 s and 0.66 s, on either side of it.
  scheduler->advance(0.2);
  system.fire(42);
  ASSERT_EQ(delays.size(), 2u);
  EXPECT_NEAR(delays[1], 0.3, 1e-9);  // 0.5 after the flush, not 0.15 after the note
  scheduler->advance(0.29);
  EXPECT_EQ(deliveries.size(), 1u);
  scheduler->advance(0.02);
  ASSERT_EQ(deliveries.size(), 2u);
  EXPECT_NEAR(deliveries[1].at, firstFlush + 0.5, 1e-9);

  // Long after the last flush, the short delay applies again.
  scheduler->advance(5);
  system.fire(42);
  EXPECT_DOUBLE_EQ(delays.back(), HelperWindowEvents::minimumDelay);
}

TEST_F(WindowEventsTest, SustainedNotesKeepOnePlannedFlushAndTheSpacing) {
  ASSERT_EQ(watch(1), std::nullopt);
  ASSERT_EQ(watch(2), std::nullopt);
  // 300 steps of 0.01 s make 3 s of notes. With flushes at about 0.15, 0.65, 1.15 s and so on, six
  // fit in, so asking for five leaves room. The two processes take turns, so even the short first
  // window holds a note of both.
  for (int step = 0; step < 300; ++step) {
    system.fire(step % 2 == 0 ? 1 : 2);
    EXPECT_LE(scheduler->pendingCount(), 1u);
    scheduler->advance(0.01);
  }
  ASSERT_GE(deliveries.size(), 5u);
  for (std::size_t i = 1; i < deliveries.size(); ++i) {
    EXPECT_GE(deliveries[i].at - deliveries[i - 1].at, 0.5 - 1e-9) << "delivery " << i;
  }
  for (const auto& delivery : deliveries) EXPECT_THAT(delivery.pids, ElementsAre(1, 2));
}

TEST_F(WindowEventsTest, UnwatchedProcessIsLeftOutOfThePlannedFlush) {
  ASSERT_EQ(watch(10), std::nullopt);
  ASSERT_EQ(watch(20), std::nullopt);
  system.fire(10);
  system.fire(20);
  // Unwatching runs the stop action at once and also drops the note already waiting, while the
  // flush planned for both processes stays.
  events->unwatch(20);
  EXPECT_EQ(system.stopsRun(), 1u);
  scheduler->advance(0.2);
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_THAT(deliveries[0].pids, ElementsAre(10));
}

TEST_F(WindowEventsTest, FlushThatFindsNothingLeavesTheLastFlushAlone) {
  ASSERT_EQ(watch(10), std::nullopt);
  system.fire(10);
  events->unwatch(10);
  scheduler->advance(0.2);
  EXPECT_THAT(deliveries, IsEmpty());

  // Had the empty flush counted, this note would wait out the half second.
  ASSERT_EQ(watch(10), std::nullopt);
  system.fire(10);
  // The second note comes at 0.2 s. A flush counted at 0.15 s would have pushed the next one to
  // 0.65 s, a delay of 0.45 s. That a second flush is planned at all shows that the empty one
  // cleared its plan.
  ASSERT_EQ(delays.size(), 2u);
  EXPECT_DOUBLE_EQ(delays[1], HelperWindowEvents::minimumDelay);
}

TEST_F(WindowEventsTest, NoteOfAnUnwatchedProcessIsIgnored) {
  // Called directly, as a late notification would arrive after its process was unwatched.
  events->note(99);
  EXPECT_THAT(delays, IsEmpty());
  scheduler->advance(1);
  EXPECT_THAT(deliveries, IsEmpty());
}

TEST_F(WindowEventsTest, LimitOfWatchedProcesses) {
  for (std::int32_t pid = 1; pid <= 128; ++pid) ASSERT_EQ(watch(pid), std::nullopt) << pid;
  const std::size_t observed = system.count("observeWindows");
  // Already watched comes before the limit.
  EXPECT_EQ(watch(5), std::nullopt);
  EXPECT_EQ(watch(129), HelperFailure::targetRefused);
  EXPECT_EQ(system.count("observeWindows"), observed);  // neither one started observing
  EXPECT_EQ(events->watched().size(), 128u);

  // Giving up one process frees a place, so the id refused before is now accepted.
  events->unwatch(1);
  EXPECT_EQ(watch(129), std::nullopt);
}

TEST_F(WindowEventsTest, ObservationThatDoesNotStartStoresNothing) {
  system.observeStarts = false;
  // A failed start has its own result, apart from targetRefused, which stands for a full list or
  // an ended coalescer.
  EXPECT_EQ(watch(5), HelperFailure::systemRefused);
  EXPECT_THAT(events->watched(), IsEmpty());
}

TEST_F(WindowEventsTest, EndStopsEverythingAndRefusesLaterWatches) {
  ASSERT_EQ(watch(1), std::nullopt);
  ASSERT_EQ(watch(2), std::nullopt);
  system.fire(1);  // a flush is now planned
  events->end();
  EXPECT_EQ(system.stopsRun(), 2u);
  EXPECT_EQ(system.liveObservations(), 0u);
  scheduler->advance(1);
  EXPECT_THAT(deliveries, IsEmpty());

  EXPECT_EQ(watch(3), HelperFailure::targetRefused);
  // Still the two from the start: a watch after end is refused before any observation begins.
  EXPECT_EQ(system.count("observeWindows"), 2u);
  events->note(1);
  // The one delay is that of the flush planned before end; the late note adds none.
  EXPECT_EQ(delays.size(), 1u);
}

TEST_F(WindowEventsTest, DestroyingTheCoalescerStopsEachObservation) {
  ASSERT_EQ(watch(1), std::nullopt);
  ASSERT_EQ(watch(2), std::nullopt);
  system.fire(1);
  // This is the last strong reference, so the destructor runs here and must run both stop actions.
  events.reset();
  EXPECT_EQ(system.stopsRun(), 2u);
  // The planned flush and late notifications find no coalescer.
  system.fire(1);
  scheduler->advance(1);
  EXPECT_THAT(deliveries, IsEmpty());
}

TEST_F(WindowEventsTest, ActionsHoldTheCoalescerWeakly) {
  HelperWindowEvents::Action kept;
  ASSERT_EQ(events->watch(1,
                          [&](HelperWindowEvents::Action fired) {
                            kept = fired;
                            return std::optional<HelperStopAction>([] {});
                          }),
            std::nullopt);
  std::weak_ptr<HelperWindowEvents> weak = events;
  kept();  // plans a flush, whose action the scheduler now holds
  events.reset();
  // Neither the kept action nor the planned flush may own the coalescer, or an observation could
  // keep it alive after its owner let go.
  EXPECT_TRUE(weak.expired());
  kept();
  scheduler->advance(1);
  EXPECT_THAT(deliveries, IsEmpty());
}

TEST_F(WindowEventsTest, WatchThatRacesWithEndStopsItsOwnObservation) {
  bool stopped = false;
  auto failure = events->watch(4, [&](HelperWindowEvents::Action fired) {
    fired();        // a notification while observing starts: the lock is not held, so no deadlock
    events->end();  // the connection closes meanwhile
    return std::optional<HelperStopAction>([&] { stopped = true; });
  });
  // The coalescer ended while the observation was starting, so watch finds that out afterwards,
  // stores nothing and runs the stop action it was just given. Otherwise the observation would go
  // on with nobody left to stop it. The caller sees no failure.
  EXPECT_EQ(failure, std::nullopt);
  EXPECT_TRUE(stopped);
  EXPECT_THAT(events->watched(), IsEmpty());
}

TEST_F(WindowEventsTest, WatchThatRacesWithAnotherWatchOfTheSameProcessGivesWay) {
  int outerStops = 0;
  auto failure = events->watch(4, [&](HelperWindowEvents::Action) {
    EXPECT_EQ(watch(4), std::nullopt);  // the other watch wins
    return std::optional<HelperStopAction>([&] { ++outerStops; });
  });
  EXPECT_EQ(failure, std::nullopt);
  // The inner watch has stored its observation by the time the outer one returns, so the outer one
  // must be stopped. Keeping both would notify twice, and replacing the stored one would lose its
  // stop action.
  EXPECT_EQ(outerStops, 1);
  EXPECT_THAT(events->watched(), ElementsAre(4));
  EXPECT_EQ(system.liveObservations(), 1u);
}

TEST_F(WindowEventsTest, DeliverMayCallBackIntoTheCoalescer) {
  ASSERT_EQ(watch(8), std::nullopt);
  int delivered = 0;
  events->setDeliver([&](std::vector<std::int32_t> pids) {
    ++delivered;
    events->note(pids.front());  // would deadlock if deliver ran under the lock
    events->unwatch(8);
  });
  system.fire(8);
  scheduler->advance(1);
  // One second also covers a flush planned by the note inside the callback, due at about 0.65 s.
  // Unwatching dropped that process, so the flush has nothing to deliver.
  EXPECT_EQ(delivered, 1);
}

TEST(WindowEventsDefaults, FlushRunsOnTheMainQueue) {
  const auto& main = vidoduro::dispatch::RunLoop::main();
  auto events = HelperWindowEvents::make();
  std::vector<std::int32_t> delivered;
  bool onMain = false;
  events->setDeliver([&](std::vector<std::int32_t> pids) {
    delivered = std::move(pids);
    onMain = main->isCurrent();
    // Ends runFor as soon as the delivery is in; its 5 s are just the upper limit.
    main->stop();
  });
  HelperWindowEvents::Action fired;
  ASSERT_EQ(events->watch(3,
                          [&](HelperWindowEvents::Action action) {
                            fired = action;
                            return std::optional<HelperStopAction>([] {});
                          }),
            std::nullopt);
  fired();
  // A loop stopped earlier would return from runFor at once without running the flush.
  if (main->isStopped()) main->restart();
  main->runFor(5);
  main->restart();  // leave the shared loop usable for other tests
  EXPECT_THAT(delivered, ElementsAre(3));
  EXPECT_TRUE(onMain);
}

// Notes from several threads, watches and unwatches from a connection queue and flushes on a
// serial queue at once: every delivery is sorted, holds only watched processes and stays within
// the limit. Run under ThreadSanitizer too.
TEST(WindowEventsConcurrency, NotesWatchesAndFlushesFromManyThreads) {
  auto flushQueue = vidoduro::dispatch::SerialQueue::make("coalescer.flush");
  auto events = HelperWindowEvents::make(flushQueue);
  std::mutex mutex;
  std::vector<std::vector<std::int32_t>> deliveries;
  events->setDeliver([&](std::vector<std::int32_t> pids) {
    std::lock_guard lock(mutex);
    deliveries.push_back(std::move(pids));
  });
  testing::FakeHelperSystem system;
  auto observe = [&](std::int32_t pid) {
    return [&system, pid](HelperWindowEvents::Action fired) {
      return system.observeWindows(pid, std::move(fired));
    };
  };
  // 150 processes compete for 128 places, so the last 22 are refused at first and get in later
  // only when an unwatch has made room. The results are ignored on purpose.
  for (std::int32_t pid = 1; pid <= 150; ++pid) events->watch(pid, observe(pid));

  std::atomic<bool> stop{false};
  std::vector<std::thread> noters;
  for (int t = 0; t < 4; ++t) {
    noters.emplace_back([&, t] {
      std::int32_t pid = 1 + t;
      while (!stop.load()) {
        system.fire(pid);
        // These ids run from 201 to 350, so the final check against 150 would catch one that
        // slipped into a delivery.
        events->note(pid + 200);  // never watched
        pid = pid % 150 + 1;
      }
    });
  }
  std::thread connection([&] {
    for (int round = 0; round < 200; ++round) {
      events->unwatch(1 + round % 150);
      // 7 and 150 have no common factor, so the watches visit all 150 ids in a different order
      // from the unwatches, which go up by one.
      events->watch(1 + (round * 7) % 150, observe(1 + (round * 7) % 150));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  connection.join();
  // The noters keep going until something was delivered, however slow the machine.
  EXPECT_TRUE(testsupport::eventually([&] {
    std::lock_guard lock(mutex);
    return !deliveries.empty();
  }));
  stop = true;
  for (auto& noter : noters) noter.join();
  events->end();
  // Waits for a flush already on the serial queue, so that no callback is still using the local
  // variables when the test returns. The noters are joined and the coalescer ended before this, so
  // nothing new is planned.
  flushQueue->sync([] {});

  std::lock_guard lock(mutex);
  ASSERT_FALSE(deliveries.empty());
  for (const auto& pids : deliveries) {
    EXPECT_TRUE(std::is_sorted(pids.begin(), pids.end()));
    EXPECT_LE(pids.size(), HelperWindowEvents::maxWatched);
    for (auto pid : pids) EXPECT_LE(pid, 150);
  }
  EXPECT_EQ(system.liveObservations(), 0u);
}

}  // namespace
}  // namespace quaymate
