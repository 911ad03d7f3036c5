/*
 * Exercises the two ways of putting a settings file in place: `replaceAtomically`, which may
 * overwrite a name, and `publishExclusive`, which may not. Both write a temporary file in the same
 * folder and then give it the final name. The tests let system calls fail, cut writes short or
 * disturb the folder, then check the target's content and list the folder to see that no temporary
 * name is left. A `FaultInjectingSystemCalls` object takes effect while a `ScopedSystemCalls` made
 * from it lives, so faults are added before that scope opens.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "VidoDuro/Storage/SettingsStore.hpp"
#include "VidoDuro/Storage/StorageTestFolder.hpp"
#include "VidoDuro/Storage/WriteBeside.hpp"
#include "VidoDuro/Support/FaultInjectingSystemCalls.hpp"

namespace vidoduro {
namespace {

using SettingsFileLock::Failure;
using SettingsMigration::byteSpan;
using Fault = FaultInjectingSystemCalls::Fault;
using storagetest::Folder;

// The umask belongs to the whole process, so it is put back on scope exit, also when a test throws
// or returns early.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(previous_); }

 private:
  mode_t previous_;
};

// The old file has mode 0644, so finding 0600 shows that the mode comes neither from the replaced
// file nor from the umask.
TEST(WriteBeside, ReplacementLeavesOnlyTheTargetWithMode0600WhateverTheUmask) {
  for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0}}) {
    SCOPED_TRACE(mask);
    Folder folder;
    Folder::write(folder / "settings.json", "old", 0644);
    // Set after the folder and the old file are made, so the mask under test affects only the
    // replacement.
    ScopedUmask umask(mask);
    SettingsMigration::replaceAtomically(byteSpan("new bytes"), folder.url("settings.json"),
                                         std::nullopt, {});
    EXPECT_EQ(Folder::read(folder / "settings.json"), "new bytes");
    EXPECT_EQ(Folder::mode(folder / "settings.json"), 0600u);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"settings.json"});
  }
}

TEST(WriteBeside, EmptyBytesStillMakeAFlushedFile) {
  Folder folder;
  FaultInjectingSystemCalls calls;
  ScopedSystemCalls scope(calls);
  SettingsMigration::publishExclusive({}, folder.url("empty.json"), std::nullopt, {});
  EXPECT_TRUE(Folder::exists(folder / "empty.json"));
  EXPECT_EQ(Folder::read(folder / "empty.json"), "");
  EXPECT_EQ(calls.count(SystemCall::fsync), 2);  // the file and the folder
  // No bytes means no write call at all, yet the file is still created and flushed.
  EXPECT_EQ(calls.count(SystemCall::write), 0);
}

TEST(WriteBeside, ExclusivePublicationNeverReplacesAName) {
  Folder folder;
  Folder::write(folder / "target.json", "kept");
  EXPECT_THROW(SettingsMigration::publishExclusive(byteSpan("new"), folder.url("target.json"),
                                                   std::nullopt, {}),
               SettingsMigration::TargetAppeared);
  EXPECT_EQ(Folder::read(folder / "target.json"), "kept");
  // The listing also proves that the refused attempt removed its temporary file.
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"target.json"});
}

// One call fails per case, each at a point before the new name is in place. That is why the old
// content must survive and `afterPublication` must be false. A failing close counts like the
// others, since it can be the first to report a lost write.
TEST(WriteBeside, SystemFailuresAreUnavailableAndLeaveNoTemporaryFile) {
  struct Case {
    SystemCall call;
    int error;
    int nth;
  };
  const Case cases[] = {
      {SystemCall::openat, EMFILE, 1},  {SystemCall::fchmod, EACCES, 1},
      {SystemCall::write, ENOSPC, 1},   {SystemCall::write, EDQUOT, 1},
      {SystemCall::fsync, EIO, 1},      {SystemCall::close, EIO, 1},
      {SystemCall::renameat, EROFS, 1}, {SystemCall::open, EACCES, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.call) << " errno " << c.error);
    Folder folder;
    Folder::write(folder / "settings.json", "old");
    FaultInjectingSystemCalls calls;
    calls.add(Fault::failing(c.call, c.error, c.nth));
    ScopedSystemCalls scope(calls);
    try {
      SettingsMigration::replaceAtomically(byteSpan("new"), folder.url("settings.json"),
                                           std::nullopt, {});
      // Reached only if nothing was thrown; without it a missing failure would pass unnoticed.
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure, Failure::unavailable(c.error));
      EXPECT_FALSE(failure.afterPublication);
    }
    EXPECT_EQ(Folder::read(folder / "settings.json"), "old");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"settings.json"});
    // The error paths must close what they opened, including after a failed close.
    EXPECT_TRUE(calls.openDescriptors().empty());
  }
}

TEST(WriteBeside, InterruptedAndShortWritesStillWriteEverything) {
  Folder folder;
  const std::string bytes(200000, 'q');
  FaultInjectingSystemCalls calls;
  // EINTR is to be retried and not reported as a failure.
  calls.add(Fault::failing(SystemCall::write, EINTR, 1));
  calls.add(Fault::shortWrites(1000));
  ScopedSystemCalls scope(calls);
  SettingsMigration::replaceAtomically(byteSpan(bytes), folder.url("big.json"), std::nullopt, {});
  EXPECT_EQ(Folder::read(folder / "big.json"), bytes);
  // 200000 bytes at no more than 1000 a call take at least 200 writes; the interrupted one makes
  // 201.
  EXPECT_GT(calls.count(SystemCall::write), 200);
}

// By the second fsync the file already has its final name, so the error can no longer mean that
// nothing happened. `afterPublication` tells the caller which of the two it is.
TEST(WriteBeside, AFolderThatCannotBeFlushedIsAFailureAfterPublication) {
  Folder folder;
  FaultInjectingSystemCalls calls;
  calls.add(Fault::failing(SystemCall::fsync, EIO, 2));  // the first is the file's
  ScopedSystemCalls scope(calls);
  try {
    SettingsMigration::publishExclusive(byteSpan("new"), folder.url("t.json"), std::nullopt, {});
    ADD_FAILURE() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure, Failure::unavailable(EIO));
    EXPECT_TRUE(failure.afterPublication);
  }
  // The name stands and the caller must read it again; the temporary name is gone all the same.
  EXPECT_EQ(Folder::read(folder / "t.json"), "new");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"t.json"});
}

// Both callbacks run while the temporary file exists, and both stop the operation by throwing.
// Their StoreError reaches the caller as it is, not turned into a Failure.
TEST(WriteBeside, FailingFinalCheckOrHookRemovesTheTemporaryFile) {
  Folder folder;
  Folder::write(folder / "t.json", "old");
  SettingsMigration::IO io;
  // Thrown before the final name is made, so `n.json` must be missing from the listing below.
  io.beforeLinking = [] { throw SettingsStore::StoreError::conflict(); };
  EXPECT_THROW(SettingsMigration::publishExclusive(byteSpan("new"), folder.url("n.json"),
                                                   std::nullopt, {}, io),
               SettingsStore::StoreError);
  EXPECT_THROW(
      SettingsMigration::replaceAtomically(byteSpan("new"), folder.url("t.json"), std::nullopt,
                                           [] { throw SettingsStore::StoreError::notReadable(); }),
      SettingsStore::StoreError);
  EXPECT_EQ(Folder::read(folder / "t.json"), "old");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"t.json"});
}

// A path alone cannot show that a folder was exchanged, so the lock also records device and inode,
// and the write compares them with the folder it finds.
TEST(WriteBeside, AFolderSwappedAfterLockingIsAConflict) {
  Folder folder;
  std::filesystem::create_directory(folder / "a");
  struct stat status {};
  ASSERT_EQ(::stat((folder / "a").c_str(), &status), 0);
  const SettingsFileLock::LockedFolder locked{folder / "a",
                                              static_cast<std::uint64_t>(status.st_dev),
                                              static_cast<std::uint64_t>(status.st_ino), 0};
  // Renaming keeps the first folder's inode in use, so the new `a` must get another number. After
  // a deletion the number could be given out again and the swap would go unseen.
  std::filesystem::rename(folder / "a", folder / "moved");
  std::filesystem::create_directory(folder / "a");
  try {
    SettingsMigration::replaceAtomically(byteSpan("new"), FileURL::fromPath(folder / "a/t.json"),
                                         locked, {});
    ADD_FAILURE() << "no failure";
  } catch (const SettingsStore::StoreError& error) {
    EXPECT_EQ(error, SettingsStore::StoreError::conflict());
  }
  // Neither the folder now at the path nor the locked one may receive a file.
  EXPECT_TRUE(Folder::entries(folder / "a").empty());
  EXPECT_TRUE(Folder::entries(folder / "moved").empty());
}

TEST(WriteBeside, ALinkPlantedAtTheTemporaryNameIsNeverFollowed) {
  Folder folder;
  Folder::write(folder / "outside", "untouched");
  const Uuid uuid = *Uuid::parse("00000000-0000-4000-8000-000000000001");
  // Has to match the writer's naming exactly: a dot, the target name, the process id, the UUID and
  // `.tmp`. If that form changes, the link no longer collides and the expected failure does not
  // come.
  const std::string planted = "t.json." + std::to_string(::getpid()) + "-" + uuid.text() + ".tmp";
  ASSERT_EQ(::symlink((folder / "outside").c_str(), (folder / ("." + planted)).c_str()), 0);
  FaultInjectingSystemCalls calls;
  // Makes the otherwise random part of the temporary name predictable, so the link can wait there.
  calls.fixNextUuid(uuid);
  ScopedSystemCalls scope(calls);
  EXPECT_THROW(
      SettingsMigration::replaceAtomically(byteSpan("new"), folder.url("t.json"), std::nullopt, {}),
      Failure);
  EXPECT_EQ(Folder::read(folder / "outside"), "untouched");
  EXPECT_FALSE(Folder::exists(folder / "t.json"));
}

TEST(WriteBeside, FolderFormForOtherCallersTakesAModeAndOneComponent) {
  Folder folder;
  // The mode asked for here replaces the 0600 that the URL form gives.
  SettingsMigration::replaceAtomically(folder.path(), "prefs.json", byteSpan("{}"), {0644, true});
  EXPECT_EQ(Folder::mode(folder / "prefs.json"), 0644u);
  EXPECT_EQ(Folder::read(folder / "prefs.json"), "{}");
  // A name must stay directly inside the folder: empty, the folder itself, its parent and a nested
  // path are refused.
  for (const char* name : {"", ".", "..", "a/b"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(SettingsMigration::replaceAtomically(folder.path(), name, byteSpan("x"), {}),
                 Failure);
  }
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"prefs.json"});
}

}  // namespace
}  // namespace vidoduro
