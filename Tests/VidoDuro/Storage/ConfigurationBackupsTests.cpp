/*
 * Runs ConfigurationBackups against a real temporary folder. capture checks an export document and
 * writes it with a generation, time, reason and digest into one of five slot files; snapshots
 * lists the valid ones with the newest generation first, and data reads a listed one again. The
 * slot files are the shared state, and an flock on their folder keeps callers apart. Tests
 * therefore edit, add or lock files directly and then look at the listing or at the kind of
 * Failure thrown.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "StorageTestFolder.hpp"
#include "VidoDuro/Exchange/SettingsExport.hpp"
#include "VidoDuro/Settings/SettingsTestSupport.hpp"
#include "VidoDuro/Storage/ConfigurationBackups.hpp"

namespace vidoduro {
namespace {

using storagetest::Folder;
using Reason = ConfigurationBackups::Reason;
using Failure = ConfigurationBackups::Failure;
// Times are plain seconds, so a multiple of this moves the clock by whole days.
constexpr double day = 86400;

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// An export document whose one dock has `marker` as its display key, so backups differ.
Bytes exportDocument(const std::string& marker = "display-1") {
  // The replaced text is ten characters long. The slashes in the home directory are written as \/,
  // and a later test looks for exactly that spelling in the stored file.
  std::string settings = settingstest::tabsDocument();
  settings.replace(settings.find("\"docks\":[]"), 10,
                   "\"docks\":[" + settingstest::dockJSON(1, marker) + "]");
  return bytesOf(R"({"format":"pelmora-export","formatVersion":2,"settings":)" + settings +
                 R"(,"displays":[],"homeDirectory":"\/Users\/me"})");
}

// Catches Failure alone; another exception passes on and fails the test. When nothing is thrown
// the returned io is only a filler, and ADD_FAILURE makes the test fail even where io was
// expected.
Failure::Case failureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Failure& failure) {
    return failure.kind;
  }
  ADD_FAILURE() << "no failure";
  return Failure::Case::io;
}

std::vector<std::int64_t> generations(const std::vector<ConfigurationBackups::Snapshot>& list) {
  std::vector<std::int64_t> out;
  for (const auto& s : list) out.push_back(s.generation);
  return out;
}

TEST(ConfigurationBackups, FirstCaptureMakesAPrivateFolderAndSlotOne) {
  Folder folder;
  // With this mask, plain creation would turn 0700 into 0500 and 0600 into 0400. The exact modes
  // checked below therefore have to be set without regard to the mask. It belongs to the whole
  // process, so it is put back before the checks.
  const mode_t previous = ::umask(0277);
  ConfigurationBackups backups(folder.folderURL());
  EXPECT_TRUE(backups.snapshots().empty());
  backups.capture(exportDocument(), Reason::beforeChange, 1000.5);
  ::umask(previous);
  EXPECT_EQ(Folder::mode(folder / "configuration-backups"), 0700u);
  EXPECT_EQ(Folder::mode(folder / "configuration-backups/backup-1.json"), 0600u);
  const auto list = backups.snapshots();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].id, "backup-1.json");
  EXPECT_EQ(list[0].generation, 1);
  EXPECT_EQ(list[0].createdAt, 1000.5);
  EXPECT_EQ(list[0].reason, Reason::beforeChange);
  // The time of the last daily backup is absent here, as no daily one has been made yet.
  EXPECT_FALSE(list[0].lastDailyAt);
  EXPECT_EQ(backups.data(list[0]),
            bytesOf(Folder::read(folder / "configuration-backups/backup-1.json")));
  // No temporary or lock file may be left beside the slot.
  EXPECT_EQ(Folder::entries(folder / "configuration-backups"),
            std::vector<std::string>{"backup-1.json"});
}

TEST(ConfigurationBackups, RotationAndTheProtectedDailyBackup) {
  Folder folder;
  ConfigurationBackups backups(folder.folderURL());
  for (int i = 0; i < 6; ++i)
    backups.capture(exportDocument("d" + std::to_string(i)), Reason::daily, i * day);
  auto list = backups.snapshots();
  // Five slots hold six captures, so generation 6 has replaced generation 1 and taken over its
  // file, backup-1.json. The file name thus says nothing about age; the generation does.
  EXPECT_EQ(generations(list), (std::vector<std::int64_t>{6, 5, 4, 3, 2}));
  EXPECT_EQ(list[0].id, "backup-1.json");

  // Newest daily is generation 6; with four beforeChange backups on top, the oldest daily (2..5)
  // goes first and generation 6 stays.
  for (int i = 0; i < 5; ++i)
    backups.capture(exportDocument("c" + std::to_string(i)), Reason::beforeChange, 10 * day + i);
  list = backups.snapshots();
  // Generations 7 to 10 replace 2 to 5. For 11 the oldest is 6, but as the newest daily backup it
  // is passed over and 7 goes instead.
  EXPECT_EQ(generations(list), (std::vector<std::int64_t>{11, 10, 9, 8, 6}));
  EXPECT_EQ(list.back().reason, Reason::daily);
  // The newest backup is not a daily one but carries the time of generation 6, made with i = 5.
  EXPECT_EQ(list[0].lastDailyAt, 5 * day);
}

TEST(ConfigurationBackups, NoSlotWhenOnlyTheDailyBackupCouldGo) {
  Folder folder;
  ConfigurationBackups backups(folder.folderURL());
  backups.capture(exportDocument(), Reason::daily, 0);
  // Fills the other four slots with files that are not backups. They are not listed, yet they are
  // not overwritten either, so they use up the space.
  for (int slot = 2; slot <= 5; ++slot)
    Folder::write(folder / ("configuration-backups/backup-" + std::to_string(slot) + ".json"),
                  "junk");
  EXPECT_EQ(failureOf([&] { backups.capture(exportDocument("x"), Reason::beforeChange, 1); }),
            Failure::Case::noAvailableSlot);
  // A new daily backup may replace the old one, since it becomes the newest daily itself.
  backups.capture(exportDocument("y"), Reason::daily, 2);
  EXPECT_EQ(generations(backups.snapshots()), (std::vector<std::int64_t>{2}));
}

TEST(ConfigurationBackups, DailyRuleEvaluatesTheBytesOnlyWhenDue) {
  Folder folder;
  ConfigurationBackups backups(folder.folderURL());
  int made = 0;
  // Counts how often the document is asked for: making it costs work, so a call that is not due
  // must leave it alone.
  const auto document = [&] {
    ++made;
    return exportDocument("d" + std::to_string(made));
  };
  EXPECT_TRUE(backups.captureDailyIfNeeded(document, 0));
  EXPECT_FALSE(backups.captureDailyIfNeeded(document, 3600));
  EXPECT_EQ(made, 1);
  // Exactly one day after the last daily backup counts as due.
  EXPECT_TRUE(backups.captureDailyIfNeeded(document, day));
  EXPECT_EQ(made, 2);
  // A beforeChange backup carries the last daily time forward.
  backups.capture(exportDocument("c"), Reason::beforeChange, day + 10);
  // The last daily backup is 20 seconds old here, although a different kind of backup was written
  // since.
  EXPECT_FALSE(backups.captureDailyIfNeeded(document, day + 20));
  EXPECT_EQ(backups.snapshots()[0].lastDailyAt, day);
}

TEST(ConfigurationBackups, AClockSetBackGivesOneNewDailyBackupNotOnePerCall) {
  Folder folder;
  ConfigurationBackups backups(folder.folderURL());
  for (int i = 0; i < 5; ++i)
    backups.capture(exportDocument("d" + std::to_string(i)), Reason::daily, (20 + i) * day);
  // The daily backups end at day 24 and the clock now says day 17, so the last one lies in the
  // future.
  const double back = (24 - 7) * day;
  int written = 0;
  for (int i = 0; i < 10; ++i)
    written += backups.captureDailyIfNeeded([&] { return exportDocument("b" + std::to_string(i)); },
                                            back + i * 3600)
                   ? 1
                   : 0;
  // The first call writes at day 17, and that becomes the last daily time. The other nine reach
  // only nine hours further. Going by the largest date instead of the newest generation would
  // still find day 24 and write again on each call.
  EXPECT_EQ(written, 1);
  EXPECT_EQ(generations(backups.snapshots()), (std::vector<std::int64_t>{6, 5, 4, 3, 2}));
}

TEST(ConfigurationBackups, AHandEditedPayloadIsUnlistedAndRefused) {
  Folder folder;
  ConfigurationBackups backups(folder.folderURL());
  backups.capture(exportDocument(), Reason::daily, 0);
  backups.capture(exportDocument("two"), Reason::beforeChange, 5);
  const auto before = backups.snapshots();
  const std::string file = folder / "configuration-backups/backup-2.json";
  std::string text = Folder::read(file);
  // Swaps one letter and keeps the length, so the file is still well-formed JSON and only the
  // digest can tell.
  text.replace(text.find("\\/Users\\/me"), 11, "\\/Users\\/he");
  Folder::write(file, text);
  EXPECT_EQ(generations(backups.snapshots()), (std::vector<std::int64_t>{1}));
  // The snapshot was taken before the edit, so data must check the file again and not rely on the
  // earlier listing.
  EXPECT_EQ(failureOf([&] { (void)backups.data(before[0]); }), Failure::Case::invalidBackup);
  // A snapshot can be built by hand, and an id that is not a slot name is refused.
  EXPECT_EQ(failureOf([&] {
              (void)backups.data({"other.json", 1, 0, Reason::daily, "", {}});
            }),
            Failure::Case::invalidBackup);

  // Changing only the metadata keeps the digest but not the snapshot.
  const std::string first = folder / "configuration-backups/backup-1.json";
  std::string edited = Folder::read(first);
  edited.replace(edited.find("\"createdAt\":0"), 13, "\"createdAt\":7");
  Folder::write(first, edited);
  const auto now = backups.snapshots();
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(now[0].createdAt, 7);
  // The file itself is valid and listed with time 7, but the older snapshot says 0. data compares
  // the two, so a caller does not get a backup other than the one it chose.
  EXPECT_EQ(failureOf([&] { (void)backups.data(before[1]); }), Failure::Case::invalidBackup);
}

TEST(ConfigurationBackups, UnsafeFoldersAndASecondCaller) {
  {
    Folder folder;
    // The umask affects the mode of a new folder, so chmod sets it exactly. With 0755 others may
    // read it, which is enough to refuse both listing and capture.
    std::filesystem::create_directory(folder / "configuration-backups");
    ::chmod((folder / "configuration-backups").c_str(), 0755);
    ConfigurationBackups backups(folder.folderURL());
    EXPECT_EQ(failureOf([&] { (void)backups.snapshots(); }), Failure::Case::unsafePath);
    EXPECT_EQ(failureOf([&] { backups.capture(exportDocument(), Reason::daily, 0); }),
              Failure::Case::unsafePath);
  }
  {
    Folder folder;
    std::filesystem::create_directory(folder / "elsewhere");
    ::chmod((folder / "elsewhere").c_str(), 0700);
    // The target has mode 0700, so the link itself is the reason for the refusal.
    std::filesystem::create_directory_symlink(folder / "elsewhere",
                                              folder / "configuration-backups");
    ConfigurationBackups backups(folder.folderURL());
    EXPECT_EQ(failureOf([&] { (void)backups.snapshots(); }), Failure::Case::unsafePath);
  }
  {
    Folder folder;
    ConfigurationBackups backups(folder.folderURL());
    backups.capture(exportDocument(), Reason::daily, 0);
    // An flock belongs to the open file description, so a second open in the same process
    // conflicts just as another program would. The calls must fail at once with io; waiting would
    // hang the test.
    const int held = ::open((folder / "configuration-backups").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(failureOf([&] { (void)backups.snapshots(); }), Failure::Case::io);
    EXPECT_EQ(failureOf([&] { backups.capture(exportDocument("x"), Reason::daily, 1); }),
              Failure::Case::io);
    ::close(held);
    // Closing the descriptor released the lock, and the refused capture added nothing.
    EXPECT_EQ(backups.snapshots().size(), 1u);
  }
}

TEST(ConfigurationBackups, RefusedInputChangesNothing) {
  Folder folder;
  ConfigurationBackups backups(folder.folderURL());
  std::string bare = settingstest::tabsDocument();
  bare.replace(bare.find("\"docks\":[]"), 10, "\"docks\":[" + settingstest::dockJSON(1) + "]");
  // Settings without the export wrapper are refused as a backup, while text that is not JSON fails
  // earlier with the import error of SettingsExport.
  EXPECT_EQ(failureOf([&] { backups.capture(bytesOf(bare), Reason::daily, 0); }),
            Failure::Case::invalidBackup);
  EXPECT_THROW(backups.capture(bytesOf("not json"), Reason::daily, 0), SettingsExport::ImportError);
  // The document is checked before the disk is touched, so not even the folder exists.
  EXPECT_FALSE(Folder::exists(folder / "configuration-backups"));
}

TEST(ConfigurationBackups, StaleTemporaryFilesAreRemovedUnderTheLock) {
  Folder folder;
  ConfigurationBackups backups(folder.folderURL());
  backups.capture(exportDocument(), Reason::daily, 0);
  Folder::write(folder / "configuration-backups/.backup-backup-2.json.1-X.tmp", "left by a crash");
  // Listing does the tidying: the leftover file is gone afterwards without another capture.
  EXPECT_EQ(backups.snapshots().size(), 1u);
  EXPECT_EQ(Folder::entries(folder / "configuration-backups"),
            std::vector<std::string>{"backup-1.json"});
}

}  // namespace
}  // namespace vidoduro

namespace vidoduro {
namespace {

TEST(ConfigurationBackups, VerifyTellsEverySlotAndWhyOneIsInvalid) {
  Folder folder;
  ConfigurationBackups backups(folder.folderURL());
  EXPECT_TRUE(backups.verify().empty());  // no folder yet
  backups.capture(exportDocument("a"), Reason::daily, 0);
  backups.capture(exportDocument("b"), Reason::beforeChange, 10);
  const std::string second = folder / "configuration-backups/backup-2.json";
  std::string text = Folder::read(second);
  // Changes the display key of the dock, which is part of the digested payload.
  text.replace(text.find("\"b\""), 3, "\"c\"");
  Folder::write(second, text);

  const auto checks = backups.verify();
  // One entry per slot name, in that order, whether or not the file exists. A good slot has a
  // snapshot, a damaged one is present with a problem text, and an empty one has neither.
  ASSERT_EQ(checks.size(), ConfigurationBackups::slotNames.size());
  EXPECT_EQ(checks[0].id, "backup-1.json");
  ASSERT_TRUE(checks[0].snapshot);
  EXPECT_EQ(*checks[0].snapshot, backups.snapshots().at(0));
  EXPECT_TRUE(checks[1].present);
  EXPECT_FALSE(checks[1].snapshot);
  EXPECT_EQ(checks[1].problem, "its content does not match its digest");
  EXPECT_FALSE(checks[2].present);
  EXPECT_TRUE(checks[2].problem.empty());
  // Checking is reading: the edited backup stays as it is.
  EXPECT_EQ(Folder::read(second), text);
}

// A document whose dock repeats a key (its reader takes the first, valid one) makes a backup that
// lists, proves and restores like any other: the sorted payload keeps the repeats in order.
TEST(ConfigurationBackups, RepeatedKeysKeepTheirMeaningInTheBackup) {
  Folder folder;
  ConfigurationBackups backups(folder.folderURL());
  std::string dock = settingstest::dockJSON(1, "repeated");
  // Later repeats that would not read, among enough members that sorting them is more than an
  // insertion sort.
  std::string repeats;
  // Adds 80 members. An unstable sort could move a bad repeat ahead of the valid first one, and
  // the backup would then read differently.
  for (int i = 0; i < 40; ++i) repeats += R"(,"ownTabs":{"set":{"id":"not a set"}},"enabled":"no")";
  // Inserts before the closing brace, so the valid members stay first.
  dock.insert(dock.size() - 1, repeats);
  std::string settings = settingstest::tabsDocument();
  settings.replace(settings.find("\"docks\":[]"), 10, "\"docks\":[" + dock + "]");
  const Bytes document =
      bytesOf(R"({"format":"pelmora-export","formatVersion":2,"settings":)" + settings + "}");
  // Nothing dropped shows that the unreadable repeats were skipped and did not cost the dock its
  // content.
  ASSERT_EQ(SettingsExport::decode(std::string(document.begin(), document.end())).droppedItems, 0);
  backups.capture(document, Reason::daily, 0);
  const auto list = backups.snapshots();
  ASSERT_EQ(list.size(), 1u);
  const Bytes stored = backups.data(list[0]);
  EXPECT_EQ(SettingsExport::decode(std::string(stored.begin(), stored.end()))
                .settings.docks.at(0)
                .displayUUID,
            "repeated");
  // canonicalPayload takes a backup or a bare export document, and applied to its own output it
  // must change nothing, or the digest would not be stable.
  const std::string payload = ConfigurationBackups::canonicalPayload(stored);
  EXPECT_EQ(ConfigurationBackups::canonicalPayload(Bytes(payload.begin(), payload.end())), payload);
}

TEST(ConfigurationBackups, SlotDecoderAndCanonicalPayload) {
  Folder folder;
  ConfigurationBackups backups(folder.folderURL());
  backups.capture(exportDocument(), Reason::daily, 5);
  const Bytes stored = bytesOf(Folder::read(folder / "configuration-backups/backup-1.json"));
  const auto snapshot = ConfigurationBackups::decodeSlot(stored, "backup-1.json");
  EXPECT_EQ(snapshot, backups.snapshots().at(0));
  // The payload of the backup is the payload of the document it was made from.
  EXPECT_EQ(ConfigurationBackups::canonicalPayload(stored),
            ConfigurationBackups::canonicalPayload(exportDocument()));
  // An export document has no backup metadata around it, so it is no slot even though capture
  // would accept it.
  EXPECT_EQ(failureOf([&] { (void)ConfigurationBackups::decodeSlot(exportDocument(), "x"); }),
            Failure::Case::invalidBackup);
}

}  // namespace
}  // namespace vidoduro
