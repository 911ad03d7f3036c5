#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "VidoDuro/Storage/Reliability/ReliabilityScene.hpp"
#include "VidoDuro/Support/FaultInjectingSystemCalls.hpp"

namespace vidoduro::reliability {
namespace {

using Fault = FaultInjectingSystemCalls::Fault;

// The errors a full or failing disk gives, by the calls that can meet them.
struct CallErrors {
  SystemCall call;
  const char* name;
  std::vector<int> errors;
};
const std::vector<CallErrors>& callErrors() {
  static const std::vector<CallErrors> table = {
      {SystemCall::open, "open", {EMFILE, EROFS, EIO, EINTR}},
      {SystemCall::openat, "openat", {ENOSPC, EDQUOT, EMFILE, EROFS, EIO, EINTR}},
      {SystemCall::mkdirat, "mkdirat", {ENOSPC, EDQUOT, EROFS}},
      {SystemCall::write, "write", {ENOSPC, EDQUOT, EIO, EINTR}},
      {SystemCall::fsync, "fsync", {ENOSPC, EDQUOT, EIO, EINTR}},
      {SystemCall::fchmod, "fchmod", {EROFS, EIO}},
      {SystemCall::linkat, "linkat", {ENOSPC, EDQUOT, EROFS, EIO}},
      {SystemCall::renameat, "renameat", {ENOSPC, EDQUOT, EROFS, EIO}},
      {SystemCall::renameNoReplace, "renameNoReplace", {ENOSPC, EDQUOT, EROFS, EIO}},
      {SystemCall::unlinkat, "unlinkat", {EROFS, EIO}},
      {SystemCall::close, "close", {EIO, EINTR}},
      {SystemCall::read, "read", {EIO, EINTR}},
  };
  return table;
}

// The errors tried at the nth call of a kind: all of them at the first call, one at each later
// call in turn, so every call meets a failure and every error meets every kind of call.
std::vector<int> errorsAt(const CallErrors& entry, int nth) {
  if (nth == 1) return entry.errors;
  return {entry.errors[static_cast<std::size_t>(nth) % entry.errors.size()]};
}

// How many calls of each kind an operation makes when nothing fails.
std::vector<int> callsOf(const std::function<void()>& operation) {
  FaultInjectingSystemCalls seam;
  {
    ScopedSystemCalls installed(seam);
    operation();
  }
  std::vector<int> counts;
  for (const auto& entry : callErrors()) counts.push_back(seam.count(entry.call));
  return counts;
}

// Runs `operation` with `fault` in place; answers the documented failure ("" for success).
std::string withFault(Fault fault, const std::function<void()>& operation) {
  FaultInjectingSystemCalls seam;
  seam.add(std::move(fault));
  ScopedSystemCalls installed(seam);
  return documentedFailure(operation);
}

// Runs `attempt` with each error at each call of an operation that made `counts` calls of each
// kind when nothing failed, traced by call and error; stops at the first failing expectation.
// Answers how many attempts reported a failure.
int forEachCallFailing(const std::vector<int>& counts,
                       const std::function<bool(const CallErrors&, int nth, int error)>& attempt) {
  int failures = 0;
  for (std::size_t k = 0; k < callErrors().size(); ++k) {
    const CallErrors& entry = callErrors()[k];
    for (int nth = 1; nth <= counts[k]; ++nth) {
      for (const int error : errorsAt(entry, nth)) {
        SCOPED_TRACE(std::string(entry.name) + " #" + std::to_string(nth) + " " +
                     std::strerror(error));
        failures += attempt(entry, nth, error);
        if (::testing::Test::HasFailure()) return failures;
      }
    }
  }
  return failures;
}

TEST(StorageDiskFaults, EachCallOfACommitFailingLeavesTheTargetOldOrNewAndNoPartialCopy) {
  Scene scene(Scene::Place::memory);
  const std::vector<int> counts = callsOf([&] { (void)scene.increment(); });
  const int failures = forEachCallFailing(counts, [&](const CallErrors& entry, int nth, int error) {
    const SettingsRead from = scene.read();
    EXPECT_TRUE(from.settings);
    if (!from.settings) return false;
    const std::int64_t before = counterOf(*from.settings);
    const std::string failure = withFault(Fault::failing(entry.call, error, nth), [&] {
      (void)SettingsMigration::commit(withCounter(*from.settings, before + 1), from, 1);
    });
    if (failure.empty()) {
      EXPECT_TRUE(scene.targetHoldsOneOf({before + 1}));
    } else {
      EXPECT_TRUE(scene.targetHoldsOneOf({before, before + 1})) << failure;
    }
    EXPECT_TRUE(scene.copiesProve(false)) << failure;
    return !failure.empty();
  });
  EXPECT_GT(failures, 0);
  EXPECT_TRUE(scene.outsideUnchanged());
}

// After a failed capture every listed backup is as it was, or (when only the flush of the folder
// after the rename failed) one of them has been replaced by the new backup and the rest are as
// they were, the way a failure after the rename leaves a settings file holding the new bytes.
::testing::AssertionResult unchangedOrRotatedOnce(const std::map<std::string, Bytes>& before,
                                                  const std::map<std::string, Bytes>& after) {
  if (after == before) return ::testing::AssertionSuccess();
  int changed = 0;
  for (const auto& [slot, bytes] : before) {
    const auto it = after.find(slot);
    changed += it == after.end() || it->second != bytes;
  }
  if (after.size() != before.size() || changed != 1) {
    return ::testing::AssertionFailure() << "the listed backups changed";
  }
  return ::testing::AssertionSuccess();
}

TEST(StorageDiskFaults, EachCallOfACaptureFailingLeavesEveryListedBackupAsItWas) {
  Scene scene(Scene::Place::memory);
  for (int i = 1; i <= 5; ++i) scene.capture(i);  // all five slots taken: the next one rotates
  double now = 100;
  const std::vector<int> counts = callsOf([&] { scene.capture(now++); });
  auto before = scene.backupContents();
  const int failures = forEachCallFailing(counts, [&](const CallErrors& entry, int nth, int error) {
    const SettingsRead from = scene.read();
    EXPECT_TRUE(from.settings);
    if (!from.settings) return false;
    const Bytes document = exportOf(*from.settings);
    const std::string failure = withFault(Fault::failing(entry.call, error, nth), [&] {
      scene.backups.capture(document, ConfigurationBackups::Reason::beforeChange, now++);
    });
    const auto after = scene.backupContents();
    if (!failure.empty()) {
      if (entry.call == SystemCall::fsync) {
        EXPECT_TRUE(unchangedOrRotatedOnce(before, after)) << failure;
      } else {
        EXPECT_EQ(after, before) << failure;
      }
    }
    before = after;
    EXPECT_TRUE(scene.backupsIntact({}, false)) << failure;
    return !failure.empty();
  });
  EXPECT_GT(failures, 0);
  EXPECT_TRUE(scene.outsideUnchanged());
}

TEST(StorageDiskFaults, ACheckpointThatCannotBeReadForAMomentStaysWhereItIs) {
  const struct {
    const char* name;
    SystemCall call;
    int error;
  } cases[] = {
      {"out of descriptors", SystemCall::open, EMFILE},
      {"open I/O error", SystemCall::open, EIO},
      {"read I/O error", SystemCall::read, EIO},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    (void)scene.increment();  // makes the checkpoint copy
    const std::string checkpoint = scene.target + ".bak";
    const PathState kept = PathState::of(checkpoint);
    ASSERT_TRUE(kept.exists);
    const std::string before = scene.targetBytes();
    const SettingsRead from = scene.read();
    ASSERT_TRUE(from.settings);
    FaultInjectingSystemCalls seam;
    if (c.call == SystemCall::open) {
      seam.add(Fault::failing(c.call, c.error).onPath(".bak"));
    } else {
      // Reads fail from the moment the commit looks at the checkpoint.
      seam.add(Fault::before(SystemCall::lstat, 1, [&seam, error = c.error] {
                 seam.add(Fault::failing(SystemCall::read, error));
               }).onPath(".bak"));
    }
    std::string failure;
    {
      ScopedSystemCalls installed(seam);
      failure = documentedFailure(
          [&] { (void)SettingsMigration::commit(withCounter(*from.settings, 99), from, 1); });
    }
    EXPECT_FALSE(failure.empty());
    EXPECT_EQ(scene.targetBytes(), before);
    EXPECT_EQ(PathState::of(checkpoint), kept);
    EXPECT_TRUE(scene.copiesProve(false));
    for (const std::string& entry : Folder::entries(scene.app)) {
      EXPECT_EQ(entry.find(".bak-"), std::string::npos) << entry;
    }
  }
}

// Runs `body` in a child whose files may not grow beyond `limit` bytes (writes past it fail with
// EFBIG, SIGXFSZ being ignored); answers the child's exit status.
int inChildWithFileSizeLimit(rlim_t limit, const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit bound{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &bound) != 0) ::_exit(90);
    int status = 91;
    try {
      status = body();
    } catch (...) {
    }
    ::_exit(status);
  }
  const int status = waitForChild(pid);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Exit codes of the children below.
constexpr int refused = 0, succeeded = 1, undocumented = 2;
int outcomeCode(const std::function<void()>& operation) {
  try {
    operation();
    return succeeded;
  } catch (const SettingsStore::StoreError&) {
    return refused;
  } catch (const SettingsFileLock::Failure&) {
    return refused;
  } catch (const SettingsReadError&) {
    return refused;
  } catch (const ConfigurationBackups::Failure&) {
    return refused;
  } catch (...) {
    return undocumented;
  }
}

TEST(StorageDiskFaults, RealFullDiskByFileSizeLimitRefusesAndChangesNothing) {
  const struct {
    const char* name;
    bool capture;
  } cases[] = {{"commit", false}, {"backup capture", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    if (c.capture) scene.capture(1);
    const std::string before = scene.targetBytes();
    const auto backupsBefore = scene.backupContents();
    const int status = inChildWithFileSizeLimit(64, [&] {
      return outcomeCode([&] {
        if (c.capture) {
          scene.capture(2);
        } else {
          (void)scene.increment(1);
        }
      });
    });
    EXPECT_EQ(status, refused);
    EXPECT_EQ(scene.targetBytes(), before);
    EXPECT_EQ(scene.backupContents(), backupsBefore);
    EXPECT_TRUE(scene.copiesProve(false));
    EXPECT_TRUE(scene.backupsIntact({}, false));
    EXPECT_TRUE(scene.outsideUnchanged());
  }
}

// Puts the child in a mount namespace of its own (a user namespace too when not root), so that a
// tmpfs mounted there is seen by nobody else and goes away with the child. False when the system
// does not permit it.
bool privateMountNamespace() {
  if (::geteuid() != 0) {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
    std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
  } else if (::unshare(CLONE_NEWNS) != 0) {
    return false;
  }
  return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

TEST(StorageDiskFaults, SmallTmpfsFilledUpRefusesAndChangesNothing) {
  // The child mounts the tmpfs, builds its settings there and fills the rest, then commits and
  // captures; its exit code says what failed: 10 + the step.
  Folder mountPoint;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    auto result = [&](int code) {
      (void)!::write(fds[1], &code, sizeof code);
      ::_exit(0);
    };
    if (!privateMountNamespace()) result(77);
    if (::mount("tmpfs", mountPoint.path().c_str(), "tmpfs", 0, "size=256k,mode=0700") != 0) {
      result(78);
    }
    ::setenv("TMPDIR", mountPoint.path().c_str(), 1);
    try {
      Scene scene;
      scene.capture(1);
      const std::string before = scene.targetBytes();
      const auto backupsBefore = scene.backupContents();
      {
        std::ofstream filler(mountPoint / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
        }
      }
      if (outcomeCode([&] { (void)scene.increment(1); }) != refused) result(11);
      if (outcomeCode([&] { scene.capture(2); }) != refused) result(12);
      if (scene.targetBytes() != before) result(13);
      if (scene.backupContents() != backupsBefore) result(14);
      if (!scene.copiesProve(false) || !scene.backupsIntact({}, false)) result(15);
      if (!scene.outsideUnchanged()) result(16);
      // With room again, the same operations go through.
      std::filesystem::remove(mountPoint / "filler");
      if (outcomeCode([&] { (void)scene.increment(1); }) != succeeded) result(17);
      if (outcomeCode([&] { scene.capture(3); }) != succeeded) result(18);
    } catch (...) {
      result(19);
    }
    result(0);
  }
  ::close(fds[1]);
  int code = -1;
  const bool got = ::read(fds[0], &code, sizeof code) == sizeof code;
  ::close(fds[0]);
  waitForChild(pid);
  ASSERT_TRUE(got);
  if (code == 77 || code == 78) {
    GTEST_SKIP() << "this run may not mount a tmpfs ("
                 << (code == 77 ? "no mount namespace" : "mount refused") << ")";
  }
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace vidoduro::reliability
