/*
 * Several writers, as threads and then as forked processes, increment the counter in one settings
 * file at the same time, and the tests check that no successful increment is lost. Each writer
 * sorts its attempts into a Tally; the tallies are summed, and the number of successes must equal
 * the counter left in the file. Conflicts and busy locks are acceptable endings, while anything
 * else fails the test. A last test makes a commit stale on purpose, by a store write before it or
 * in the middle of it, and expects a conflict.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "VidoDuro/Storage/Reliability/ReliabilityScene.hpp"
#include "VidoDuro/Support/FaultInjectingSystemCalls.hpp"

namespace vidoduro::reliability {
namespace {

constexpr double commitTimeout = 5;

// How the increments of one writer ended.
struct Tally {
  int successes = 0, conflicts = 0, busy = 0, other = 0;
  std::string otherWhat;
  void add(const Tally& more) {
    successes += more.successes;
    conflicts += more.conflicts;
    busy += more.busy;
    other += more.other;
    // Only the first unexpected error text survives the summing, enough to explain a nonzero
    // `other`.
    if (otherWhat.empty()) otherWhat = more.otherWhat;
  }
};

// Increments the counter `rounds` times, counting how each try ended.
Tally incrementRepeatedly(const Scene& scene, int rounds) {
  Tally tally;
  for (int round = 0; round < rounds; ++round) {
    try {
      (void)scene.increment(commitTimeout);
      ++tally.successes;
    } catch (const SettingsStore::StoreError& error) {
      if (error.kind == SettingsStore::StoreError::Case::conflict) {
        ++tally.conflicts;
      } else {
        ++tally.other;
        tally.otherWhat = error.what();
      }
    } catch (const SettingsFileLock::Failure& failure) {
      if (failure.kind == SettingsFileLock::Failure::Case::busy) {
        ++tally.busy;
      } else {
        ++tally.other;
        tally.otherWhat = failure.what();
      }
    } catch (const std::exception& error) {
      ++tally.other;
      tally.otherWhat = error.what();
    }
  }
  return tally;
}

Tally incrementOnThreads(const Scene& scene, int threads, int rounds) {
  // One slot per thread, sized before any thread starts, so the threads write their results
  // without a lock and the vector never reallocates under them.
  std::vector<Tally> tallies(static_cast<std::size_t>(threads));
  std::vector<std::thread> running;
  std::atomic<bool> go{false};
  for (int t = 0; t < threads; ++t) {
    // `t` is captured by value because the loop goes on changing it; the rest outlives the
    // threads, which are joined below.
    running.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      tallies[static_cast<std::size_t>(t)] = incrementRepeatedly(scene, rounds);
    });
  }
  go = true;
  for (auto& thread : running) thread.join();
  Tally total;
  for (const auto& tally : tallies) total.add(tally);
  return total;
}

// Needs a fresh scene, whose counter starts at 0: with 30 successes the file must hold exactly 30.
// A lower value means a lost update, a higher one a commit that was reported as failed but still
// took effect.
void expectCounterMatches(const Scene& scene, const Tally& tally) {
  EXPECT_EQ(tally.other, 0) << tally.otherWhat;
  EXPECT_GT(tally.successes, 0);
  EXPECT_TRUE(scene.targetHoldsOneOf({tally.successes}));
  EXPECT_TRUE(scene.copiesProve(false));
  EXPECT_TRUE(scene.outsideUnchanged());
}

TEST(StorageConcurrentWriterThreads, EveryCommitCountsAndEveryFailureIsConflictOrBusy) {
  Scene scene;
  const Tally tally = incrementOnThreads(scene, 6, 8);
  expectCounterMatches(scene, tally);
}

TEST(StorageConcurrentWriterProcesses, EveryCommitCountsAndEveryFailureIsConflictOrBusy) {
  constexpr int processes = 8;
  constexpr int rounds = 8;
  constexpr int threadsInOne = 4;
  Scene scene;
  // A start gate: nothing is ever written to it, so a child's read returns only at end of file,
  // once the parent and all children have closed their write ends.
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  struct Child {
    pid_t pid;
    int results;
  };
  std::vector<Child> children;
  // Empties the stdio buffers so that no child inherits pending output and prints it a second
  // time.
  std::fflush(nullptr);
  for (int p = 0; p < processes; ++p) {
    int results[2];
    ASSERT_EQ(::pipe(results), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(start[1]);
      ::close(results[0]);
      char byte;
      while (::read(start[0], &byte, 1) < 0 && errno == EINTR) {
      }
      // The last process writes from several threads at once.
      const Tally tally = p == processes - 1 ? incrementOnThreads(scene, threadsInOne, rounds)
                                             : incrementRepeatedly(scene, rounds);
      // The four counts are far smaller than a pipe's buffer, so they go out in one write even
      // before the parent reads. The text of an unexpected error stays behind in the child.
      const int counts[4] = {tally.successes, tally.conflicts, tally.busy, tally.other};
      const bool sent = ::write(results[1], counts, sizeof counts) == sizeof counts;
      ::_exit(sent ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    ::close(results[1]);
    children.push_back({pid, results[0]});
  }
  ::close(start[0]);
  ::close(start[1]);  // every child starts at once
  Tally total;
  for (const Child& child : children) {
    int counts[4] = {0, 0, 0, 0};
    ssize_t got;
    while ((got = ::read(child.results, counts, sizeof counts)) < 0 && errno == EINTR) {
    }
    ::close(child.results);
    const int status = waitForChild(child.pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(got, static_cast<ssize_t>(sizeof counts));
    total.add({counts[0], counts[1], counts[2], counts[3], ""});
  }
  // Seven single writers and four threads with 8 rounds each make 56 + 32 = 88 attempts, and each
  // must end in exactly one of the four counts.
  EXPECT_EQ(total.successes + total.conflicts + total.busy + total.other,
            (processes - 1) * rounds + threadsInOne * rounds);
  expectCounterMatches(scene, total);
}

TEST(StorageConcurrentWriterThreads, StoreWriteRacingAStaleCommitMakesItConflict) {
  const struct {
    const char* name;
    // Whether the store writes from inside the commit, just before it takes the folder lock,
    // rather than between the read and the commit.
    bool fromInsideTheCommit;
  } cases[] = {{"store write between read and commit", false},
               {"store write while the commit goes for the lock", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    const SettingsRead stale = scene.read();
    ASSERT_TRUE(stale.settings);
    SettingsStore store(scene.location.effectiveURL);
    const std::string written = SettingsStore::encode(withCounter(*stale.settings, 100));
    // Has no effect until it is installed below, and without an added fault it injects nothing, so
    // both cases can share the same commit code.
    FaultInjectingSystemCalls seam;
    if (c.fromInsideTheCommit) {
      seam.add(FaultInjectingSystemCalls::Fault::before(SystemCall::flock, 1,
                                                        [&] { store.write(bytesOf(written)); }));
    } else {
      store.write(bytesOf(written));
    }
    {
      ScopedSystemCalls installed(seam);
      try {
        (void)SettingsMigration::commit(withCounter(*stale.settings, 1), stale, commitTimeout);
        ADD_FAILURE() << "the stale commit went through";
      } catch (const SettingsStore::StoreError& error) {
        EXPECT_EQ(error.kind, SettingsStore::StoreError::Case::conflict);
      }
    }
    EXPECT_EQ(scene.targetBytes(), written);
    EXPECT_TRUE(scene.copiesProve(false));
    EXPECT_TRUE(scene.outsideUnchanged());
  }
}

}  // namespace
}  // namespace vidoduro::reliability
