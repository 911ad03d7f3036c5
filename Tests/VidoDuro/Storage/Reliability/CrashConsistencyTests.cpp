#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "VidoDuro/Storage/Reliability/ReliabilityScene.hpp"
#include "VidoDuro/Support/FaultInjectingSystemCalls.hpp"

namespace vidoduro::reliability {
namespace {

// Kills of a long run: VIDODURO_RELIABILITY_KILLS=1000 (half by time, half through the seam).
constexpr const char* killsVariable = "VIDODURO_RELIABILITY_KILLS";

// What a child reported before it died: the last commit and the last backup generation it saw
// succeed.
struct Reports {
  std::int64_t lastCommit = -1;
  std::int64_t lastBackup = 0;
  bool any = false;
};

// A child that loops over commits and backup rotations on the scene, writing "C <counter>" after
// each commit and "B <generation>" after each capture to the pipe before going on. With a fault
// it dies through the seam; it stops by itself after `rounds` rounds.
class LoopingChild {
 public:
  LoopingChild(const Scene& scene, std::optional<FaultInjectingSystemCalls::Fault> fault,
               double timeBase, int rounds) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe");
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      FaultInjectingSystemCalls seam;
      if (fault) seam.add(*fault);
      ScopedSystemCalls installed(seam);
      int status = 0;
      try {
        for (int round = 1; round <= rounds; ++round) {
          const std::int64_t counter = scene.increment(5);
          report(fds[1], "C " + std::to_string(counter) + "\n");
          if (round % 2 == 0) {
            scene.capture(timeBase + round);
            report(fds[1],
                   "B " + std::to_string(scene.backups.snapshots().front().generation) + "\n");
          }
        }
      } catch (...) {
        status = 3;
      }
      ::_exit(status);
    }
    ::close(fds[1]);
    reader_ = fds[0];
  }
  ~LoopingChild() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      waitForChild(pid_);
    }
    if (reader_ >= 0) ::close(reader_);
  }

  // Blocks until the child's first report (or its end).
  void awaitFirstReport() { readSome(true); }
  void kill() { ::kill(pid_, SIGKILL); }
  // Waits for the child's end, reads everything it reported; answers its wait status.
  int finish() {
    const int status = waitForChild(pid_);
    pid_ = 0;
    while (readSome(false)) {
    }
    return status;
  }
  const Reports& reports() const { return reports_; }

 private:
  static void report(int fd, const std::string& line) {
    if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) ::_exit(4);
  }
  // Reads once (at least one whole line when `untilLine`); false at the end of the pipe.
  bool readSome(bool untilLine) {
    for (;;) {
      char buffer[512];
      const ssize_t got = ::read(reader_, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      pending_.append(buffer, static_cast<std::size_t>(got));
      bool sawLine = false;
      for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
        std::istringstream line(pending_.substr(0, end));
        pending_.erase(0, end + 1);
        char kind = 0;
        std::int64_t value = 0;
        line >> kind >> value;
        (kind == 'C' ? reports_.lastCommit : reports_.lastBackup) = value;
        reports_.any = true;
        sawLine = true;
      }
      if (!untilLine || sawLine) return true;
    }
  }

  pid_t pid_ = 0;
  int reader_ = -1;
  std::string pending_;
  Reports reports_;
};

// Checks the invariants after the child's end, given the counter and backup generation that
// stood when it started.
void checkAfterKill(const Scene& scene, const LoopingChild& child, std::int64_t counterBefore,
                    std::int64_t backupBefore) {
  const Reports& reports = child.reports();
  const std::int64_t lastCommit = reports.lastCommit >= 0 ? reports.lastCommit : counterBefore;
  // The last reported commit stands, or the one in flight got through whole.
  EXPECT_TRUE(scene.targetHoldsOneOf({lastCommit, lastCommit + 1}));
  EXPECT_TRUE(scene.copiesProve(true));
  const std::int64_t lastBackup = std::max(reports.lastBackup, backupBefore);
  std::set<std::int64_t> mustList;
  for (std::int64_t g = std::max<std::int64_t>(1, lastBackup - 3); g <= lastBackup; ++g) {
    mustList.insert(g);
  }
  EXPECT_TRUE(scene.backupsIntact(mustList));
  EXPECT_TRUE(scene.outsideUnchanged());
}

std::int64_t counterNow(const Scene& scene) {
  const auto counter = counterOfBytes(scene.targetBytes());
  return counter ? *counter : -1;
}

std::int64_t newestBackup(const Scene& scene) {
  const auto listed = scene.backups.snapshots();
  return listed.empty() ? 0 : listed.front().generation;
}

// The kills of this run: a short round unless the environment asks for more; half of them by time,
// the other half through the seam.
int killsWanted() { return runsFromEnvironment(killsVariable, 24); }

TEST(StorageCrashConsistency, KillsAtRandomTimesLeaveTheLastReportedCommitWhole) {
  const int wanted = killsWanted() / 2;
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delayMicroseconds(0, 20000);
  Scene scene;
  int killed = 0;
  for (int run = 0; killed < wanted && !::testing::Test::HasFailure(); ++run) {
    const std::int64_t before = counterNow(scene);
    const std::int64_t backupBefore = newestBackup(scene);
    LoopingChild child(scene, std::nullopt, 1e6 * (run + 1), 1000000);
    child.awaitFirstReport();
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
    child.kill();
    const int status = child.finish();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended early";
    ++killed;
    checkAfterKill(scene, child, before, backupBefore);
    EXPECT_TRUE(scene.operationsStillWork(1e6 * (run + 1) + 999999));
  }
  std::printf("crash consistency: %d kills by time\n", killed);
  ::testing::Test::RecordProperty("killsByTime", killed);
}

TEST(StorageCrashConsistency, KillsThroughTheSeamAtEachCallLeaveTheLastReportedCommitWhole) {
  // Every kind of call a commit or a capture makes on its way to the disk.
  const SystemCall calls[] = {
      SystemCall::open,   SystemCall::openat,    SystemCall::write,          SystemCall::fsync,
      SystemCall::fchmod, SystemCall::linkat,    SystemCall::renameat,       SystemCall::unlinkat,
      SystemCall::close,  SystemCall::flock,     SystemCall::mkdirat,        SystemCall::fstat,
      SystemCall::read,   SystemCall::getrandom, SystemCall::renameNoReplace};
  constexpr int callKinds = static_cast<int>(std::size(calls));
  const int wanted = killsWanted() - killsWanted() / 2;
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> nth(1, 40);
  Scene scene(Scene::Place::memory);
  int killed = 0, runs = 0;
  // Each kind of call once at one of its first calls, then kinds and calls at random until enough
  // children died; a call a loop never reaches that often lets its child finish (and try again).
  while ((killed < wanted || runs < callKinds) && runs < 8 * wanted + callKinds &&
         !::testing::Test::HasFailure()) {
    const SystemCall call = calls[runs < callKinds ? runs : random() % callKinds];
    const int at = runs < callKinds ? 1 + runs % 7 : nth(random);
    SCOPED_TRACE("call " + std::to_string(static_cast<int>(call)) + " #" + std::to_string(at));
    const std::int64_t before = counterNow(scene);
    const std::int64_t backupBefore = newestBackup(scene);
    LoopingChild child(scene, FaultInjectingSystemCalls::Fault::killing(call, at), 1e6 * (++runs),
                       6);
    const int status = child.finish();
    killed += WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    if (WIFEXITED(status)) EXPECT_EQ(WEXITSTATUS(status), 0);
    checkAfterKill(scene, child, before, backupBefore);
    EXPECT_TRUE(scene.operationsStillWork(1e6 * runs + 999999));
  }
  EXPECT_GE(killed, wanted);
  std::printf("crash consistency: %d kills through the seam in %d runs\n", killed, runs);
  ::testing::Test::RecordProperty("killsThroughSeam", killed);
}

}  // namespace
}  // namespace vidoduro::reliability
