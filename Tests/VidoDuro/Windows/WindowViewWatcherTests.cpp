/*
 * Tests the watcher that decides when the window model refreshes, and the layout rules for window
 * entries. The watcher is given a set of app pids, attaches an observer to each, and turns their
 * change reports into debounced refreshes; a periodic tick covers what observers miss. Most tests
 * run on a manual clock with attaches that finish on demand, so timing and arrival order are
 * exact. One test uses the real attach queue and the main run loop instead. The layout tests at
 * the end are plain tables.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "VidoDuro/Support/Dispatch/ManualScheduler.hpp"
#include "VidoDuro/Support/Dispatch/RunLoop.hpp"
#include "VidoDuro/Windows/WindowViewLayout.hpp"
#include "VidoDuro/Windows/WindowViewWatcher.hpp"

namespace vidoduro {
namespace {

using Pid = WindowViewWatcher::Pid;
using StopCallback = WindowViewWatcher::StopCallback;
using Callback = WindowViewWatcher::Callback;

// A desktop of apps under a manual clock. Attaches wait until the test finishes them, so their
// order and timing are the test's; refreshes of the model are counted with their times.
struct FakeDesktop {
  // The lambdas made below capture `this`, so the desktop must not be copied or moved, and it has
  // to outlive each watcher built on it. The tests therefore declare it before the watcher.
  std::shared_ptr<dispatch::ManualScheduler> scheduler =
      std::make_shared<dispatch::ManualScheduler>();
  std::set<Pid> refusing;            // apps that refuse an observer
  std::vector<Pid> observeCalls;     // every observe, in order
  std::map<Pid, Callback> onChange;  // the latest change callback handed to each app
  std::map<Pid, int> stopCalls;      // stop callbacks called, per app
  // `work` runs the observe call and yields a stop callback; `completion` hands that to the
  // watcher. Keeping them apart lets a test change the watcher between start and arrival.
  struct PendingAttach {
    std::function<StopCallback()> work;
    std::function<void(StopCallback)> completion;
  };
  std::vector<PendingAttach> attaches;  // started and not finished, in order
  std::vector<double> refreshTimes;     // the clock at each fetch of the model

  std::shared_ptr<WindowViewModel> model =
      WindowViewModel::make({[this](std::function<void(WindowViewModel::Records)> done) {
                               // The fetch completes at once with an empty list, so no refresh is
                               // ever merged into one under way and each leaves its own time.
                               refreshTimes.push_back(scheduler->now());
                               done({});
                             },
                             nullptr});

  WindowViewWatcher::Source source() {
    return WindowViewWatcher::Source::on(
        scheduler,
        [this](Pid pid, Callback changed) -> StopCallback {
          observeCalls.push_back(pid);
          // Stored even for an app that refuses, and replaced on each new observe.
          onChange[pid] = std::move(changed);
          // An empty stop callback is how an observer reports refusal.
          if (refusing.count(pid)) return {};
          return [this, pid] { ++stopCalls[pid]; };
        },
        [this](std::function<StopCallback()> work, std::function<void(StopCallback)> completion) {
          attaches.push_back({std::move(work), std::move(completion)});
        });
  }

  // Finishes the oldest attach under way (or the one at `index`).
  void finishAttach(std::size_t index = 0) {
    ASSERT_LT(index, attaches.size());
    // Taken out of the list before it runs, so that an attach started from the completion can be
    // appended without disturbing this one.
    PendingAttach a = std::move(attaches[index]);
    attaches.erase(attaches.begin() + static_cast<std::ptrdiff_t>(index));
    // The observe call happens here, not in sync, so observeCalls records the order of finishing.
    a.completion(a.work());
  }
  void finishAll() {
    while (!attaches.empty()) finishAttach();
  }
  double now() const { return scheduler->now(); }
};

// `desk` stands first because the watcher's initialiser uses it, and because it is then destroyed
// last, after the watcher has called its stop callbacks.
struct WindowViewWatcherTest : ::testing::Test {
  FakeDesktop desk;
  std::shared_ptr<WindowViewWatcher> watcher = WindowViewWatcher::make(desk.model, desk.source());
};

TEST_F(WindowViewWatcherTest, AttachesAndDetaches) {
  watcher->sync({11, 10});
  EXPECT_EQ(desk.attaches.size(), 2u);
  watcher->sync({10, 11});  // both under way: nothing more starts
  ASSERT_EQ(desk.attaches.size(), 2u);
  desk.finishAll();
  EXPECT_EQ(desk.observeCalls, (std::vector<Pid>{10, 11}));  // ascending
  EXPECT_EQ(watcher->observed(), (std::set<Pid>{10, 11}));
  watcher->sync({10, 11});  // both observed: nothing more starts
  EXPECT_TRUE(desk.attaches.empty());

  // An app that leaves the set is stopped within the sync itself; 11 stays attached and is not
  // observed again.
  watcher->sync({11});
  EXPECT_EQ(desk.stopCalls, (std::map<Pid, int>{{10, 1}}));
  EXPECT_EQ(watcher->observed(), (std::set<Pid>{11}));
  watcher->sync({11, 12});
  desk.finishAll();
  EXPECT_EQ(watcher->observed(), (std::set<Pid>{11, 12}));
  watcher->sync({});
  EXPECT_EQ(desk.stopCalls, (std::map<Pid, int>{{10, 1}, {11, 1}, {12, 1}}));
  EXPECT_TRUE(watcher->observed().empty());
}

TEST(WindowViewWatcherLateAttach, StoppedOnArrivalExactlyOnce) {
  struct Case {
    const char* name;
    // Takes the shared pointer by reference so that a row can release the watcher altogether.
    std::function<void(std::shared_ptr<WindowViewWatcher>&)> beforeArrival;
    bool kept;  // the arriving observer is still wanted
  };
  const Case cases[] = {
      {"the app left the set", [](auto& w) { w->sync({11}); }, false},
      {"the watcher stopped", [](auto& w) { w->stop(); }, false},
      {"the watcher was released", [](auto& w) { w.reset(); }, false},
      {"the app left and came back while its attach was under way",
       [](auto& w) {
         // Leaving does not cancel the attach under way, and coming back adopts it. What counts is
         // whether the pid is wanted at the moment of arrival.
         w->sync({11});
         w->sync({10, 11});
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDesktop desk;
    auto watcher = WindowViewWatcher::make(desk.model, desk.source());
    watcher->sync({10, 11});
    desk.finishAttach(1);  // 11 arrives
    c.beforeArrival(watcher);
    EXPECT_EQ(desk.attaches.size(), 1u);  // no second attach of 10 beside the one under way
    desk.finishAttach(0);                 // 10 arrives late
    // An observer that nobody wants any more is stopped as it arrives; a wanted one is kept
    // without a stop.
    EXPECT_EQ(desk.stopCalls[10], c.kept ? 0 : 1);
    if (watcher) {
      EXPECT_EQ(watcher->observed().count(10), c.kept ? 1u : 0u);
    }
    watcher.reset();
    // Whatever the path, each granted observer ends up stopped exactly once: the kept one by this
    // release, the others earlier and not again now.
    EXPECT_EQ(desk.stopCalls[10], 1);
    EXPECT_EQ(desk.stopCalls[11], 1);
  }
}

TEST_F(WindowViewWatcherTest, RefusedAppsAreRetriedAfterGrowingPauses) {
  desk.refusing = {7};
  const double start = desk.now();
  // The pause doubles from 5 seconds and is capped at 60.
  const double pauses[] = {5, 10, 20, 40, 60, 60, 60};
  // 1/128 second is exact in binary, so `pauses[i] - justBefore` plus `justBefore` gives back the
  // pause without rounding.
  constexpr double justBefore = 0.0078125;
  watcher->sync({7});
  for (std::size_t i = 0; i < std::size(pauses); ++i) {
    SCOPED_TRACE("refusal " + std::to_string(i + 1));
    // The pause counts from the refusal's arrival, not from the sync that started the attach.
    desk.scheduler->advance(1);
    // This attach was started by the sync before the loop or by the one that ended the previous
    // round.
    ASSERT_EQ(desk.attaches.size(), 1u);
    desk.finishAttach();
    EXPECT_EQ(watcher->unobserved(), (std::set<Pid>{7}));
    const std::size_t tries = desk.observeCalls.size();
    // For the first refusal this is 4.9921875 seconds after the arrival but 5.9921875 after the
    // sync. A pause counted from the sync would already be over, and the next sync would attach
    // too early.
    desk.scheduler->advance(pauses[i] - justBefore);
    watcher->sync({7});
    EXPECT_TRUE(desk.attaches.empty());
    EXPECT_EQ(desk.observeCalls.size(), tries);
    desk.scheduler->advance(justBefore);
    // The full pause has now passed, and the limit itself is enough for a retry.
    watcher->sync({7});
    EXPECT_EQ(desk.attaches.size(), 1u);
  }
  // A success clears the refusal.
  desk.refusing.clear();
  // The attach left over from the last round now succeeds, as the app no longer refuses.
  desk.finishAttach();
  EXPECT_TRUE(watcher->unobserved().empty());
  EXPECT_EQ(watcher->observed(), (std::set<Pid>{7}));
  EXPECT_GT(desk.now(), start);
}

TEST_F(WindowViewWatcherTest, ARefusalIsForgottenWhenTheAppLeaves) {
  desk.refusing = {7};
  watcher->sync({7});
  desk.finishAttach();
  ASSERT_EQ(watcher->unobserved(), (std::set<Pid>{7}));
  // Leaving the set removes both the pause and the count of refusals behind it.
  watcher->sync({});
  EXPECT_TRUE(watcher->unobserved().empty());
  watcher->sync({7});  // no pause left to wait for
  EXPECT_EQ(desk.attaches.size(), 1u);
  desk.finishAttach();
  watcher->sync({7});  // refused once more: the first pause again, not the second
  // 5 seconds are enough only if this counts as a first refusal; as a second one it would need 10.
  desk.scheduler->advance(5);
  watcher->sync({7});
  EXPECT_EQ(desk.attaches.size(), 1u);
}

TEST_F(WindowViewWatcherTest, DebounceAndCooldown) {
  struct Case {
    const char* name;
    std::vector<double> signals;    // seconds after the start
    std::vector<double> refreshes;  // seconds after the start
  };
  // The times follow from a 0.1 second debounce after the first report and a 0.25 second cool-down
  // after each refresh. Reports at 0 and 0.2 give a refresh at 0.1 and a cool-down until 0.35; the
  // second report waits for its end and then for one more debounce, 0.35 + 0.1 = 0.45. A report at
  // 0.4 falls after the cool-down, so it simply refreshes at 0.5.
  const Case cases[] = {
      {"one report", {0}, {0.1}},
      {"reports during the debounce are absorbed", {0, 0.05, 0.09}, {0.1}},
      {"a report in the cool-down earns one more after it", {0, 0.05, 0.2}, {0.1, 0.45}},
      {"several reports in the cool-down earn exactly one more", {0, 0.15, 0.2, 0.3}, {0.1, 0.45}},
      {"a report after the cool-down starts afresh", {0, 0.4}, {0.1, 0.5}},
      {"a report in the second cool-down", {0, 0.2, 0.5}, {0.1, 0.45, 0.8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDesktop desk;
    auto watcher = WindowViewWatcher::make(desk.model, desk.source());
    const double start = desk.now();
    for (const double at : c.signals) {
      // Advances by the distance to the next report, since the times in the table count from the
      // start.
      desk.scheduler->advance(start + at - desk.now());
      watcher->signal();
    }
    // Long enough for any refresh still due, so a surplus one would be counted.
    desk.scheduler->advance(5);
    ASSERT_EQ(desk.refreshTimes.size(), c.refreshes.size());
    for (std::size_t i = 0; i < c.refreshes.size(); ++i) {
      // Sums such as 0.1 + 0.25 + 0.1 are not exact in binary, hence the small tolerance.
      EXPECT_NEAR(desk.refreshTimes[i] - start, c.refreshes[i], 1e-9) << "refresh " << i;
    }
  }
}

TEST_F(WindowViewWatcherTest, AnObserversReportRefreshes) {
  watcher->sync({3});
  desk.finishAll();
  // Two reports at the same instant fall into one debounce and give one refresh.
  desk.onChange.at(3)();
  desk.onChange.at(3)();
  desk.scheduler->advance(1);
  EXPECT_EQ(desk.refreshTimes.size(), 1u);
}

TEST_F(WindowViewWatcherTest, TicksPollWhileAnAppRefusesAndFallBackEveryMinute) {
  struct Tick {
    double at;  // seconds after the start
    bool refreshes;
  };
  struct Case {
    const char* name;
    bool refusing;
    std::vector<Tick> ticks;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The first tick only sets the reference time. After that a refresh is due once 60 seconds have
  // passed since the reference, which then moves along: after the refresh at 60, ticks at 61 and
  // 119.9921875 are too early and 120 is due. While an app refuses, every tick after the first
  // refreshes. A NaN tick leaves the reference alone, so 60 is still due.
  const Case cases[] = {
      {"fallback at most once a minute",
       false,
       {{0, false},
        {30, false},
        {59.9921875, false},
        {60, true},
        {61, false},
        {119.9921875, false},
        {120, true}}},
      {"the first tick only records", false, {{100, false}, {160, true}}},
      {"a refusing app is polled on every tick",
       true,
       {{0, false}, {1, true}, {1.5, true}, {2, true}, {70, true}}},
      {"non-finite ticks do nothing", false, {{0, false}, {nan, false}, {60, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDesktop desk;
    auto watcher = WindowViewWatcher::make(desk.model, desk.source());
    if (c.refusing) {
      desk.refusing = {9};
      watcher->sync({9});
      desk.finishAll();
      ASSERT_EQ(watcher->unobserved(), (std::set<Pid>{9}));
    }
    for (const Tick& t : c.ticks) {
      SCOPED_TRACE(t.at);
      const std::size_t before = desk.refreshTimes.size();
      watcher->tick(1000 + t.at);
      // The clock is not advanced between tick and check, so a tick has to refresh at once,
      // without the debounce that reports go through.
      EXPECT_EQ(desk.refreshTimes.size(), before + (t.refreshes ? 1 : 0));
    }
  }
  // A non-finite first tick does not start the count either.
  watcher->tick(std::numeric_limits<double>::infinity());
  watcher->tick(1000);
  watcher->tick(1030);
  watcher->tick(1060);
  EXPECT_EQ(desk.refreshTimes.size(), 1u);
}

TEST_F(WindowViewWatcherTest, StopVoidsEverything) {
  desk.refusing = {2};
  watcher->sync({1, 2});
  desk.finishAll();
  ASSERT_EQ(watcher->observed(), (std::set<Pid>{1}));
  ASSERT_EQ(watcher->unobserved(), (std::set<Pid>{2}));
  // A copy, so that the report can still be made after the watcher has dropped its observer.
  const Callback oldReport = desk.onChange.at(1);
  // 2 is still in its pause after the refusal, so only 3 starts an attach.
  watcher->sync({1, 2, 3});  // 3's attach under way
  watcher->signal();         // a refresh scheduled
  watcher->tick(1000);
  watcher->stop();

  // Only 1 had a stop callback to call: 2 was refused and 3 has not arrived yet.
  EXPECT_EQ(desk.stopCalls, (std::map<Pid, int>{{1, 1}}));
  EXPECT_TRUE(watcher->observed().empty());
  EXPECT_TRUE(watcher->unobserved().empty());
  desk.finishAll();  // 3 arrives after the stop
  EXPECT_EQ(desk.stopCalls, (std::map<Pid, int>{{1, 1}, {3, 1}}));
  oldReport();  // an old observer's report
  // Longer than debounce and cool-down together, so neither the refresh scheduled before the stop
  // nor the old report can still be waiting.
  desk.scheduler->advance(5);
  EXPECT_TRUE(desk.refreshTimes.empty());
  EXPECT_TRUE(watcher->observed().empty());
  // The refusal of 2 must be forgotten too; with an app still refusing, a tick after the first
  // would poll.
  watcher->tick(1001);  // the count starts over
  EXPECT_TRUE(desk.refreshTimes.empty());

  // The watcher works again after a stop.
  watcher->signal();
  desk.scheduler->advance(1);
  EXPECT_EQ(desk.refreshTimes.size(), 1u);
  // The earlier observation of 1 is forgotten, so it is attached anew.
  watcher->sync({1});
  EXPECT_EQ(desk.attaches.size(), 1u);
}

TEST(WindowViewWatcherLifetime, ReleasingStopsObserversAndVoidsCallbacks) {
  FakeDesktop desk;
  auto watcher = WindowViewWatcher::make(desk.model, desk.source());
  watcher->sync({4, 5});
  desk.finishAll();
  watcher->signal();
  // Observers are stopped by the release itself; no call to stop is needed before it.
  watcher.reset();
  EXPECT_EQ(desk.stopCalls, (std::map<Pid, int>{{4, 1}, {5, 1}}));
  // The report reaches no watcher, though the model is still alive in `desk` and would record a
  // refresh.
  desk.onChange.at(4)();
  desk.scheduler->advance(5);
  EXPECT_TRUE(desk.refreshTimes.empty());
}

// A missing model is rejected when the watcher is made, not at its first refresh.
TEST(WindowViewWatcherLifetime, NeedsAModel) {
  FakeDesktop desk;
  EXPECT_THROW(WindowViewWatcher::make(nullptr, desk.source()), std::invalid_argument);
}

// Through the process's attach queue: attaches run one at a time, in the order started, on one
// thread other than the main thread, and their completions come back on the main run loop.
TEST(WindowViewWatcherOffMain, AttachesRunSeriallyOffMainAndCompleteOnMain) {
  const auto& main = dispatch::RunLoop::main();
  const std::thread::id mainThread = std::this_thread::get_id();
  std::mutex mutex;
  std::vector<Pid> worked;
  std::set<std::thread::id> workThreads;
  std::atomic<int> inside{0};
  std::atomic<int> mostInside{0};
  std::atomic<int> stops{0};
  std::size_t completions = 0;  // touched on the main thread only
  bool completionsOnMain = true;

  auto observe = [&](Pid pid, Callback) -> StopCallback {
    // Counts the observe calls running at the same moment. The loop raises mostInside to that
    // number; a failed exchange reloads `seen`, and the loop ends when another thread has stored a
    // higher value.
    const int now = ++inside;
    int seen = mostInside.load();
    while (now > seen && !mostInside.compare_exchange_weak(seen, now)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // widens any overlap
    {
      std::lock_guard lock(mutex);
      worked.push_back(pid);
      workThreads.insert(std::this_thread::get_id());
    }
    --inside;
    // Odd pids refuse and even ones are granted, so one sync exercises both outcomes.
    if (pid % 2) return {};
    return [&stops] { ++stops; };
  };
  const WindowViewWatcher::Attach offMain = WindowViewWatcher::Source::attachOffMain();
  // Wraps the real attach function to note the thread of each completion, then passes the observer
  // on so that the watcher works as usual.
  auto attach = [&](std::function<StopCallback()> work,
                    std::function<void(StopCallback)> completion) {
    offMain(std::move(work), [&, completion = std::move(completion)](StopCallback stop) {
      completionsOnMain =
          completionsOnMain && std::this_thread::get_id() == mainThread && main->isCurrent();
      ++completions;
      completion(std::move(stop));
    });
  };
  auto scheduler = std::make_shared<dispatch::ManualScheduler>();
  auto model = WindowViewModel::make({[](auto done) { done({}); }, nullptr});
  auto watcher =
      WindowViewWatcher::make(model, WindowViewWatcher::Source::on(scheduler, observe, attach));

  // Written out of order on purpose of the check below: the set sorts them, and attaches start in
  // ascending order.
  const std::set<Pid> pids{6, 1, 5, 2, 4, 3, 8, 7};
  watcher->sync(pids);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Completions arrive only while the main run loop is pumped, so the test does this itself until
  // each app is either observed or refused. The deadline turns a lost completion into a failure
  // instead of a hang.
  while (watcher->observed().size() + watcher->unobserved().size() < pids.size() &&
         std::chrono::steady_clock::now() < deadline) {
    main->runPending();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(watcher->observed(), (std::set<Pid>{2, 4, 6, 8}));
  EXPECT_EQ(watcher->unobserved(), (std::set<Pid>{1, 3, 5, 7}));
  {
    std::lock_guard lock(mutex);
    // Since the first sync started the attaches in ascending order, this sequence shows that the
    // queue keeps the order of starting.
    EXPECT_EQ(worked, (std::vector<Pid>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(workThreads.size(), 1u);
    EXPECT_FALSE(workThreads.count(mainThread));
  }
  EXPECT_EQ(completions, pids.size());
  // At most one observe call ran at any time, despite the sleep inside each of them.
  EXPECT_EQ(mostInside.load(), 1);
  EXPECT_TRUE(completionsOnMain);

  // A second watcher uses the same queue thread.
  auto second =
      WindowViewWatcher::make(model, WindowViewWatcher::Source::on(scheduler, observe, attach));
  second->sync({20});
  while (second->observed().empty() && std::chrono::steady_clock::now() < deadline) {
    main->runPending();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(second->observed(), (std::set<Pid>{20}));
  {
    std::lock_guard lock(mutex);
    // The set still holds a single thread after pid 20 was added, so no new thread was made for
    // the second watcher.
    EXPECT_EQ(workThreads.size(), 1u);
  }
  second.reset();
  watcher.reset();
  // Four even pids from the first watcher and pid 20 from the second: 4 + 1 = 5. Refused apps have
  // nothing to stop.
  EXPECT_EQ(stops.load(), 5);
}

// ---- entry layout

TEST(WindowViewLayout, EntryLengthFactor) {
  // 64-point icons: padding 10, spacing 8 (0.125 x 64).
  const DockMetrics metrics(64, 4, 0.125, 0.2, 1, std::nullopt, false);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::int64_t count;
    double iconSize;
    double available;
    double factor;
  };
  // The factor is the length left after padding and gaps, divided by count times icon size, and
  // held between 2 and 4. For three entries in 500: 500 - 20 - 16 = 464, over 3 x 64 = 192, gives
  // about 2.42. For one entry in 275: 255 / 64 = 3.984375. Ten entries in 500 would give 408 /
  // 640, so the lower bound applies. A count or icon size of zero or less gives 4, while NaN gives
  // 2.
  const Case cases[] = {
      {"no entries", 0, 64, 100, 4},
      {"a negative count", -3, 64, 100, 4},
      {"no icon size", 3, 0, 1000, 4},
      {"a negative icon size", 3, -64, 1000, 4},
      {"one entry at exactly 4", 1, 64, 276, 4},
      {"one entry just under 4", 1, 64, 275, 3.984375},
      {"one entry at exactly 2", 1, 64, 148, 2},
      {"three entries between", 3, 64, 500, 464.0 / 192.0},
      {"entries that do not fit even at 2", 10, 64, 500, 2},
      {"more room than needed", 2, 64, 10000, 4},
      {"a non-number length", 3, 64, nan, 2},
      {"an infinite length", 3, 64, inf, 4},
      {"a non-number icon size", 3, nan, 500, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(
        WindowViewLayout::entryLengthFactor(c.count, metrics.withIconSize(c.iconSize), c.available),
        c.factor);
  }
}

TEST(WindowViewLayout, WideEntriesOnlyOnOneRowAlongBottomOrTop) {
  struct Case {
    DockEdge edge;
    std::int64_t rows;
    bool wide;
  };
  // Zero rows count as one row. On the left and right edges entries are never wide, whatever the
  // number of rows.
  const Case cases[] = {
      {DockEdge::bottom, 1, true},  {DockEdge::top, 1, true},   {DockEdge::bottom, 0, true},
      {DockEdge::bottom, 2, false}, {DockEdge::top, 4, false},  {DockEdge::left, 1, false},
      {DockEdge::right, 1, false},  {DockEdge::left, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(caseName(c.edge)) + " " + std::to_string(c.rows));
    EXPECT_EQ(WindowViewLayout::usesWideEntries(c.edge, c.rows), c.wide);
  }
}

}  // namespace
}  // namespace vidoduro
