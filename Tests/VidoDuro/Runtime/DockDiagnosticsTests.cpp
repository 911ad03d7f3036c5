/*
 * Drives DockDiagnostics through its calls on a test folder and checks the journal text it leaves
 * there. Recording only queues an event. The events reach "events.jsonl" when the scheduler runs a
 * drain, so a test records, then advances the clock or flushes and runs the queue, and only then
 * reads the file. The fixture owns the folder, clock and scheduler that the recorder works with,
 * so time moves only when a test moves it. Two tests use a real queue instead and wait on a
 * future.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "VidoDuro/Runtime/DiagnosticsTestSupport.hpp"
#include "VidoDuro/Runtime/DockDiagnostics.hpp"
#include "VidoDuro/Support/Dispatch/ManualScheduler.hpp"
#include "VidoDuro/Support/Dispatch/SerialQueue.hpp"
#include "VidoDuro/Support/FaultInjectingSystemCalls.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"

namespace vidoduro {
namespace {

using namespace diagnosticstest;
using K = DockDiagnostics::Kind;
using S = DockDiagnostics::State;
using R = DockDiagnostics::Reason;

constexpr double epoch = 1'750'000'000;

// A recorder on a manual scheduler whose clock is also the wall clock and the uptime.
struct Recorder {
  JournalFolder folder;
  std::shared_ptr<dispatch::ManualClock> clock = std::make_shared<dispatch::ManualClock>(epoch);
  std::shared_ptr<dispatch::ManualScheduler> queue =
      std::make_shared<dispatch::ManualScheduler>(clock);
  std::shared_ptr<DockDiagnostics> recorder;

  // With `start` false no recorder exists yet, so a test can first put files in the folder and
  // then call make().
  explicit Recorder(int capacity = 256, bool start = true) {
    if (start) make(capacity);
  }
  std::shared_ptr<DockDiagnostics> make(int capacity = 256) {
    recorder = DockDiagnostics::make(
        folder.url(), queue, capacity, [c = clock] { return c->now(); }, clock);
    // Finishes the work queued at creation before a test records or looks at the folder.
    queue->runUntilIdle();
    return recorder;
  }
  void record(std::optional<std::string_view> dock = {},
              std::optional<std::string_view> display = {}) {
    recorder->record(K::panelFade, S::visible, S::hidden, R::animation, dock, display);
  }
  // The answer comes through the callback while the queue runs, so the queue has to run before
  // `out` is read. The optional tells a callback that never came, which fails the test, from one
  // that brought an empty snapshot.
  DockDiagnostics::Snapshot snapshot(double seconds = 14400) {
    std::optional<DockDiagnostics::Snapshot> out;
    recorder->snapshot(seconds, [&](DockDiagnostics::Snapshot s) { out = std::move(s); });
    queue->runUntilIdle();
    EXPECT_TRUE(out.has_value());
    return out.value_or(DockDiagnostics::Snapshot{});
  }
  // The events in "events.jsonl", oldest first.
  std::vector<DockDiagnostics::Event> stored() const {
    std::vector<DockDiagnostics::Event> out;
    const auto content = lines(storagetest::Folder::read(folder.file("events.jsonl")));
    // Starts at 1 because the journal's first line is not an event; a file with only that line
    // gives an empty result.
    for (std::size_t i = 1; i < content.size(); ++i) {
      const auto document = json::Document::parse(content[i]);
      out.push_back(document.root().required<DockDiagnostics::Event>("event"));
    }
    return out;
  }
};

TEST(DiagnosticsRecorderCapacity, ClampedToOneThrough512) {
  const std::pair<int, int> table[] = {{0, 1},     {-3, 1},    {1, 1},
                                       {300, 300}, {512, 512}, {1000, 512}};
  for (const auto& [given, used] : table) {
    Recorder r(given);
    EXPECT_EQ(r.recorder->capacity(), used) << given;
  }
}

// The queue holds 256 events, so the 257th is dropped and one queueOverflow event stands for the
// loss. The file then has 256 + 1 = 257 events, with the overflow event last, at index 256.
TEST(DiagnosticsRecorderCapacity, OverflowDropsAndAddsOneEvent) {
  Recorder r(256);
  r.clock->advance(5);  // uptime moves: recorded events have elapsed time, the overflow event none
  for (int i = 0; i < 257; ++i) r.record("dock", "display");
  r.queue->advance(1.0);
  const auto events = r.stored();
  ASSERT_EQ(events.size(), 257u);
  EXPECT_EQ(events[255].kind, K::panelFade);
  EXPECT_EQ(events[255].elapsedMS, 5000u);
  EXPECT_EQ(events[256],
            (DockDiagnostics::Event{events[256].time, 0, r.recorder->session(), K::queueOverflow,
                                    S::unknown, S::unknown, R::capacity, 0, 0}));
}

// Identifiers are written as numbers, counted from 1 in the order they first appear; 0 stands for
// none, too long or no room left. "first" takes 1 and dock-0 takes 2, so dock-254 in event 255
// takes 256, the last number there is, and dock-255 gets 0. A full map still finds its old
// entries, so "first" keeps 1 in event 301.
TEST(DiagnosticsRecorderAliases, SmallStableNumbersPerKind) {
  Recorder r(512);
  r.record("first", "screen");
  for (int i = 0; i < 300; ++i) r.record("dock-" + std::to_string(i));
  r.record("first", std::string(257, 'x'));
  r.record(std::nullopt, "screen");
  r.record(std::string(257, 'y'));
  r.record("", "");
  r.recorder->flush();
  r.queue->runUntilIdle();
  const auto events = r.stored();
  ASSERT_EQ(events.size(), 305u);
  EXPECT_EQ(events[0].dock, 1);
  EXPECT_EQ(events[0].display, 1);  // numbered apart from the docks
  EXPECT_EQ(events[1].dock, 2);
  EXPECT_EQ(events[255].dock, 256);  // the 255th new dock identifier, 256th in all
  EXPECT_EQ(events[256].dock, 0);    // the 257th distinct identifier
  EXPECT_EQ(events[301].dock, 1);
  EXPECT_EQ(events[301].display, 0);  // 257 bytes
  EXPECT_EQ(events[302].dock, 0);
  EXPECT_EQ(events[302].display, 1);
  EXPECT_EQ(events[303].dock, 0);
  EXPECT_EQ(events[304].dock, 0);     // the map is full
  EXPECT_EQ(events[304].display, 2);  // an empty identifier is an identifier
}

// The first event sets the drain one second ahead and later events do not move it: at 0.99 s
// nothing is written yet, at 1.0 s both events are.
TEST(DiagnosticsRecorderDraining, OneDrainASecondAfterTheFirstEvent) {
  Recorder r;
  r.record();
  r.queue->advance(0.5);
  r.record();
  r.queue->advance(0.49);
  EXPECT_TRUE(r.stored().empty());
  r.queue->advance(0.01);
  EXPECT_EQ(r.stored().size(), 2u);
  r.record();
  r.recorder->flush();
  r.queue->runUntilIdle();
  EXPECT_EQ(r.stored().size(), 3u);  // flushed before its second
}

TEST(DiagnosticsRecorderSnapshot, IncludesWhatWasJustRecorded) {
  Recorder r;
  r.record("d");
  // No time has passed and nothing was flushed, so the snapshot itself has to take in the waiting
  // event before it builds its text.
  const auto snap = r.snapshot(10);
  EXPECT_TRUE(snap.available);
  EXPECT_EQ(snap.count, 1);
  EXPECT_NE(snap.text.find(R"("kind":"panelFade")"), std::string::npos);
  EXPECT_EQ(snap.includedText(true), snap.text);
  EXPECT_EQ(snap.includedText(false), std::nullopt);
}

TEST(DiagnosticsRecorderSnapshot, ReleasedRecorderCompletesOnceEmpty) {
  Recorder r;
  int calls = 0;
  // Starts out different from an empty snapshot, so the last check proves that the callback
  // replaced it.
  DockDiagnostics::Snapshot seen{"x", 1, 1, true};
  r.recorder->snapshot(10, [&](DockDiagnostics::Snapshot s) {
    ++calls;
    seen = std::move(s);
  });
  // The request is queued but has not run. Its caller must still hear back exactly once, or it
  // would wait for ever.
  r.recorder.reset();
  r.queue->runUntilIdle();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen, DockDiagnostics::Snapshot{});
}

TEST(DiagnosticsRecorderSnapshot, ReleasedRecorderOnItsOwnQueueCompletesOnce) {
  JournalFolder folder;
  std::promise<DockDiagnostics::Snapshot> done;
  {
    // Leaving the block drops the test's reference while the recorder's own queue may or may not
    // have reached the snapshot. Both an empty answer and one with the single event are therefore
    // right.
    auto recorder = DockDiagnostics::make(folder.url());
    recorder->record(K::sleep, S::active, S::inactive, R::lifecycle);
    recorder->snapshot(10, [&](DockDiagnostics::Snapshot s) { done.set_value(std::move(s)); });
  }
  auto future = done.get_future();
  ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  const auto snap = future.get();
  EXPECT_TRUE(snap == DockDiagnostics::Snapshot{} || snap.count == 1);
}

// An event lives 14400 s from its recording. After 1.0 + 14398.99 = 14399.99 s it is still in the
// file; at 14400.01 s the timer has removed it with no new call to the recorder.
TEST(DiagnosticsRecorderExpiry, TimerDrainsWhenTheOldestRecordExpires) {
  Recorder r;
  r.record();
  r.queue->advance(1.0);
  ASSERT_EQ(r.stored().size(), 1u);
  r.queue->advance(14400 - 1.0 - 0.01);
  EXPECT_EQ(r.stored().size(), 1u);
  r.queue->advance(0.02);
  EXPECT_TRUE(r.stored().empty());
}

TEST(DiagnosticsRecorderExpiry, TimerAtLeastAShortDelayAhead) {
  JournalFolder folder;
  // The queue has a clock of its own here, so the wall clock can jump without making queued work
  // due.
  auto queueClock = std::make_shared<dispatch::ManualClock>(0);
  auto queue = std::make_shared<dispatch::ManualScheduler>(queueClock);
  std::atomic<double> wall = epoch;
  auto recorder = DockDiagnostics::make(
      folder.url(), queue, 8, [&] { return wall.load(); }, queueClock);
  queue->runUntilIdle();
  recorder->record(K::focus, S::active, S::inactive, R::focus);
  recorder->flush();
  queue->runUntilIdle();
  // The wall clock jumps to just before the record's expiry: the timer is due almost at once, but
  // not sooner than 0.05 s from now.
  wall = epoch + 14400 - 0.01;
  recorder->flush();
  queue->runUntilIdle();
  // advance() returns how many pieces of work ran: none by 0.049 s, one by 0.051 s.
  EXPECT_EQ(queue->advance(0.049), 0u);
  EXPECT_EQ(queue->advance(0.002), 1u);
}

// The lock file has the journal's own bytes, so it is the unreadable events file that stops it
// from opening. The recorder then takes calls without writing and leaves that file as it was, yet
// stopAndErase still removes the folder.
TEST(DiagnosticsRecorderFailures, UnopenableFolderLeavesItOff) {
  Recorder r(256, false);
  ::mkdir(r.folder.journal().c_str(), 0700);
  storagetest::Folder::write(r.folder.file("writer.lock"),
                             std::string(DockDiagnosticsJournal::lockBytes));
  storagetest::Folder::write(r.folder.file("events.jsonl"), "garbage\n");
  r.make();
  r.record();
  r.queue->advance(2);
  EXPECT_EQ(r.snapshot(), DockDiagnostics::Snapshot{});
  EXPECT_EQ(storagetest::Folder::read(r.folder.file("events.jsonl")), "garbage\n");
  std::optional<bool> erased;
  r.recorder->stopAndErase([&](bool gone) { erased = gone; });
  r.queue->runUntilIdle();
  EXPECT_EQ(erased, true);
  EXPECT_FALSE(storagetest::Folder::exists(r.folder.journal()));
}

// The fault covers one drain only. Writes work again afterwards, but the recorder does not return
// to them: its first failure switches it off, and the second event is lost too.
TEST(DiagnosticsRecorderFailures, FirstJournalFailureSwitchesRecordingOff) {
  Recorder r;
  r.record();
  {
    FaultInjectingSystemCalls seam;
    ScopedSystemCalls scoped(seam);
    seam.add(FaultInjectingSystemCalls::Fault::failing(SystemCall::write, ENOSPC));
    r.queue->advance(1.0);
  }
  r.record();
  r.queue->advance(1.0);
  EXPECT_EQ(r.snapshot(), DockDiagnostics::Snapshot{});
  // The folder's lock went with the journal: another journal opens, and holds what was whole.
  DockDiagnosticsJournal journal(r.folder.url(), r.clock->now(), 14400, 20971520);
  EXPECT_EQ(journal.recordCount(), 0u);
}

TEST(DiagnosticsRecorderFailures, TornJournalStillRecords) {
  Recorder r(256, false);
  {
    DockDiagnosticsJournal journal(r.folder.url(), epoch - 10, 14400, 20971520);
    journal.append({event(epoch - 5)}, epoch - 5);
  }
  storagetest::Folder::write(
      r.folder.file("events.jsonl"),
      storagetest::Folder::read(r.folder.file("events.jsonl")) + R"({"event":{"aft)");
  storagetest::Folder::write(r.folder.file("events.tmp"), R"({"form)");
  r.make();
  r.record();
  // The whole event from before plus the new one. The unfinished line and the leftover
  // "events.tmp" add nothing and do not stop the journal from opening.
  EXPECT_EQ(r.snapshot().count, 2);
}

TEST(DiagnosticsRecorderConcurrency, SecondRecorderOnAFolderStaysOff) {
  Recorder r;
  // The first recorder already has the folder, so this one must stay off without disturbing the
  // first, whose snapshot holds its own event alone.
  auto second = DockDiagnostics::make(
      r.folder.url(), r.queue, 256, [c = r.clock] { return c->now(); }, r.clock);
  r.queue->runUntilIdle();
  second->record(K::space, S::active, S::inactive, R::unknown);
  r.record();
  std::optional<DockDiagnostics::Snapshot> secondSnap;
  second->snapshot(100, [&](DockDiagnostics::Snapshot s) { secondSnap = s; });
  r.queue->runUntilIdle();
  EXPECT_EQ(secondSnap, DockDiagnostics::Snapshot{});
  const auto snap = r.snapshot(100);
  EXPECT_EQ(snap.count, 1);
  EXPECT_NE(snap.text.find("panelFade"), std::string::npos);
}

// The queue does not run while the threads work, so nothing drains in between. The first run fills
// the recorder with 8 * 64 = 512 events; the second offers 8 * 10 = 80 more, all dropped and
// covered by one overflow event, which makes 513.
TEST(DiagnosticsRecorderConcurrency, ManyThreadsLoseNothingBelowCapacity) {
  Recorder r(512);
  constexpr int threads = 8, each = 64;  // exactly the capacity, then more that cannot fit
  const auto run = [&](int count) {
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back([&, t] {
        for (int i = 0; i < count; ++i)
          r.record("dock-" + std::to_string(t), "display-" + std::to_string(i % 3));
      });
    }
    for (auto& w : workers) w.join();
  };
  run(each);
  run(10);
  r.recorder->flush();
  r.queue->runUntilIdle();
  const auto events = r.stored();
  ASSERT_EQ(events.size(), 513u);
  EXPECT_EQ(events.back().kind, K::queueOverflow);
  std::map<std::int64_t, int> perDock, perDisplay;
  for (std::size_t i = 0; i < 512; ++i) {
    ++perDock[events[i].dock];
    ++perDisplay[events[i].display];
  }
  // Each thread's identifier kept one alias: every alias holds exactly that thread's events.
  ASSERT_EQ(perDock.size(), 8u);
  for (const auto& [alias, count] : perDock) {
    EXPECT_GE(alias, 1);
    EXPECT_LE(alias, 8);
    EXPECT_EQ(count, each);
  }
  EXPECT_EQ(perDisplay.size(), 3u);
}

TEST(DiagnosticsRecorderConcurrency, ThreadsRecordingOnARealQueue) {
  JournalFolder folder;
  auto recorder = DockDiagnostics::make(
      folder.url(), dispatch::SerialQueue::make("Pelmora.diagnostics"), 512, [] { return epoch; });
  constexpr int threads = 6, each = 50;  // fewer than the capacity: nothing is dropped
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < each; ++i) {
        recorder->record(K::display, S::absent, S::active, R::configuration,
                         "d" + std::to_string(t));
        if (i % 10 == 0) recorder->flush();
      }
    });
  }
  for (auto& w : workers) w.join();
  std::promise<DockDiagnostics::Snapshot> done;
  // The snapshot takes in what was recorded before it, so once it answers the file holds all
  // events and can be read.
  recorder->snapshot(1, [&](DockDiagnostics::Snapshot s) { done.set_value(std::move(s)); });
  auto future = done.get_future();
  ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_TRUE(future.get().available);
  recorder.reset();
  const auto content = lines(storagetest::Folder::read(folder.file("events.jsonl")));
  // The first line plus 6 * 50 = 300 events. The wall clock stands still, so none expires.
  EXPECT_EQ(content.size(), 1u + threads * each);
}

TEST(DiagnosticsRecorderErase, StopsAndRemovesTheFolder) {
  Recorder r;
  r.record();
  r.queue->advance(1.0);
  std::optional<bool> erased;
  r.recorder->stopAndErase([&](bool gone) { erased = gone; });
  // Comes after the stop was asked for but before the queue has run it, and must not bring the
  // folder back.
  r.record();
  r.queue->runUntilIdle();
  EXPECT_EQ(erased, true);
  EXPECT_FALSE(storagetest::Folder::exists(r.folder.journal()));
  r.record();
  r.queue->advance(2);
  EXPECT_FALSE(storagetest::Folder::exists(r.folder.journal()));
  EXPECT_EQ(r.snapshot(), DockDiagnostics::Snapshot{});
}

// Erasing takes away only what belongs to the journal. A foreign file keeps the folder in place,
// and the callback then reports false.
TEST(DiagnosticsRecorderErase, KeepsFilesThatAreNotTheJournals) {
  Recorder r;
  storagetest::Folder::write(r.folder.file("photo.jpg"), "mine");
  std::optional<bool> erased;
  r.recorder->stopAndErase([&](bool gone) { erased = gone; });
  r.queue->runUntilIdle();
  EXPECT_EQ(erased, false);
  EXPECT_EQ(r.folder.journalEntries(), std::vector<std::string>{"photo.jpg"});
}

}  // namespace
}  // namespace vidoduro
