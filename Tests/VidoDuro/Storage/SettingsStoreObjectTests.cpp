/*
 * Exercises loading and writing a settings file in folders on disk, including the copies left
 * beside it. Loading tests arrange files, load them through a SettingsStore, with a fixed clock
 * where names carry a time, and compare the report with what the folder then holds. Writing tests
 * cover the expected-bytes check, symbolic links, a lock held elsewhere, failing system calls and
 * the copy kept of an undecodable file. HeldLock must take the folder's flock before the store
 * call it is meant to obstruct.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "StorageTestFolder.hpp"
#include "VidoDuro/Settings/SettingsTestSupport.hpp"
#include "VidoDuro/Storage/FileURL.hpp"
#include "VidoDuro/Storage/SettingsFileLock.hpp"
#include "VidoDuro/Storage/SettingsStore.hpp"
#include "VidoDuro/Support/FaultInjectingSystemCalls.hpp"
#include "VidoDuro/Support/Sha256.hpp"

namespace vidoduro {
namespace {

using storagetest::Folder;
using Report = SettingsStore::LoadReport;
using Result = SettingsStore::LoadResult;
using StoreError = SettingsStore::StoreError;

// The fraction shows that names drop it: 1700000000.75 appears as 1700000000, not rounded up to
// 1700000001.
constexpr double fixedNow = 1700000000.75;
const std::string corruptName = "settings.corrupt-1700000000.json";

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Puts count unreadable tiles at the head of the first items array. The text must contain
// "items":[ without spaces; that is nine characters, so + 9 lands just behind the bracket. Each
// tile ends in a comma, so the array must already hold a tile for the JSON to stay valid. The
// digit from i completes the twelve digits of the last id group, so count may be at most 10.
std::string withUnreadableTiles(int count) {
  std::string text = settingstest::tabsDocument();
  for (int i = 0; i < count; ++i)
    text.insert(text.find("\"items\":[") + 9, "{\"id\":\"00000000-0000-4000-8000-00000000090" +
                                                  std::to_string(i) + "\",\"kind\":\"hologram\"},");
  return text;
}

// Holds the flock of a folder through a descriptor of its own, as another process would.
class HeldLock {
 public:
  // A flock belongs to the open file description, so this separate open conflicts with the store's
  // lock even inside one process. LOCK_NB turns a folder that is already locked into a test
  // failure instead of a hang.
  explicit HeldLock(const std::string& folder)
      : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY)) {
    EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0);
  }
  ~HeldLock() { release(); }
  // Closing the only descriptor drops the lock. The -1 lets a test release early without the
  // destructor closing a reused descriptor number later.
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// Plain text is moved aside only when the lock is free and the target name unused. In the other
// failing rows the report is corrupt without a new place, and the original stays under its name.
TEST(SettingsStoreLoading, FailureTable) {
  struct Row {
    const char* name;
    std::function<void(const Folder&)> arrange;
    Result expected;  // movedTo as a name inside the folder
    std::vector<std::string> entriesAfter;
    bool lockHeld = false;
  };
  const auto aside = [](const Folder& f) { return FileURL::fromPath(f / corruptName); };
  Folder probe;  // only for building expected URLs below per row
  (void)probe;
  const Row rows[] = {
      {"no file", [](const Folder&) {}, Result::missing(), {}},
      {"plain text moved aside",
       [](const Folder& f) { Folder::write(f / "settings.json", "plain"); },
       Result::corrupt(URL{}),
       {corruptName}},
      {"undecodable but names the tabs schema",
       [](const Folder& f) {
         Folder::write(f / "settings.json", settingstest::tabsDocument("", 7));
       },
       Result::corrupt(std::nullopt),
       {"settings.json"}},
      {"a folder at the path",
       [](const Folder& f) { std::filesystem::create_directory(f / "settings.json"); },
       Result::corrupt(std::nullopt),
       {"settings.json"}},
      {"lock held elsewhere",
       [](const Folder& f) { Folder::write(f / "settings.json", "plain"); },
       Result::corrupt(std::nullopt),
       {"settings.json"},
       true},
      {"moved-aside name taken",
       [](const Folder& f) {
         Folder::write(f / "settings.json", "plain");
         Folder::write(f / corruptName, "earlier");
       },
       Result::corrupt(std::nullopt),
       {corruptName, "settings.json"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Folder folder;
    row.arrange(folder);
    SettingsStore store(folder.url("settings.json"), [] { return fixedNow; });
    int calls = 0;
    bool presentAtCallback = false;
    // The callback has to run once for each failed read and before the file is moved, so it looks
    // for the original while it runs. A missing file is no failure and must not trigger it.
    store.willRecoverUnreadable = [&] {
      ++calls;
      presentAtCallback = Folder::exists(folder / "settings.json");
    };
    std::optional<HeldLock> held;
    if (row.lockHeld) held.emplace(folder.path());
    const Report report = store.loadReporting();
    Result expected = row.expected;
    // The URL in the table only marks that the file moves. Its real place depends on the folder
    // made for this row, so it is filled in here.
    if (auto* c = std::get_if<Result::Corrupt>(&expected.value); c && c->movedTo)
      c->movedTo = aside(folder);
    EXPECT_EQ(report.result, expected);
    EXPECT_EQ(report.dropped, 0);
    EXPECT_FALSE(report.bytes);
    EXPECT_EQ(calls, row.expected.is<Result::Missing>() ? 0 : 1);
    if (calls) EXPECT_TRUE(presentAtCallback);
    EXPECT_EQ(folder.entries(), row.entriesAfter);
  }
}

TEST(SettingsStoreLoading, MissingFolderIsNotCreated) {
  Folder folder;
  SettingsStore store(folder.url("deeper/settings.json"));
  EXPECT_EQ(store.load(), Result::missing());
  EXPECT_FALSE(Folder::exists(folder / "deeper"));
}

TEST(SettingsStoreLoading, DroppedEntriesKeepOneUnreadCopy) {
  Folder folder;
  const std::string text = withUnreadableTiles(2);
  Folder::write(folder / "settings.json", text);
  SettingsStore store(folder.url("settings.json"), [] { return fixedNow; });
  const Report first = store.loadReporting();
  ASSERT_TRUE(first.result.is<Result::Loaded>());
  EXPECT_EQ(first.dropped, 2);
  EXPECT_EQ(first.bytes, bytesOf(text));
  const std::string unread = folder / "settings.unread-1700000000.json";
  EXPECT_EQ(first.unreadCopy, FileURL::fromPath(unread));
  EXPECT_EQ(Folder::read(unread), text);
  EXPECT_EQ(Folder::mode(unread), 0600u);
  EXPECT_EQ(store.loadReporting().unreadCopy, first.unreadCopy);
}

// The name with the time alone is taken, so the copy goes to one that also carries the SHA-256 of
// the bytes, and the other file stays untouched.
TEST(SettingsStoreLoading, ANameHoldingOtherBytesIsNeverReportedAsTheCopy) {
  Folder folder;
  const std::string text = withUnreadableTiles(1);
  Folder::write(folder / "settings.json", text);
  Folder::write(folder / "settings.unread-1700000000.json", "someone else's");
  SettingsStore store(folder.url("settings.json"), [] { return fixedNow; });
  const Report report = store.loadReporting();
  EXPECT_TRUE(report.result.is<Result::Loaded>());
  EXPECT_EQ(report.dropped, 1);
  const std::string expected =
      folder / ("settings.unread-1700000000-" + Sha256::hexDigest(text) + ".json");
  EXPECT_EQ(report.unreadCopy, FileURL::fromPath(expected));
  EXPECT_EQ(Folder::read(expected), text);
  EXPECT_EQ(Folder::read(folder / "settings.unread-1700000000.json"), "someone else's");

  // The same bytes in a file of another mode are no proper copy either.
  Folder other;
  Folder::write(other / "settings.json", text);
  Folder::write(other / "settings.unread-1700000000.json", text, 0644);
  SettingsStore second(other.url("settings.json"), [] { return fixedNow; });
  EXPECT_NE(second.loadReporting().unreadCopy, other.url("settings.unread-1700000000.json"));
}

// A version of 1 or 2, or none at all, marks an older document that gets a copy; version 5 does
// not. insert(1, ...) puts the field just behind the opening brace.
TEST(SettingsStoreLoading, Before10CopyOnceForOlderDocuments) {
  struct Row {
    const char* name;
    std::string text;
    bool copied;
  };
  const Row rows[] = {
      {"version 2", R"({"version":2,"docks":[]})", true},
      {"no version", R"({"docks":[]})", true},
      {"version 5", settingstest::tabsDocument().insert(1, "\"version\":5,"), false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Folder folder;
    Folder::write(folder / "settings.json", row.text);
    SettingsStore store(folder.url("settings.json"));
    const Report report = store.loadReporting();
    ASSERT_TRUE(report.result.is<Result::Loaded>());
    EXPECT_EQ(report.before10Copy.has_value(), row.copied);
    if (!row.copied) continue;
    EXPECT_EQ(Folder::read(folder / "settings.before-1.0.json"), row.text);
    EXPECT_EQ(store.loadReporting().before10Copy, report.before10Copy);
    // Other older bytes later leave the first copy alone and are kept under their digest.
    const std::string later = settingstest::tabsDocument().insert(1, "\"version\":1,");
    Folder::write(folder / "settings.json", later);
    EXPECT_EQ(store.loadReporting().before10Copy,
              folder.url("settings.before-1.0-" + Sha256::hexDigest(later) + ".json"));
    EXPECT_EQ(Folder::read(folder / "settings.before-1.0.json"), row.text);
  }
}

// The second argument is what the caller believes the file holds, with nullopt for no file. Here a
// is created, nullopt is then refused because a exists, and b replaces a. Expecting a again is a
// conflict since b is there, and expecting b after the file is removed fails without creating
// anything.
TEST(SettingsStoreWriting, CompareAndSwap) {
  Folder folder;
  SettingsStore store(folder.url("settings.json"));
  const Bytes a = bytesOf(settingstest::tabsDocument());
  const Bytes b = bytesOf(settingstest::tabsDocument(",\"showBadges\":false"));
  store.write(a, std::nullopt, 0);
  EXPECT_EQ(Folder::read(folder / "settings.json"), std::string(a.begin(), a.end()));
  EXPECT_EQ(Folder::mode(folder / "settings.json"), 0600u);
  EXPECT_THROW(store.write(b, std::nullopt, 0), StoreError);
  store.write(b, a, 0);
  try {
    store.write(a, a, 0);
    ADD_FAILURE() << "replaced bytes it did not expect";
  } catch (const StoreError& error) {
    EXPECT_EQ(error, StoreError::conflict());
  }
  EXPECT_EQ(Folder::read(folder / "settings.json"), std::string(b.begin(), b.end()));
  std::filesystem::remove(folder / "settings.json");
  EXPECT_THROW(store.write(a, b, 0), StoreError);
  EXPECT_EQ(folder.entries(), std::vector<std::string>{});
}

// Renaming a new file over settings.json would replace the link itself, so the write has to reach
// the link's target.
TEST(SettingsStoreWriting, ALinkedPathIsWrittenThroughAndStaysALink) {
  Folder folder;
  Folder::write(folder / "real/settings.json", "old");
  std::filesystem::create_symlink(folder / "real/settings.json", folder / "settings.json");
  SettingsStore store(folder.url("settings.json"));
  store.write(bytesOf("new"));
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "settings.json"));
  EXPECT_EQ(Folder::read(folder / "real/settings.json"), "new");
}

TEST(SettingsStoreWriting, OnTheInitialThreadTheLockIsTriedOnce) {
  // On Linux the two ids are equal only on the initial thread of a process; the single lock
  // attempt counted below depends on running there.
  ASSERT_EQ(::gettid(), ::getpid());
  Folder folder;
  Folder::write(folder / "settings.json", "old");
  SettingsStore store(folder.url("settings.json"));
  HeldLock held(folder.path());
  // HeldLock has already taken its lock through the plain flock call, so the count covers the
  // store's attempts alone.
  FaultInjectingSystemCalls calls;
  {
    ScopedSystemCalls installed(calls);
    EXPECT_THROW(store.write(bytesOf("new")), SettingsFileLock::Failure);
  }
  EXPECT_EQ(calls.count(SystemCall::flock), 1);
  EXPECT_EQ(Folder::read(folder / "settings.json"), "old");

  // Another thread waits for the holder.
  std::thread writer([&] { store.write(bytesOf("new")); });
  // The pause gives the writer time to run into the held lock. The release must come before
  // join(), which would otherwise wait for a writer that is itself waiting. An exception from the
  // write would leave the thread function and end the program.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  held.release();
  writer.join();
  EXPECT_EQ(Folder::read(folder / "settings.json"), "new");
}

TEST(SettingsStoreWriting, RefusedWritesLeaveEveryFileAsItWas) {
  Folder folder;
  Folder::write(folder / "settings.json", "old");
  SettingsStore store(folder.url("settings.json"));
  try {
    store.write(Bytes(4194305, ' '));
    ADD_FAILURE();
  } catch (const StoreError& error) {
    EXPECT_EQ(error, StoreError::tooLarge(4194305));
  }
  const SystemCall failing[] = {SystemCall::write, SystemCall::fsync, SystemCall::renameat,
                                SystemCall::fchmod};
  // Each round breaks a different step of the write with EIO. The checks after the loop see what
  // all four rounds left: the old bytes, and no temporary file beside them.
  for (const auto call : failing) {
    FaultInjectingSystemCalls calls;
    calls.add(FaultInjectingSystemCalls::Fault::failing(call, EIO, 1));
    ScopedSystemCalls installed(calls);
    EXPECT_ANY_THROW(store.write(bytesOf("new")));
  }
  EXPECT_EQ(Folder::read(folder / "settings.json"), "old");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"settings.json"});
}

TEST(SettingsStoreWriting, AnUndecodableTabsFileIsKeptBeforeItIsReplaced) {
  Folder folder;
  const std::string newer = settingstest::tabsDocument("", 7);
  Folder::write(folder / "settings.json", newer);
  SettingsStore store(folder.url("settings.json"));
  // Schema 7 cannot be decoded, so loading leaves the file in place; saving then keeps its bytes
  // under their digest when the new settings take the name.
  EXPECT_TRUE(store.load().is<Result::Corrupt>());
  store.save(DockSettings());
  const std::string kept =
      folder / ("settings.json.before-tabs-v5-" + Sha256::hexDigest(newer) + ".json");
  EXPECT_EQ(Folder::read(kept), newer);
  EXPECT_EQ(Folder::mode(kept), 0600u);
  // A later write keeps that copy as it is and makes no other.
  store.save(DockSettings());
  EXPECT_EQ(folder.entries().size(), 2u);
}

}  // namespace
}  // namespace vidoduro
