/*
 * Tests the exclusive folder lock against real contention from forked processes and against
 * failures injected into system calls. Holder keeps a lock in a child process, while lockOnce
 * takes and drops one in the test process. FaultInjectingSystemCalls counts flock calls and open
 * descriptors, so the tests can tell a single try from a retry and notice anything left open.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <thread>

#include "VidoDuro/Storage/SettingsFileLock.hpp"
#include "VidoDuro/Storage/StorageTestFolder.hpp"
#include "VidoDuro/Support/FaultInjectingSystemCalls.hpp"

namespace vidoduro {
namespace {

using SettingsFileLock::Failure;
using SettingsFileLock::LockedFolder;
using storagetest::Folder;

// A child process that holds the lock on `folder` until it is told to let go (or is killed).
class Holder {
 public:
  // Two pipes replace sleeping and guessing. The child writes a byte to ready once it has the
  // lock, and the constructor returns only after reading it. The child then blocks on release
  // until the parent closes its end. The child closes its own copy of that write end first, as
  // otherwise its read would not see end of file.
  explicit Holder(const std::string& folder) {
    int ready[2], release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      // The child leaves through _exit on each path, which skips the destructors and exit handlers
      // it inherited from the test process.
      try {
        SettingsFileLock::withExclusiveAccessToFolders({FileURL::fromPath(folder, true)}, false, 5,
                                                       [&](const std::vector<LockedFolder>&) {
                                                         char byte = 1;
                                                         (void)!::write(ready[1], &byte, 1);
                                                         (void)!::read(release[0], &byte, 1);
                                                       });
      } catch (...) {
        ::_exit(1);
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char byte = 0;
    // The parent has closed its copy of the write end, so a child that fails to lock causes end of
    // file here. The read then returns 0 and this throws instead of hanging.
    if (::read(ready[0], &byte, 1) != 1) throw std::runtime_error("holder did not lock");
    ::close(ready[0]);
  }
  ~Holder() {
    // After wait() pid_ is -1, and a signal sent to -1 would go to every process the caller may
    // signal.
    if (pid_ > 0) {
      release();
      ::kill(pid_, SIGKILL);
      wait();
    }
  }
  void release() {
    // Closing the pipe is the message: the child's read returns and its lock scope ends. Setting
    // release_ to -1 lets the destructor call this again without closing a reused descriptor.
    if (release_ >= 0) ::close(release_);
    release_ = -1;
  }
  // Only sends the signal. Call wait() afterwards to be sure that the process, and with it the
  // lock, is gone.
  void kill() { ::kill(pid_, SIGKILL); }
  int wait() {
    int status = 0;
    if (pid_ > 0) ::waitpid(pid_, &status, 0);
    // A reaped process id may be reused, so it is forgotten here; a second call returns 0 without
    // waiting.
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
};

// Returns the description of what was locked. The locks themselves are released by the time the
// caller sees the list.
std::vector<LockedFolder> lockOnce(const std::vector<URL>& folders, double timeout,
                                   bool creating = false) {
  return SettingsFileLock::withExclusiveAccessToFolders(
      folders, creating, timeout, [](const std::vector<LockedFolder>& locked) { return locked; });
}

TEST(SettingsFileLock, TimeoutZeroUnderContentionIsBusyAfterOneTry) {
  Folder folder;
  Holder holder(folder.path());
  FaultInjectingSystemCalls calls;
  ScopedSystemCalls scope(calls);
  try {
    lockOnce({folder.folderURL()}, 0);
    ADD_FAILURE() << "locked";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure, Failure::busy());
  }
  // One refused try is one flock call. A successful lock counts two, because the unlock goes
  // through flock as well.
  EXPECT_EQ(calls.count(SystemCall::flock), 1);
  EXPECT_TRUE(calls.openDescriptors().empty());
  // A negative timeout is one try as well.
  EXPECT_THROW(lockOnce({folder.folderURL()}, -3), Failure);
  EXPECT_EQ(calls.count(SystemCall::flock), 2);
}

TEST(SettingsFileLock, AWaitOutlastsAHolderThatLetsGo) {
  Folder folder;
  Holder holder(folder.path());
  // This process only measures one second. It is forked after the holder and so inherits the
  // release pipe, which is why the waiter reaps it before letting go: until then the holder would
  // see no end of file.
  pid_t releaser = ::fork();
  if (releaser == 0) {
    ::usleep(1000000);
    ::_exit(0);
  }
  const auto start = std::chrono::steady_clock::now();
  // The release has to come from a second thread, since this one is blocked inside lockOnce.
  std::thread waiter([&] {
    int status = 0;
    ::waitpid(releaser, &status, 0);
    holder.release();
  });
  const auto locked = lockOnce({folder.folderURL()}, 5);
  const double waited =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Joined before the first ASSERT, which may leave the function; destroying a thread that is
  // still joinable ends the program.
  waiter.join();
  ASSERT_EQ(locked.size(), 1u);
  EXPECT_EQ(locked[0].path, folder.path());
  // The clock starts after the fork, so a little of the second may already have passed.
  EXPECT_GE(waited, 0.9);
}

TEST(SettingsFileLock, AKilledHolderFreesTheLockAtOnce) {
  Folder folder;
  Holder holder(folder.path());
  holder.kill();
  holder.wait();
  // Timeout 0 allows a single try, so the lock must already be free once the killed process is
  // reaped.
  EXPECT_EQ(lockOnce({folder.folderURL()}, 0).size(), 1u);
}

TEST(SettingsFileLock, ANonFiniteTimeoutFailsBeforeAnyTryButAfterCreating) {
  for (const double timeout : {std::numeric_limits<double>::infinity(), std::nan("")}) {
    SCOPED_TRACE(timeout);
    Folder folder;
    FaultInjectingSystemCalls calls;
    ScopedSystemCalls scope(calls);
    try {
      // Creating is on and two levels are missing. Both are made with mode 0700 before the timeout
      // is rejected, and flock is not reached.
      lockOnce({folder.folderURL("made/deeper")}, timeout, true);
      ADD_FAILURE() << "locked";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure, Failure::busy());
    }
    EXPECT_EQ(calls.count(SystemCall::flock), 0);
    EXPECT_TRUE(calls.openDescriptors().empty());
    EXPECT_EQ(Folder::mode(folder / "made"), 0700u);
    EXPECT_EQ(Folder::mode(folder / "made/deeper"), 0700u);
  }
}

// Locking the folder a second time through its alias would block on the first lock. Duplicates are
// recognised by the real folder, yet the result keeps one entry for each name given.
TEST(SettingsFileLock, OneFolderUnderTwoNamesIsLockedOnceAndListedTwice) {
  Folder folder;
  std::filesystem::create_directory(folder / "real");
  std::filesystem::create_directory_symlink(folder / "real", folder / "alias");
  FaultInjectingSystemCalls calls;
  ScopedSystemCalls scope(calls);
  const auto locked = lockOnce({folder.folderURL("alias"), folder.folderURL("real")}, 0);
  ASSERT_EQ(locked.size(), 2u);
  EXPECT_EQ(locked[0], locked[1]);
  EXPECT_EQ(locked[0].path, folder / "real");
  EXPECT_EQ(locked[0].rank, 0);
  EXPECT_EQ(calls.count(SystemCall::flock), 2);  // one lock, one unlock
}

TEST(SettingsFileLock, FoldersAreRankedByDeviceAndInodeWhateverTheOrderGiven) {
  Folder folder;
  std::filesystem::create_directory(folder / "a");
  std::filesystem::create_directory(folder / "b");
  const auto forward = lockOnce({folder.folderURL("a"), folder.folderURL("b")}, 0);
  const auto backward = lockOnce({folder.folderURL("b"), folder.folderURL("a")}, 0);
  ASSERT_EQ(forward.size(), 2u);
  EXPECT_EQ(forward[0], backward[1]);
  EXPECT_EQ(forward[1], backward[0]);
  // Both folders lie in the same test folder and so normally share a device, which leaves the
  // inode to decide the rank. The result follows the order given, while rank follows the identity.
  EXPECT_EQ(forward[0].inode < forward[1].inode, forward[0].rank < forward[1].rank);
}

// Without a common order one process could hold a and wait for b while the other holds b and waits
// for a. The 30 second timeout turns such a deadlock into a counted failure instead of a hang.
TEST(SettingsFileLock, OppositeOrdersInTwoProcessesNeverDeadlock) {
  Folder folder;
  std::filesystem::create_directory(folder / "a");
  std::filesystem::create_directory(folder / "b");
  const std::vector<URL> ab{folder.folderURL("a"), folder.folderURL("b")};
  const std::vector<URL> ba{ab[1], ab[0]};
  const pid_t child = ::fork();
  if (child == 0) {
    try {
      for (int i = 0; i < 200; ++i) lockOnce(ba, 30);
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  int failures = 0;
  for (int i = 0; i < 200; ++i) {
    try {
      lockOnce(ab, 30);
    } catch (const Failure&) {
      ++failures;
    }
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(failures, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(SettingsFileLock, FailuresAndBodyErrorsReleaseEverything) {
  Folder folder;
  FaultInjectingSystemCalls calls;
  ScopedSystemCalls scope(calls);
  try {
    lockOnce({folder.folderURL("missing")}, 0);
    ADD_FAILURE() << "locked";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure, Failure::unavailable(ENOENT));
  }
  // With creating off, a missing folder is reported and not made.
  EXPECT_FALSE(Folder::exists(folder / "missing"));

  // An flock error other than contention is passed on with its errno and is not reported as busy.
  calls.add(FaultInjectingSystemCalls::Fault::failing(SystemCall::flock, ENOLCK, 1));
  try {
    lockOnce({folder.folderURL()}, 0);
    ADD_FAILURE() << "locked";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure, Failure::unavailable(ENOLCK));
  }
  calls.clearFaults();

  // A type of the test's own shows that the body's exception passes through unchanged.
  struct BodyError {};
  EXPECT_THROW(SettingsFileLock::withExclusiveAccessToFolders(
                   {folder.folderURL()}, false, 0,
                   [](const std::vector<LockedFolder>&) { throw BodyError{}; }),
               BodyError);
  EXPECT_TRUE(calls.openDescriptors().empty());
  EXPECT_EQ(lockOnce({folder.folderURL()}, 0).size(), 1u);  // nothing stayed locked
}

// An flock lock belongs to the open file, not to the process, so a second open in the same process
// contends with the first. The codes tell the endings apart: 7 is busy, 1 another failure, 2 a
// lock that was wrongly granted.
TEST(SettingsFileLock, ANestedLockOfTheSameFolderWaitsForItselfAndIsBusy) {
  Folder folder;
  const URL file = folder.url("settings.json");
  const int result = SettingsFileLock::withExclusiveAccess(file, 0, [&] {
    try {
      SettingsFileLock::withExclusiveAccess(file, 0.05, [] { return 0; });
    } catch (const Failure& failure) {
      return failure == Failure::busy() ? 7 : 1;
    }
    return 2;
  });
  EXPECT_EQ(result, 7);
}

TEST(SettingsFileLock, EmptyListRunsTheBodyWithNothing) {
  EXPECT_TRUE(lockOnce({}, 0).empty());
  // The timeout is checked even when there is nothing to lock.
  EXPECT_THROW(lockOnce({}, std::numeric_limits<double>::infinity()), Failure);
}

}  // namespace
}  // namespace vidoduro
