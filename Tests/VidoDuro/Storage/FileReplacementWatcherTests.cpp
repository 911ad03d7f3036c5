/*
 * Drives FileReplacementWatcher against a scripted event source and a clock moved by hand, so that
 * reopening, retry delays and cancelling can be checked without real files or real waiting. A test
 * marks paths present, starts a watcher and emits events, which are merely posted; running or
 * advancing the scheduler then delivers them. What the watcher did is read back from the events it
 * reported, the paths on which an open was tried and the count of live watches. The last test uses
 * a real serial queue instead, to call the watcher from two threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "VidoDuro/Storage/FileReplacementWatcher.hpp"
#include "VidoDuro/Storage/FileURL.hpp"
#include "VidoDuro/Support/Dispatch/ManualScheduler.hpp"
#include "VidoDuro/Support/Dispatch/SerialQueue.hpp"

namespace vidoduro {
namespace {

using Event = FileReplacementWatcher::Event;

// A file system the test describes: a path can be watched while it is marked present, and the test
// emits events at the watches open on a path. Like the kernel, it posts an event only to a watch
// that is not cancelled at the time, but delivers what it posted even if the watch is cancelled
// before the event runs, so the watcher's own guard against stale events is what is tested.
class FakeEventSource final : public FileEventSource {
 public:
  // Shared by the source's list, the Watch handle and each posted closure, so a delivery can still
  // run the handler after the Watch is destroyed. The flag is atomic because cancel sets it
  // without taking the source's mutex.
  struct State {
    std::string path;
    std::shared_ptr<dispatch::Scheduler> scheduler;
    Handler handler;
    std::atomic<bool> cancelled{false};
  };
  class Watch final : public FileWatch {
   public:
    explicit Watch(std::shared_ptr<State> state) : state_(std::move(state)) {}
    // Dropping the handle cancels too, so liveWatches does not count a watch whose owner let it go
    // without calling cancel.
    ~Watch() override { cancel(); }
    void cancel() override { state_->cancelled = true; }

   private:
    std::shared_ptr<State> state_;
  };

  std::unique_ptr<FileWatch> watch(const std::string& path,
                                   std::shared_ptr<dispatch::Scheduler> deliverOn,
                                   Handler handler) override {
    std::lock_guard lock(mutex_);
    // Recorded before the presence check, so failed attempts show in opened() as well; the tests
    // measure the retry schedule by them.
    opened_.push_back(path);
    if (present_.count(path) == 0) {
      errno = ENOENT;
      return nullptr;
    }
    auto state = std::make_shared<State>();
    state->path = path;
    state->scheduler = std::move(deliverOn);
    state->handler = std::move(handler);
    // Entries are never removed, so a cancelled watch can still be found and compared with the one
    // that replaced it.
    states_.push_back(state);
    return std::make_unique<Watch>(state);
  }

  // Affects later opens only: watches already open on the path stay live and no event is posted,
  // so a test emits the removal itself.
  void setPresent(const std::string& path, bool present) {
    std::lock_guard lock(mutex_);
    if (present) {
      present_.insert(path);
    } else {
      present_.erase(path);
    }
  }
  // Posts `events` to every live watch on `path`; answers how many.
  int emit(const std::string& path, FileEvents events) {
    std::lock_guard lock(mutex_);
    int posted = 0;
    for (const auto& state : states_) {
      if (state->path != path || state->cancelled) continue;
      // Posted, not called directly: the handler may reopen through watch, which locks the same
      // non-recursive mutex that is held here.
      state->scheduler->post([state, events] { state->handler(events); });
      ++posted;
    }
    return posted;
  }
  // The newest watch opened on `path`, for posting to one watch only.
  std::shared_ptr<State> latest(const std::string& path) {
    std::lock_guard lock(mutex_);
    for (auto it = states_.rbegin(); it != states_.rend(); ++it) {
      if ((*it)->path == path) return *it;
    }
    return nullptr;
  }
  int liveWatches() {
    std::lock_guard lock(mutex_);
    int live = 0;
    for (const auto& state : states_) live += state->cancelled ? 0 : 1;
    return live;
  }
  // Every path an open was tried on, in order.
  std::vector<std::string> opened() {
    std::lock_guard lock(mutex_);
    return opened_;
  }

 private:
  std::mutex mutex_;
  std::set<std::string> present_;
  std::vector<std::shared_ptr<State>> states_;
  std::vector<std::string> opened_;
};

const std::string settingsPath = "/prefs/settings.json";

// The callbacks passed to the watcher capture the fixture and read path and onEvent when they run,
// so a test can change either after make. A scheduler or source replaced later serves only the
// watchers made after that.
struct WatcherFixture : ::testing::Test {
  std::shared_ptr<dispatch::ManualScheduler> scheduler =
      std::make_shared<dispatch::ManualScheduler>();
  std::shared_ptr<FakeEventSource> source = std::make_shared<FakeEventSource>();
  // Set to none, it makes the resolver give no URL, which is one of the two ways a start fails
  // here.
  std::optional<std::string> path = settingsPath;
  std::vector<Event> events;
  // Runs inside the watcher's report, after the event is recorded; tests use it to call back into
  // the watcher.
  std::function<void(Event)> onEvent;

  // The delays are in seconds, one for each retry after a first reopen attempt that has no delay.
  // So {1, 2} allows three attempts before the file counts as lost.
  std::shared_ptr<FileReplacementWatcher> make(std::vector<double> delays) {
    return FileReplacementWatcher::make(
        scheduler, std::move(delays),
        [this]() -> std::optional<URL> {
          if (!path) return std::nullopt;
          return FileURL::fromPath(*path);
        },
        [this](Event event) {
          events.push_back(event);
          if (onEvent) onEvent(event);
        },
        source);
  }
  void SetUp() override { source->setPresent(settingsPath, true); }
};

using FileReplacementWatcherTest = WatcherFixture;

TEST_F(FileReplacementWatcherTest, ContentAndAttributeEventsReportChangedAndKeepTheWatch) {
  const struct {
    const char* name;
    FileEvents events;
  } cases[] = {
      {"write", FileEvents::write},
      {"extend", FileEvents::extend},
      {"attrib", FileEvents::attrib},
      {"write and attrib", FileEvents::write | FileEvents::attrib},
  };
  auto watcher = make({1});
  ASSERT_TRUE(watcher->start());
  // One watcher goes through all the cases, so each also shows that the ones before it left the
  // watch working.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    ASSERT_EQ(source->emit(settingsPath, c.events), 1);
    scheduler->runUntilIdle();
    EXPECT_EQ(events, std::vector<Event>{Event::changed});
    EXPECT_TRUE(watcher->isWatching());
  }
  // The one open is that of start: an event that leaves the file in place must not cause a reopen.
  EXPECT_EQ(source->opened().size(), 1u);
}

// After any of these events the path may name another file, so the old watch is of no more use.
// The path stays present throughout, so the immediate attempt succeeds and the delays are not
// needed. The combined case shows that a removal wins over an attribute change and still gives a
// single report.
TEST_F(FileReplacementWatcherTest, ReplacementReopensAtOnceReportsOneChangedAndSeesLaterWrites) {
  const struct {
    const char* name;
    FileEvents events;
  } cases[] = {
      {"rename over the file", FileEvents::rename},
      {"delete", FileEvents::remove},
      {"revoke", FileEvents::revoke},
      {"attrib with delete", FileEvents::attrib | FileEvents::remove},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    auto watcher = make({1, 2});
    ASSERT_TRUE(watcher->start());
    const auto first = source->latest(settingsPath);
    ASSERT_EQ(source->emit(settingsPath, c.events), 1);
    scheduler->runUntilIdle();
    EXPECT_EQ(events, std::vector<Event>{Event::changed});
    EXPECT_TRUE(watcher->isWatching());
    EXPECT_TRUE(first->cancelled);
    EXPECT_NE(source->latest(settingsPath), first);

    events.clear();
    // One and not two: emit skips the cancelled first watch, so the write reaches the reopened one
    // alone.
    EXPECT_EQ(source->emit(settingsPath, FileEvents::write), 1);
    scheduler->runUntilIdle();
    EXPECT_EQ(events, std::vector<Event>{Event::changed});
    watcher->stop();
  }
}

// Each delay counts from the failed attempt before it, so the attempts fall 0, 1 and 3 seconds
// after the removal. The file comes back between the second and the third.
TEST_F(FileReplacementWatcherTest, FileBackWhileThirdAttemptAwaitedReportsChangedOnceOnSchedule) {
  auto watcher = make({1, 2, 4});
  ASSERT_TRUE(watcher->start());
  source->setPresent(settingsPath, false);
  source->emit(settingsPath, FileEvents::remove);
  scheduler->runUntilIdle();  // the immediate attempt fails
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(watcher->isWatching());
  scheduler->advance(1);  // the second attempt fails
  EXPECT_TRUE(events.empty());
  source->setPresent(settingsPath, true);
  // Stops 1 ms short of the third attempt. The three opens so far are the start, the immediate
  // attempt and the one after 1 s.
  scheduler->advance(1.999);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(source->opened().size(), 3u);
  scheduler->advance(0.001);  // the third attempt, 2 s after the failed second
  EXPECT_EQ(events, std::vector<Event>{Event::changed});
  EXPECT_TRUE(watcher->isWatching());
  // The unused 4 s delay must not lead to a fifth open or a second report once the file is back.
  scheduler->advance(100);
  EXPECT_EQ(events, std::vector<Event>{Event::changed});
  EXPECT_EQ(source->opened().size(), 4u);
}

TEST_F(FileReplacementWatcherTest, FileGoneForGoodIsLostAfterTheLastDelayAndNothingMoreIsTried) {
  const struct {
    const char* name;
    std::vector<double> delays;
  } cases[] = {
      {"no delays: lost at once", {}},
      {"one delay", {0.5}},
      {"three delays", {1, 2, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh clock and source for each case, so the open counts below start from zero.
    scheduler = std::make_shared<dispatch::ManualScheduler>();
    source = std::make_shared<FakeEventSource>();
    source->setPresent(settingsPath, true);
    events.clear();
    auto watcher = make(c.delays);
    ASSERT_TRUE(watcher->start());
    source->setPresent(settingsPath, false);
    source->emit(settingsPath, FileEvents::rename);
    scheduler->runUntilIdle();
    double total = 0;
    for (double delay : c.delays) total += delay;
    // With no delays the failed immediate attempt is already the last, so lost came out of
    // runUntilIdle and there is no time to advance.
    if (total > 0) {
      scheduler->advance(total - 0.001);
      EXPECT_TRUE(events.empty());
      scheduler->advance(0.001);
    }
    EXPECT_EQ(events, std::vector<Event>{Event::lost});
    EXPECT_FALSE(watcher->isWatching());
    // For {1, 2, 4} that makes five: the start, the immediate attempt and those at 1, 3 and 7 s.
    EXPECT_EQ(source->opened().size(), c.delays.size() + 2);  // start, then one more than delays
    // Lost is final: the file coming back later causes neither an open nor a report.
    source->setPresent(settingsPath, true);
    scheduler->advance(1000);
    EXPECT_EQ(source->opened().size(), c.delays.size() + 2);
    EXPECT_EQ(events, std::vector<Event>{Event::lost});
  }
}

TEST_F(FileReplacementWatcherTest, NothingIsReportedOrTriedAfterStop) {
  const struct {
    const char* name;
    bool stopWhileReopening;
  } cases[] = {{"stop while watching, events already queued", false},
               {"stop while a reopen is pending", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    source->setPresent(settingsPath, true);
    auto watcher = make({1, 2});
    ASSERT_TRUE(watcher->start());
    if (c.stopWhileReopening) {
      source->setPresent(settingsPath, false);
      source->emit(settingsPath, FileEvents::remove);
      scheduler->runUntilIdle();
      ASSERT_TRUE(events.empty());
    } else {
      // Both are posted while the watch is live, so cancelling it cannot hold them back; the
      // watcher itself has to ignore them.
      source->emit(settingsPath, FileEvents::write);  // queued, not yet run
      source->emit(settingsPath, FileEvents::rename);
    }
    // Taken before stop, so an equal count at the end shows that no retry ran although the file is
    // present again.
    const auto tried = source->opened().size();
    watcher->stop();
    source->setPresent(settingsPath, true);
    scheduler->advance(100);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(watcher->isWatching());
    EXPECT_EQ(source->opened().size(), tried);
    EXPECT_EQ(source->liveWatches(), 0);
  }
}

// A start while watching opens a new watch and drops the old one. The path cannot give a stale
// event away here, as both watches are on the same one.
TEST_F(FileReplacementWatcherTest, StartTwiceCancelsTheFirstWatchAndIgnoresItsEvents) {
  auto watcher = make({1});
  ASSERT_TRUE(watcher->start());
  const auto first = source->latest(settingsPath);
  // An event of the first watch already on its way when the second start comes in.
  first->scheduler->post([first] { first->handler(FileEvents::rename); });
  ASSERT_TRUE(watcher->start());
  EXPECT_TRUE(first->cancelled);
  scheduler->runUntilIdle();
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(source->liveWatches(), 1);
  EXPECT_EQ(source->opened().size(), 2u);  // the stale rename caused no reopen
  source->emit(settingsPath, FileEvents::write);
  scheduler->runUntilIdle();
  EXPECT_EQ(events, std::vector<Event>{Event::changed});
}

// The delays serve a watch that was lost after a good start; a start that fails leaves no retry
// behind and reports no event, just false.
TEST_F(FileReplacementWatcherTest, FailedStartReturnsFalseAndSchedulesNothing) {
  const struct {
    const char* name;
    bool resolvesToNone;
  } cases[] = {{"resolve gives none", true}, {"the file cannot be watched", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The missing path is never marked present, so there the resolver gives a URL but the open
    // fails.
    path = c.resolvesToNone ? std::nullopt : std::optional<std::string>("/prefs/missing.json");
    auto watcher = make({1, 2});
    EXPECT_FALSE(watcher->start());
    EXPECT_FALSE(watcher->isWatching());
    EXPECT_EQ(scheduler->pendingCount(), 0u);
    scheduler->advance(100);
    EXPECT_TRUE(events.empty());
  }
}

TEST_F(FileReplacementWatcherTest, ResolveIsAskedAtEveryOpen) {
  auto watcher = make({1});
  ASSERT_TRUE(watcher->start());
  const std::string moved = "/elsewhere/settings.json";
  source->setPresent(moved, true);
  // The old path stays present, so a watcher that remembered it would reopen there, and opened()
  // would show it.
  path = moved;
  source->emit(settingsPath, FileEvents::rename);
  scheduler->runUntilIdle();
  EXPECT_EQ(events, std::vector<Event>{Event::changed});
  EXPECT_EQ(source->opened(), (std::vector<std::string>{settingsPath, moved}));
  events.clear();
  EXPECT_EQ(source->emit(moved, FileEvents::write), 1);
  scheduler->runUntilIdle();
  EXPECT_EQ(events, std::vector<Event>{Event::changed});
}

// The handler already runs on the scheduler, so a public call made from it has to finish there and
// then; one that queued itself and waited would wait for its own caller.
TEST_F(FileReplacementWatcherTest, CallsFromTheHandlerRunInline) {
  const struct {
    const char* name;
    std::function<void(FileReplacementWatcher&)> call;
    bool watchingAfter;
  } cases[] = {
      {"isWatching", [](FileReplacementWatcher& w) { EXPECT_TRUE(w.isWatching()); }, true},
      {"stop", [](FileReplacementWatcher& w) { w.stop(); }, false},
      {"start", [](FileReplacementWatcher& w) { EXPECT_TRUE(w.start()); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    auto watcher = make({1});
    FileReplacementWatcher* raw = watcher.get();
    int calls = 0;
    onEvent = [&](Event) {
      ++calls;
      c.call(*raw);
    };
    ASSERT_TRUE(watcher->start());
    source->emit(settingsPath, FileEvents::write);
    scheduler->runUntilIdle();
    // In the start case this also shows that opening a new watch from the handler is not itself
    // reported as a change.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(watcher->isWatching(), c.watchingAfter);
    // The callback refers to locals of this round, so it is cleared before they go out of scope.
    onEvent = nullptr;
    watcher->stop();
  }
}

// Two events are queued while the watch is live, then the last reference goes. The queued closures
// keep the source's State alive but not the watcher, so its handler must cope with being called
// after the watcher is gone.
TEST_F(FileReplacementWatcherTest, ReleasedWatcherIgnoresQueuedEventsAndRetries) {
  auto watcher = make({1});
  ASSERT_TRUE(watcher->start());
  source->emit(settingsPath, FileEvents::write);
  source->setPresent(settingsPath, false);
  source->emit(settingsPath, FileEvents::remove);
  watcher.reset();
  EXPECT_EQ(source->liveWatches(), 0);
  // Well past the single 1 s delay: had the queued removal still been acted on, lost would have
  // been reported by now.
  scheduler->advance(10);
  EXPECT_TRUE(events.empty());
}

TEST(FileReplacementWatcherQueue, OperationsFromOtherThreadsAndFromTheHandlerDoNotDeadlock) {
  auto queue = dispatch::SerialQueue::make("watcher-test");
  auto source = std::make_shared<FakeEventSource>();
  source->setPresent(settingsPath, true);
  std::mutex mutex;
  std::condition_variable signal;
  std::vector<Event> events;
  std::vector<bool> onQueue;
  // Filled after make returns, since the handler is handed over before the watcher exists, and
  // before start, so that lock finds the watcher when events arrive.
  std::weak_ptr<FileReplacementWatcher> weak;
  auto watcher = FileReplacementWatcher::make(
      queue, {0.01}, [] { return std::optional<URL>(FileURL::fromPath(settingsPath)); },
      [&](Event event) {
        auto self = weak.lock();
        // Each of the public operations from the handler, on the queue.
        const bool watching = self->isWatching();
        self->stop();
        const bool restarted = self->start();
        // Taken after the calls to the watcher, so the test's mutex is not held while they run.
        std::lock_guard lock(mutex);
        events.push_back(event);
        onQueue.push_back(queue->isCurrent() && watching && restarted);
        signal.notify_all();
      },
      source);
  weak = watcher;
  ASSERT_TRUE(watcher->start());
  EXPECT_TRUE(watcher->isWatching());
  // Kept so that events can be posted straight to this watch; emit would skip it once the first
  // event has restarted the watcher.
  const auto first = source->latest(settingsPath);
  for (int round = 0; round < 3; ++round) {
    first->scheduler->post([first] { first->handler(FileEvents::attrib); });
  }
  std::unique_lock lock(mutex);
  // The first event restarts the watch, so the other two belong to a cancelled one.
  ASSERT_TRUE(signal.wait_for(lock, std::chrono::seconds(30), [&] { return !events.empty(); }));
  lock.unlock();
  // Returns once the work queued before it has run, the two stale events included, so a wrong
  // second report would be in the list by now. The mutex is released first because the handler
  // takes it too.
  queue->sync([] {});
  lock.lock();
  EXPECT_EQ(events, std::vector<Event>{Event::changed});
  EXPECT_EQ(onQueue, std::vector<bool>{true});
  lock.unlock();
  EXPECT_TRUE(watcher->isWatching());
  watcher->stop();
  EXPECT_FALSE(watcher->isWatching());
}

}  // namespace
}  // namespace vidoduro
