/*
 * Exercises preference domains that are kept as JSON files. `set` and `remove` change what `copy`
 * answers at once, while `synchronize` merges the pending changes with what is on disk and
 * replaces the file. The tests use real folders, child processes, file size limits and injected
 * system call faults to see what each outcome leaves behind. One rule runs through them: when
 * `synchronize` fails, the changes stay pending and a later call on the same domain object can
 * store them.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <limits>
#include <thread>

#include "Platform/ChildProcess.hpp"
#include "Platform/Preferences/FilePreferences.hpp"
#include "Platform/TempFolder.hpp"
#include "VidoDuro/Support/FaultInjectingSystemCalls.hpp"
#include "VidoDuro/Support/JsonDecoder.hpp"

namespace {

using platform::FilePreferences;
using platformtest::ChildProcess;
using platformtest::TempFolder;
namespace fs = std::filesystem;
namespace json = vidoduro::json;

// Sorted because a directory iterator gives names in no particular order, while the tests compare
// with fixed lists.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The keys of a domain file as another process would read them.
std::vector<std::string> keysOnDisk(const fs::path& file) {
  // Reads the file itself instead of asking a domain, whose `copy` would also show changes that
  // are not stored yet. The keys are not sorted, so tests that compare whole lists also rely on
  // the order in which members are visited.
  const std::string text = TempFolder::read(file);
  const auto document = json::Document::parse(text);
  std::vector<std::string> keys;
  document.root().forEachMember(
      [&](std::string_view key, const json::Decoder&) { keys.emplace_back(key); });
  return keys;
}

TEST(FilePreferences, StoresDomainsAsFilesThatAnotherReaderSees) {
  TempFolder temp;
  const std::string root = temp / "config/Pelmora";
  {
    // The block drops the test's reference to the domain. A second lookup while it lived would
    // return the same object and prove nothing about the file.
    auto dock = FilePreferences(root).domain("com.apple.dock");
    ASSERT_TRUE(dock);
    EXPECT_TRUE(dock->set("autohide", json::Value(true)));
    EXPECT_TRUE(dock->set("autohide-delay", json::Value(1000.0)));
    EXPECT_EQ(dock->copy("autohide"), json::Value(true));  // seen before it is stored
    ASSERT_TRUE(dock->synchronize());
  }
  auto again = FilePreferences(root).domain("com.apple.dock");
  EXPECT_EQ(again->copy("autohide"), json::Value(true));
  EXPECT_EQ(again->copy("autohide-delay")->asDouble(), 1000.0);
  EXPECT_FALSE(again->copy("launchanim"));

  // The domain's file and its lock file, no temporary beside them; only the owner may read.
  EXPECT_EQ(namesIn(root),
            (std::vector<std::string>{"com.apple.dock.json", "com.apple.dock.json.lock"}));
  for (const std::string name : {"com.apple.dock.json", "com.apple.dock.json.lock"}) {
    // The mask leaves only the permission bits, so the comparison is with exactly 0600.
    EXPECT_EQ(fs::status(root + "/" + name).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
  }
}

TEST(FilePreferences, OneDomainObjectPerFileInAProcess) {
  TempFolder temp;
  const std::string root = temp / "p";
  // These are pointer comparisons: the same root and name give the same object even through
  // separate FilePreferences, and a change in either gives another one.
  auto first = FilePreferences(root).domain("d");
  EXPECT_EQ(first, FilePreferences(root).domain("d"));
  EXPECT_NE(first, FilePreferences(root).domain("e"));
  EXPECT_NE(first, FilePreferences(temp / "q").domain("d"));

  // Writers on two threads, each through its own `domain` call, lose nothing.
  constexpr int keysPerThread = 100;
  // The prefixes keep the two key sets apart, a0 to a99 and b0 to b99, so a total below 200 would
  // mean that one thread's write dropped the other's.
  auto writer = [&](char prefix) {
    auto domain = FilePreferences(root).domain("d");
    for (int i = 0; i < keysPerThread; ++i) {
      domain->set(std::string(1, prefix) + std::to_string(i), json::Value(i));
      domain->synchronize();
    }
  };
  std::thread a(writer, 'a'), b(writer, 'b');
  a.join();
  b.join();
  EXPECT_EQ(keysOnDisk(root + "/d.json").size(), 2u * keysPerThread);
}

TEST(FilePreferences, SynchronizeKeepsKeysOthersStoredMeanwhile) {
  TempFolder temp;
  const std::string root = temp / "p";
  auto mine = FilePreferences(root).domain("helper");
  // A separate process is needed here, because a second lookup in this one would return `mine`
  // itself.
  ChildProcess other([&] {
    auto theirs = FilePreferences(root).domain("helper");
    theirs->set("other", json::Value("kept"));
    return theirs->synchronize() ? 0 : 1;
  });
  ASSERT_EQ(other.wait(), 0);
  // Only this key is pending in `mine`, so "other" can survive the write only by being merged in
  // from the file.
  mine->set("savedSystemDockAutohide", json::Value(false));
  ASSERT_TRUE(mine->synchronize());
  EXPECT_EQ(mine->copy("other"), json::Value("kept"));
  EXPECT_EQ(keysOnDisk(root + "/helper.json"),
            (std::vector<std::string>{"other", "savedSystemDockAutohide"}));

  // A removal is a pending change too: the merge must not bring the key back from the file,
  // although another process stored it.
  mine->remove("other");
  ASSERT_TRUE(mine->synchronize());
  EXPECT_EQ(keysOnDisk(root + "/helper.json"), std::vector<std::string>{"savedSystemDockAutohide"});
}

TEST(FilePreferences, TwoProcessesWritingAtOnceLoseNoKeys) {
  TempFolder temp;
  const std::string root = temp / "p";
  constexpr int keysPerProcess = 500;
  auto writer = [&](const std::string& prefix) {
    // `prefix` is copied because the returned lambda outlives the argument that the reference is
    // bound to.
    return [&root, prefix] {
      auto domain = FilePreferences(root).domain("shared");
      int failures = 0;
      // Stored in batches: each write is flushed to disk, and what matters is that the two
      // processes' read-merge-replace rounds overlap.
      for (int i = 0; i < keysPerProcess; ++i) {
        if (!domain->set(prefix + std::to_string(i), json::Value(i))) ++failures;
        // Runs after i = 9, 19 and so on up to 499, so the last batch is stored as well and each
        // process makes 50 rounds.
        if (i % 10 == 9 && !domain->synchronize()) ++failures;
      }
      return failures == 0 ? 0 : 1;
    };
  };
  // Both children are set up before the first wait, so that their rounds can overlap.
  ChildProcess first(writer("first-")), second(writer("second-"));
  EXPECT_EQ(first.wait(), 0);
  EXPECT_EQ(second.wait(), 0);
  const std::vector<std::string> keys = keysOnDisk(root + "/shared.json");
  EXPECT_EQ(keys.size(), 2u * keysPerProcess);
  for (const std::string key : {"first-0", "first-499", "second-0", "second-499"}) {
    EXPECT_TRUE(std::find(keys.begin(), keys.end(), key) != keys.end()) << key;
  }
}

TEST(FilePreferences, RefusesNumbersThatCannotBeStoredAtAnyDepth) {
  // JSON has no notation for these values. They must be refused by `set`, since one accepted into
  // the pending changes would get in the way of each later write.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    json::Value value;
  } refused[] = {
      {"NaN", json::Value(nan)},
      {"infinity", json::Value(infinity)},
      {"minus infinity", json::Value(-infinity)},
      {"in a list", json::Value::array().push(1).push(nan)},
      {"in a dictionary in a list",
       json::Value::array().push(json::Value::object().set("x", infinity))},
      {"deep in dictionaries",
       json::Value::object().set(
           "a", json::Value::object().set("b", json::Value::array().push(-infinity)))},
  };
  TempFolder temp;
  const std::string root = temp / "p";
  auto domain = FilePreferences(root).domain("d");
  // Pending before the refusals, to show that they do not disturb changes already taken.
  ASSERT_TRUE(domain->set("kept", json::Value(1)));
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(domain->set("bad", c.value));
    EXPECT_FALSE(domain->copy("bad"));
  }
  EXPECT_TRUE(domain->set(
      "nested", json::Value::object().set("a", json::Value::array().push(2.5).push("t"))));
  // What was taken is still written: the domain is not wedged by what it refused.
  ASSERT_TRUE(domain->synchronize());
  EXPECT_EQ(keysOnDisk(root + "/d.json"), (std::vector<std::string>{"kept", "nested"}));
  EXPECT_TRUE(domain->set("later", json::Value(true)));
  EXPECT_TRUE(domain->synchronize());
}

TEST(FilePreferences, UnreadableFileReadsEmptyAndIsReplacedOnlyByAWrite) {
  TempFolder temp;
  const auto file = temp.path() / "p" / "com.apple.dock.json";
  // Three ways to be unusable: no JSON at all, valid JSON whose root is not an object, and an
  // object that is cut short.
  for (const std::string text : {"not json", "[1, 2]", "{\"autohide\": tru"}) {
    SCOPED_TRACE(text);
    TempFolder::write(file, text);
    // Looked up anew in each pass, after the text is written, so that the domain meets this pass's
    // file.
    auto dock = FilePreferences((temp.path() / "p").string()).domain("com.apple.dock");
    EXPECT_FALSE(dock->copy("autohide"));
    EXPECT_TRUE(dock->synchronize());  // nothing pending: the file is left as it is
    EXPECT_EQ(TempFolder::read(file), text);
  }
  // The file still holds the last text of the loop, the object that is cut short, which is why the
  // ".damaged" copy is compared with that one.
  auto dock = FilePreferences((temp.path() / "p").string()).domain("com.apple.dock");
  dock->set("autohide", json::Value(false));
  ASSERT_TRUE(dock->synchronize());
  EXPECT_EQ(TempFolder::read(file), "{\n  \"autohide\" : false\n}\n");
  // What the damaged file held is kept beside it, not lost.
  EXPECT_EQ(TempFolder::read(file.string() + ".damaged"), "{\"autohide\": tru");
}

TEST(FilePreferences, AFileThatCannotBeReadNowIsNeverReplaced) {
  TempFolder temp;
  const std::string root = temp / "p";
  {
    // A folder where the domain's file should be: reading it fails.
    fs::create_directories(root + "/d.json");
    // A failed read differs from damaged text: the contents are unknown, so even a pending change
    // must not replace what is there.
    auto domain = FilePreferences(root).domain("d");
    domain->set("a", json::Value(1));
    EXPECT_FALSE(domain->synchronize());
    EXPECT_TRUE(fs::is_directory(root + "/d.json"));
    fs::remove(root + "/d.json");
    ASSERT_TRUE(domain->synchronize());  // the change was kept pending and goes in now
    EXPECT_EQ(keysOnDisk(root + "/d.json"), std::vector<std::string>{"a"});
  }
  if (::geteuid() != 0) {
    // A file its owner may not read (the superuser reads every file, so only checked without).
    TempFolder::write(root + "/e.json", "{\"kept\": true}");
    fs::permissions(root + "/e.json", fs::perms::none);
    auto domain = FilePreferences(root).domain("e");
    domain->set("a", json::Value(1));
    EXPECT_FALSE(domain->synchronize());
    // Made readable again so that the test itself can check that the contents are unchanged.
    fs::permissions(root + "/e.json", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(TempFolder::read(root + "/e.json"), "{\"kept\": true}");
  }
}

// Runs in a child whose files may not grow past `limit` bytes, as on a full disk: the write
// fails with EFBIG instead of the signal that would end the process.
int withFileSizeLimit(rlim_t limit, const std::function<int()>& body) {
  // The limit and the ignored signal apply to a whole process, so a child keeps them away from the
  // other tests.
  ChildProcess child([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit original{};
    if (::getrlimit(RLIMIT_FSIZE, &original) != 0) return 100;
    rlimit lowered = original;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without special rights.
    lowered.rlim_cur = limit;
    if (::setrlimit(RLIMIT_FSIZE, &lowered) != 0) return 101;
    const int result = body();
    // The body's own code wins over a failure to restore the limit. The codes 100 to 102 mark
    // trouble with the limit itself, apart from the 1 to 7 that the caller's checks return.
    return result != 0 ? result : (::setrlimit(RLIMIT_FSIZE, &original) == 0 ? 0 : 102);
  });
  return child.wait();
}

TEST(FilePreferences, FailedWriteKeepsTheOldFileAndTheChangesPending) {
  TempFolder temp;
  const std::string root = temp / "p";
  {
    auto domain = FilePreferences(root).domain("d");
    domain->set("a", json::Value(1));
    ASSERT_TRUE(domain->synchronize());
  }
  const std::string before = TempFolder::read(root + "/d.json");
  // 65536 bytes against a limit of 4096: the small file with "a" fits, but one that also holds
  // this value cannot.
  const std::string big(64 * 1024, 'x');
  std::string afterRetry;
  // Exit codes name the check that failed.
  const int result = withFileSizeLimit(4096, [&] {
    auto domain = FilePreferences(root).domain("d");
    if (!domain->set("b", json::Value(big))) return 1;
    if (domain->synchronize()) return 2;                         // the write cannot fit
    if (TempFolder::read(root + "/d.json") != before) return 3;  // the old file is intact
    if (namesIn(root) != std::vector<std::string>{"d.json", "d.json.lock"})
      return 4;                                           // no temporary left
    if (domain->copy("b") != json::Value(big)) return 5;  // the change is still seen
    rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    ::getrlimit(RLIMIT_FSIZE, &unlimited);
    // Raises the soft limit to the hard one, so the same domain object can retry with its change
    // still pending.
    unlimited.rlim_cur = unlimited.rlim_max;
    if (::setrlimit(RLIMIT_FSIZE, &unlimited) != 0) return 6;
    if (!domain->synchronize()) return 7;  // and goes in once there is room
    return 0;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(keysOnDisk(root + "/d.json"), (std::vector<std::string>{"a", "b"}));

  // A root that cannot be made refuses the write too.
  TempFolder::write(temp.path() / "file", "x");
  // "file" is a regular file, so no folder can be made beneath it.
  auto blocked = FilePreferences(temp / "file/sub").domain("d");
  blocked->set("a", json::Value(1));
  EXPECT_FALSE(blocked->synchronize());
}

TEST(FilePreferences, EveryFailedStepOfAWriteKeepsTheChangesPending) {
  using vidoduro::FaultInjectingSystemCalls;
  using vidoduro::SystemCall;
  // The last argument of the fsync faults picks the call that fails. The first fsync flushes the
  // new file before the rename and the second flushes the folder after it, so only in the last
  // case does the new file already stand.
  const struct {
    const char* name;
    FaultInjectingSystemCalls::Fault fault;
    bool published;  // the new file already stood when the step failed
  } cases[] = {
      {"disk full", FaultInjectingSystemCalls::Fault::failing(SystemCall::write, ENOSPC), false},
      {"write error", FaultInjectingSystemCalls::Fault::failing(SystemCall::write, EIO), false},
      {"file flush", FaultInjectingSystemCalls::Fault::failing(SystemCall::fsync, EIO, 1), false},
      {"rename", FaultInjectingSystemCalls::Fault::failing(SystemCall::renameat, EIO), false},
      {"folder flush", FaultInjectingSystemCalls::Fault::failing(SystemCall::fsync, EIO, 2), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    const std::string root = temp / "p";
    auto domain = FilePreferences(root).domain("d");
    domain->set("a", json::Value(1));
    // Storing once beforehand also creates the root folder. Otherwise the flush for that folder
    // would come first and shift the fsync numbers used in the table.
    ASSERT_TRUE(domain->synchronize());
    const std::string before = TempFolder::read(root + "/d.json");
    domain->set("b", json::Value(2));
    {
      // The faults last only for this block, so the retry below runs on working calls.
      FaultInjectingSystemCalls faults;
      faults.add(c.fault);
      const vidoduro::ScopedSystemCalls installed(faults);
      EXPECT_FALSE(domain->synchronize());
    }
    EXPECT_EQ(namesIn(root),
              (std::vector<std::string>{"d.json", "d.json.lock"}));  // no temporary left
    // After a failed folder flush the rename has already happened, so the old text is not expected
    // there.
    if (!c.published) {
      EXPECT_EQ(TempFolder::read(root + "/d.json"), before);
    }
    EXPECT_EQ(domain->copy("b"), json::Value(2));
    // No new `set` comes before this: what gets stored is the change that the failed call left
    // pending.
    ASSERT_TRUE(domain->synchronize());
    EXPECT_EQ(keysOnDisk(root + "/d.json"), (std::vector<std::string>{"a", "b"}));
  }
}

TEST(FilePreferences, FoldersItCreatesAreFlushedIntoTheirParents) {
  TempFolder temp;
  const std::string root = temp / "a/b/Pelmora";
  // No fault is added, so this only counts calls and tracks descriptors.
  vidoduro::FaultInjectingSystemCalls calls;
  const vidoduro::ScopedSystemCalls installed(calls);
  auto domain = FilePreferences(root).domain("d");
  domain->set("k", json::Value(1));
  ASSERT_TRUE(domain->synchronize());
  // Three folders made, each flushed into its parent, then the file and the root flushed.
  EXPECT_EQ(calls.count(vidoduro::SystemCall::fsync), 3 + 2);
  // The folders exist by now, so the second write should need just two flushes, one for the file
  // and one for the root.
  calls.resetCounts();
  domain->set("k", json::Value(2));
  ASSERT_TRUE(domain->synchronize());
  EXPECT_EQ(calls.count(vidoduro::SystemCall::fsync), 2);
  // The domain is still alive here, so this also shows that it keeps no descriptor open between
  // calls, not even for its lock file.
  EXPECT_TRUE(calls.openDescriptors().empty());
}

TEST(FilePreferences, NeverReadsOrWritesThroughALink) {
  TempFolder temp;
  const std::string outside = temp / "outside";
  TempFolder::write(outside + "/keys.json", "{\"foreign\": 1}");
  TempFolder::write(outside + "/bytes.bin", "not json at all");
  // Has the domain's own file name, so that a lookup through the linked root would find real data
  // to read or overwrite.
  TempFolder::write(outside + "/d.json", "{\"foreign\": 2}");
  const struct {
    const char* name;
    std::string root;
    std::function<void(const std::string& root)> arrange;
  } cases[] = {
      {"domain file linked to a JSON file", temp / "a",
       [&](const std::string& root) {
         fs::create_directories(root), fs::create_symlink(outside + "/keys.json", root + "/d.json");
       }},
      {"domain file linked to other bytes", temp / "b",
       [&](const std::string& root) {
         fs::create_directories(root), fs::create_symlink(outside + "/bytes.bin", root + "/d.json");
       }},
      {"domain file linked to nothing", temp / "c",
       [&](const std::string& root) {
         fs::create_directories(root),
             fs::create_symlink(outside + "/missing.json", root + "/d.json");
       }},
      {"root folder linked elsewhere", temp / "e",
       [&](const std::string& root) { fs::create_directory_symlink(outside, root); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange(c.root);
    auto domain = FilePreferences(c.root).domain("d");
    EXPECT_FALSE(domain->copy("foreign"));
    // Damaged text lets `synchronize` succeed when nothing is pending, but a link counts as a
    // failed read and makes it fail even then.
    EXPECT_FALSE(domain->synchronize());  // the read fails
    domain->set("mine", json::Value(true));
    EXPECT_FALSE(domain->synchronize());  // and nothing is written
    // `symlink_status` looks at the link itself, which also works for the link to nothing. In the
    // last case the root is the link, so no file name is added.
    EXPECT_TRUE(
        fs::is_symlink(fs::symlink_status(c.root + (c.root == temp / "e" ? "" : "/d.json"))));
  }
  // The exact list also rules out a lock file or a temporary created through the linked root.
  EXPECT_EQ(namesIn(outside), (std::vector<std::string>{"bytes.bin", "d.json", "keys.json"}));
  EXPECT_EQ(TempFolder::read(outside + "/keys.json"), "{\"foreign\": 1}");
  EXPECT_EQ(TempFolder::read(outside + "/bytes.bin"), "not json at all");
  EXPECT_EQ(TempFolder::read(outside + "/d.json"), "{\"foreign\": 2}");
}

TEST(FilePreferences, RemovesTemporariesKilledWritersLeftOnceTheyAreStale) {
  TempFolder temp;
  const std::string root = temp / "p";
  // An entry goes only if it is old and its name has exactly the form of this domain's
  // temporaries. "d.json.Ab3dE9" fits with six letters or digits, while "notours" is one too long
  // and "Ab3d-9" contains a hyphen. The dotted form needs a number and a UUID before ".tmp".
  const struct {
    const char* name;
    bool old;
    bool removed;
  } entries[] = {
      {"d.json.Ab3dE9", true, true},
      {".d.json.4711-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.tmp", true, true},
      {".d.json.damaged.12-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.tmp", true, true},
      {"d.json.damaged.Qw3rty", true, true},
      {"d.json.Zz9yX8", false, false},  // a writer may still be at work on these
      {".d.json.4712-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.tmp", false, false},
      {"e.json.Ab3dE9", true, false},  // another domain's
      {".e.json.4711-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.tmp", true, false},
      {"d.json.notours", true, false},
      {"d.json.Ab3d-9", true, false},
      {".d.json.x-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.tmp", true, false},
      {".d.json.4711-not-a-uuid.tmp", true, false},
  };
  // Well past the age at which a temporary counts as stale: the next test finds two minutes to be
  // enough.
  const auto longAgo = fs::file_time_type::clock::now() - std::chrono::minutes(5);
  for (const auto& e : entries) {
    TempFolder::write(root + "/" + e.name, "{");
    if (e.old) fs::last_write_time(root + "/" + e.name, longAgo);
  }
  auto domain = FilePreferences(root).domain("d");
  ASSERT_TRUE(domain->synchronize());  // reading alone removes nothing
  // The count equals the number of entries, so the call with nothing pending created no domain
  // file or lock file either.
  EXPECT_EQ(namesIn(root).size(), std::size(entries));
  // The clean-up is part of a real write, so a change has to be pending.
  domain->set("a", json::Value(1));
  ASSERT_TRUE(domain->synchronize());
  for (const auto& e : entries) EXPECT_EQ(fs::exists(root + "/" + e.name), !e.removed) << e.name;
}

TEST(FilePreferences, ATemporaryLeftByAKilledWriterGoesOnceStale) {
  TempFolder temp;
  const std::string root = temp / "p";
  {
    auto domain = FilePreferences(root).domain("d");
    domain->set("a", json::Value(1));
    ASSERT_TRUE(domain->synchronize());
  }
  // Killed after its temporary file is complete, just before the rename.
  ChildProcess killed([&] {
    vidoduro::FaultInjectingSystemCalls calls;
    // Ends the child at its first rename, when the new contents exist only under the temporary
    // name.
    calls.add(
        vidoduro::FaultInjectingSystemCalls::Fault::killing(vidoduro::SystemCall::renameat, 1));
    const vidoduro::ScopedSystemCalls installed(calls);
    auto domain = FilePreferences(root).domain("d");
    domain->set("b", json::Value(2));
    domain->synchronize();
    return 0;
  });
  // A child ended by a signal is reported as 128 plus the signal's number.
  ASSERT_EQ(killed.wait(), 128 + SIGKILL);
  std::vector<std::string> left = namesIn(root);
  // The three are the temporary, the domain file and its lock file.
  ASSERT_EQ(left.size(), 3u);
  const std::string temporary = left[0];  // ".d.json..." sorts first
  EXPECT_EQ(keysOnDisk(root + "/d.json"), std::vector<std::string>{"a"});

  auto domain = FilePreferences(root).domain("d");
  // This write happens while the temporary is still fresh, so it must succeed without touching it.
  domain->set("c", json::Value(3));
  ASSERT_TRUE(domain->synchronize());
  EXPECT_TRUE(fs::exists(root + "/" + temporary)) << "removed while it may still be written";
  // Sets the file's time back instead of waiting for it to age.
  fs::last_write_time(root + "/" + temporary,
                      fs::file_time_type::clock::now() - std::chrono::minutes(2));
  // Another change is needed, because a call with nothing pending would not clean up.
  domain->set("d", json::Value(4));
  ASSERT_TRUE(domain->synchronize());
  EXPECT_EQ(namesIn(root), (std::vector<std::string>{"d.json", "d.json.lock"}));
}

TEST(FilePreferences, RefusesNamesThatAreNotDomains) {
  TempFolder temp;
  FilePreferences preferences(temp / "p");
  // The explicit length keeps the zero byte in the last name. Without it the string would end
  // after "a", which is an ordinary name.
  for (const std::string& name :
       std::vector<std::string>{"", ".", "..", "../escape", "a/b", std::string("a\0b", 3)}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(preferences.domain(name));
  }
  EXPECT_TRUE(preferences.domain("com.Orvell.Pelmora.Helper"));
}

TEST(FilePreferences, DefaultRootFollowsTheXdgConfigFolder) {
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  const char* oldHome = std::getenv("HOME");
  // Copied because `setenv` and `unsetenv` may invalidate what `getenv` returned. The old pointers
  // are used afterwards only to tell whether a variable was set.
  const std::string savedConfig = oldConfig ? oldConfig : "", savedHome = oldHome ? oldHome : "";
  struct Case {
    const char* config;
    const char* home;
    std::optional<std::string> root;
  };
  // A relative XDG_CONFIG_HOME is treated as if it were unset, and with neither variable there is
  // no default root.
  const Case cases[] = {
      {"/x/config", "/home/r", "/x/config/Pelmora"},
      {nullptr, "/home/r", "/home/r/.config/Pelmora"},
      {"relative", "/home/r", "/home/r/.config/Pelmora"},
      {nullptr, nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    c.config ? ::setenv("XDG_CONFIG_HOME", c.config, 1) : ::unsetenv("XDG_CONFIG_HOME");
    c.home ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
    EXPECT_EQ(FilePreferences::defaultRoot(), c.root);
  }
  // The environment belongs to the whole process, so later tests would see the last case. The loop
  // uses EXPECT, which does not leave the function, so a mismatch still gets here.
  oldConfig ? ::setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
  oldHome ? ::setenv("HOME", savedHome.c_str(), 1) : ::unsetenv("HOME");
}

}  // namespace
