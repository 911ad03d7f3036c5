/*
 * Pins down the contract of file-backed preference domains: set and remove change only one domain
 * object's own view, and synchronize() merges those pending changes into the file. Several tests
 * open a second domain object on the same root, because only another reader proves what was
 * stored. The failure cases check both that synchronize() returns false and that what was on disk
 * stays as it was. The last test covers the in-memory domain, whose switches provoke the same
 * kinds of refusal without a file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include <unistd.h>

#include "Platform/Preferences/PreferenceDomain.hpp"
#include "Platform/TempFolder.hpp"

namespace {

using platform::FilePreferences;
using platform::MemoryPreferenceDomain;
using platformtest::TempFolder;
namespace json = vidoduro::json;

TEST(FilePreferences, StoresDomainsAsFilesThatAnotherReaderSees) {
  TempFolder temp;
  // Neither level of this path exists yet, so the first write has to create the whole chain of
  // folders.
  const std::string root = temp / "config/Pelmora";
  FilePreferences preferences(root);
  auto dock = preferences.domain("com.apple.dock");
  ASSERT_TRUE(dock);
  EXPECT_TRUE(dock->set("autohide", json::Value(true)));
  EXPECT_TRUE(dock->set("autohide-delay", json::Value(1000.0)));
  EXPECT_EQ(dock->copy("autohide"), json::Value(true));  // seen before it is stored
  ASSERT_TRUE(dock->synchronize());

  // The FilePreferences temporary dies at the end of this statement, so a domain must stay usable
  // without the object that handed it out.
  auto again = FilePreferences(root).domain("com.apple.dock");
  EXPECT_EQ(again->copy("autohide"), json::Value(true));
  EXPECT_EQ(again->copy("autohide-delay")->asDouble(), 1000.0);
  EXPECT_FALSE(again->copy("launchanim"));

  // Only the domain's file is left: no temporary file beside it.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(root)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"com.apple.dock.json"});
  // Masking with perms::all drops the set-user-ID, set-group-ID and sticky bits are not part of it
  // only through the kind bits; what remains must be exactly read and write for the owner, nothing
  // for group or others.
  EXPECT_EQ(std::filesystem::status(root + "/com.apple.dock.json").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// Both objects open the same domain and hold their own pending changes. A synchronize() must
// therefore read the file again and apply only its own changed keys; writing out its whole view
// would drop what the other object stored in between.
TEST(FilePreferences, SynchronizeKeepsKeysOthersStoredMeanwhile) {
  TempFolder temp;
  FilePreferences preferences(temp / "p");
  auto mine = preferences.domain("helper");
  auto theirs = preferences.domain("helper");
  theirs->set("other", json::Value("kept"));
  ASSERT_TRUE(theirs->synchronize());
  mine->set("savedSystemDockAutohide", json::Value(false));
  ASSERT_TRUE(mine->synchronize());
  EXPECT_EQ(mine->copy("other"), json::Value("kept"));
  // Nothing is pending in theirs at this point, so the call works as a plain refresh that picks up
  // the key stored by mine.
  ASSERT_TRUE(theirs->synchronize());
  EXPECT_EQ(theirs->copy("savedSystemDockAutohide"), json::Value(false));

  mine->remove("other");
  ASSERT_TRUE(mine->synchronize());
  // A removal travels the same way as a value. theirs once set this key itself, and repeating that
  // old set here would bring the key back.
  ASSERT_TRUE(theirs->synchronize());
  EXPECT_FALSE(theirs->copy("other"));
}

TEST(FilePreferences, UnreadableFileReadsEmptyAndIsReplacedOnlyByAWrite) {
  TempFolder temp;
  const auto file = temp.path() / "p" / "com.apple.dock.json";
  // The texts fail in three ways: no JSON at all, valid JSON whose top level is an array, and an
  // object cut off inside a literal. The loop reuses one file, so the last text is what the code
  // after it finds.
  for (const std::string text : {"not json", "[1, 2]", "{\"autohide\": tru"}) {
    SCOPED_TRACE(text);
    TempFolder::write(file, text);
    auto dock = FilePreferences((temp.path() / "p").string()).domain("com.apple.dock");
    EXPECT_FALSE(dock->copy("autohide"));
    EXPECT_TRUE(dock->synchronize());  // nothing pending: the file is left as it is
    EXPECT_EQ(TempFolder::read(file), text);
  }
  auto dock = FilePreferences((temp.path() / "p").string()).domain("com.apple.dock");
  dock->set("autohide", json::Value(false));
  ASSERT_TRUE(dock->synchronize());
  EXPECT_EQ(TempFolder::read(file), "{\n  \"autohide\" : false\n}\n");
  // What the damaged file held is kept beside it, not lost.
  EXPECT_EQ(TempFolder::read(file.string() + ".damaged"), "{\"autohide\": tru");
}

// Unlike damaged content, which is known and can be set aside, the content here is unknown.
// synchronize() must then fail and leave the path alone, yet keep the change for a later try.
TEST(FilePreferences, AFileThatCannotBeReadNowIsNeverReplaced) {
  TempFolder temp;
  const std::string root = temp / "p";
  {
    // A folder where the domain's file should be: reading it fails.
    std::filesystem::create_directories(root + "/d.json");
    auto domain = FilePreferences(root).domain("d");
    domain->set("a", json::Value(1));
    EXPECT_FALSE(domain->synchronize());
    EXPECT_TRUE(std::filesystem::is_directory(root + "/d.json"));
    // std::filesystem::remove deletes a folder only when it is empty, so this step also fails if
    // the refused synchronize() left something inside it.
    std::filesystem::remove(root + "/d.json");
    ASSERT_TRUE(domain->synchronize());  // the change was kept pending and goes in now
    EXPECT_EQ(FilePreferences(root).domain("d")->copy("a"), json::Value(1));
  }
  if (::geteuid() != 0) {
    // A file its owner may not read (the superuser reads every file, so only checked without).
    TempFolder::write(root + "/e.json", "{\"kept\": true}");
    std::filesystem::permissions(root + "/e.json", std::filesystem::perms::none);
    auto domain = FilePreferences(root).domain("e");
    domain->set("a", json::Value(1));
    EXPECT_FALSE(domain->synchronize());
    // Owner access has to return before the read below; otherwise the stream would not open and
    // read() would give an empty string.
    std::filesystem::permissions(root + "/e.json", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(TempFolder::read(root + "/e.json"), "{\"kept\": true}");
  }
}

TEST(FilePreferences, FailedWriteKeepsTheOldFileAndTheChangesPending) {
  TempFolder temp;
  const std::string root = temp / "p";
  FilePreferences preferences(root);
  auto domain = preferences.domain("d");
  domain->set("a", json::Value(1));
  ASSERT_TRUE(domain->synchronize());
  const std::string before = TempFolder::read(root + "/d.json");

  domain->set("b", json::Value(std::nan("")));  // cannot be written as JSON
  EXPECT_FALSE(domain->synchronize());
  EXPECT_EQ(TempFolder::read(root + "/d.json"), before);

  // A root that cannot be made refuses the write too.
  TempFolder::write(temp.path() / "file", "x");
  // The parent is a regular file, so no folder can be made below it, not even by the superuser.
  auto blocked = FilePreferences(temp / "file/sub").domain("d");
  blocked->set("a", json::Value(1));
  EXPECT_FALSE(blocked->synchronize());
}

TEST(FilePreferences, RefusesNamesThatAreNotDomains) {
  TempFolder temp;
  FilePreferences preferences(temp / "p");
  // The explicit length 3 keeps the embedded NUL. Built from the literal alone, the string would
  // stop after "a" and test a different name.
  for (const std::string& name : std::vector<std::string>{"", ".", "..", "../escape", "a/b", std::string("a\0b", 3)}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(preferences.domain(name));
  }
  EXPECT_TRUE(preferences.domain("com.Orvell.Pelmora.Helper"));
}

TEST(FilePreferences, DefaultRootFollowsTheXdgConfigFolder) {
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  const char* oldHome = std::getenv("HOME");
  // Copied at once, because setenv and unsetenv may invalidate what getenv returned. The old
  // pointers are later only compared with null, which tells an unset variable from an empty one.
  const std::string savedConfig = oldConfig ? oldConfig : "", savedHome = oldHome ? oldHome : "";
  struct Case {
    const char* config;
    const char* home;
    std::optional<std::string> root;
  };
  // An absolute XDG folder wins over HOME. A relative one is ignored as if unset, so "relative"
  // gives the path under /home/r/.config, and with neither variable there is no root.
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
  oldConfig ? ::setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
  oldHome ? ::setenv("HOME", savedHome.c_str(), 1) : ::unsetenv("HOME");
}

TEST(MemoryPreferenceDomain, SwitchesRefuseWritesOrSynchronisation) {
  MemoryPreferenceDomain domain;
  domain.set("a", json::Value(true));
  ASSERT_TRUE(domain.synchronize());

  domain.setSynchronizeFails(true);
  domain.set("a", json::Value(false));
  EXPECT_FALSE(domain.synchronize());
  // stored() shows what the last successful synchronize() left, so "a" is still true here although
  // false is pending.
  EXPECT_EQ(domain.stored(), (json::Value::Object{{"a", json::Value(true)}}));

  domain.setSynchronizeFails(false);
  domain.setWritesFail(true);
  EXPECT_FALSE(domain.set("b", json::Value(1)));
  EXPECT_FALSE(domain.remove("a"));
  EXPECT_FALSE(domain.copy("b"));
  // Refused calls are logged too, marked as such and in call order, while copy() leaves no entry.
  EXPECT_EQ(domain.calls(), (std::vector<std::string>{"set a true", "synchronize", "set a false",
                                                       "synchronize refused", "set b 1 refused", "remove a refused"}));
}

}  // namespace
