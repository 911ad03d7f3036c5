/*
 * Exercises the replaceable layer over the system calls with files in a temporary folder. Faults
 * are registered on a FaultInjectingSystemCalls first and then strike when matching calls go
 * through that object; a ScopedSystemCalls makes such an object the current one until its scope
 * ends.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "VidoDuro/Storage/StorageTestFolder.hpp"
#include "VidoDuro/Support/FaultInjectingSystemCalls.hpp"
#include "VidoDuro/Support/SystemCalls.hpp"

namespace vidoduro {
namespace {

using Fault = FaultInjectingSystemCalls::Fault;
using storagetest::Folder;

TEST(SystemCalls, NoReplaceMoveRefusesATakenName) {
  Folder folder;
  Folder::write(folder / "from", "moving");
  Folder::write(folder / "taken", "staying");
  SystemCalls& calls = SystemCalls::current();
  EXPECT_EQ(calls.renameNoReplace(AT_FDCWD, (folder / "from").c_str(), AT_FDCWD,
                                  (folder / "taken").c_str()),
            -1);
  // Read errno right after the failed call, since later calls may change it.
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(Folder::read(folder / "taken"), "staying");
  EXPECT_EQ(calls.renameNoReplace(AT_FDCWD, (folder / "from").c_str(), AT_FDCWD,
                                  (folder / "free").c_str()),
            0);
  // The refused move left "from" in place for the second one, which then took it away.
  EXPECT_EQ(folder.entries(), (std::vector<std::string>{"free", "taken"}));
}

TEST(SystemCalls, FaultsHitTheNthMatchingCallOnly) {
  Folder folder;
  Folder::write(folder / "a", "");
  Folder::write(folder / "b", "");
  FaultInjectingSystemCalls calls;
  // Counts just the lstat calls on a path matching /b: the first passes, the one on a is not
  // counted, the second fails and the third passes again.
  calls.add(Fault::failing(SystemCall::lstat, EIO, 2).onPath("/b"));
  struct stat status {};
  EXPECT_EQ(calls.lstat((folder / "b").c_str(), &status), 0);
  EXPECT_EQ(calls.lstat((folder / "a").c_str(), &status), 0);  // not a matching path
  EXPECT_EQ(calls.lstat((folder / "b").c_str(), &status), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(calls.lstat((folder / "b").c_str(), &status), 0);
  // This total takes in all four calls, including the one on a and the one that failed.
  EXPECT_EQ(calls.count(SystemCall::lstat), 4);

  const int descriptor = calls.open((folder / "a").c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_EQ(calls.openDescriptors(), std::set<int>{descriptor});
  calls.close(descriptor);
  EXPECT_TRUE(calls.openDescriptors().empty());
}

TEST(SystemCalls, AKillFaultEndsTheProcessAtThatCall) {
  Folder folder;
  // The kill ends the process that makes the call, so it has to happen in a child.
  const pid_t child = ::fork();
  if (child == 0) {
    FaultInjectingSystemCalls calls;
    calls.add(Fault::killing(SystemCall::fsync, 1));
    const int file = calls.open((folder / "f").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    calls.fsync(file);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  // The file was created before the fatal fsync, so it outlives the child.
  EXPECT_TRUE(Folder::exists(folder / "f"));
}

TEST(SystemCalls, TheInstalledSeamIsScoped) {
  FaultInjectingSystemCalls calls;
  EXPECT_EQ(&SystemCalls::current(), &SystemCalls::standard());
  {
    ScopedSystemCalls scope(calls);
    EXPECT_EQ(&SystemCalls::current(), &calls);
    const Uuid fixed = *Uuid::parse("11111111-2222-4333-8444-555555555555");
    calls.fixNextUuid(fixed);
    EXPECT_EQ(SystemCalls::current().temporaryFileUuid(), fixed);
    // The fixed identifier is handed out once; the next request gets a different one.
    EXPECT_NE(SystemCalls::current().temporaryFileUuid(), fixed);
  }
  EXPECT_EQ(&SystemCalls::current(), &SystemCalls::standard());
}

}  // namespace
}  // namespace vidoduro
