/*
 * Exercises the operations that change settings on disk: activate, commit, adopt, recover, restore
 * and the export of the original. Each starts from an earlier SettingsRead, which serves as the
 * caller's knowledge of the file, so many tests alter the file between the read and the operation.
 * They check the returned outcome, the bytes left in the target and the copies kept beside it.
 * Place supplies the folder and the bound location they share.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "StorageTestFolder.hpp"
#include "VidoDuro/Settings/SettingsTestSupport.hpp"
#include "VidoDuro/Storage/ConfigurationBackups.hpp"
#include "VidoDuro/Storage/FileURL.hpp"
#include "VidoDuro/Storage/KeptCopies.hpp"
#include "VidoDuro/Storage/SettingsMigration.hpp"
#include "VidoDuro/Storage/SettingsReadError.hpp"
#include "VidoDuro/Storage/SettingsReading.hpp"
#include "VidoDuro/Storage/SettingsStore.hpp"

namespace vidoduro {
namespace {

using storagetest::Folder;
using Outcome = SettingsRead::Outcome;
namespace M = SettingsMigration;

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Puts one dock into an empty list; the 10 replaced characters are exactly the searched text. The
// input must contain that empty list, otherwise replace throws. The display id later shows which
// document was loaded.
std::string withDock(std::string settings, const std::string& display = "display-1") {
  return settings.replace(settings.find("\"docks\":[]"), 10,
                          "\"docks\":[" + settingstest::dockJSON(1, display) + "]");
}

// The folder is declared before the location because the location's initialiser uses it. Binding
// happens once, before a test writes anything, whereas read() looks at the disk anew on each call.
struct Place {
  Folder folder;
  SettingsLocation location = SettingsLocation::bind(
      SettingsLocation::Request::byDefault(FileURL::fromPath(folder.path(), true)));
  std::string target() const { return FileURL::path(location.effectiveURL); }
  std::string older() const { return FileURL::path(*location.legacySourceURL); }
  SettingsRead read() const { return SettingsReader::read(location, "General"); }
};

// Turns the expected error into its sentence. Only SettingsReadError is caught, so another
// exception type fails the test instead of passing as a reason.
std::string reasonOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const SettingsReadError& error) {
    return error.what();
  }
  return "no error";
}

TEST(SettingsMigrationOperations, ActivateWritesPendingMigrationsOnly) {
  Place place;
  Folder::write(place.target(), settingstest::tabsDocument());
  const SettingsRead ready = place.read();
  ASSERT_EQ(ready.outcome, Outcome::ready());
  // A ready read needs no write and comes back equal to what was passed in.
  EXPECT_EQ(M::activate(ready, 1), ready);

  Place older;
  const std::string legacy = R"({"version":2,"docks":[]})";
  Folder::write(older.older(), legacy);
  const SettingsRead pending = older.read();
  ASSERT_EQ(pending.outcome, Outcome::migrationPending());
  const SettingsRead written = M::activate(pending, 1);
  EXPECT_EQ(written.outcome, Outcome::ready());
  EXPECT_TRUE(Folder::exists(older.target()));
  // Migration must leave a copy of the older file. Only the start of its name is compared, because
  // the rest varies.
  bool kept = false;
  for (const auto& name : Folder::entries(older.folder / "Pelmora"))
    kept |= name.rfind("settings.json.before-tabs-v5-", 0) == 0;
  EXPECT_TRUE(kept);

  // These reads are built by hand and carry no settings. A recovery outcome passes on its own
  // sentence, while a pending upgrade has none to offer and gets the general one.
  EXPECT_EQ(
      reasonOf([&] {
        (void)M::activate(SettingsRead{place.location, Outcome::recoveryRequired("broken")}, 1);
      }),
      "broken");
  EXPECT_EQ(reasonOf([&] {
              (void)M::activate(SettingsRead{place.location, Outcome::upgradePending()}, 1);
            }),
            "No readable settings.");
}

TEST(SettingsMigrationOperations, ATargetThatAppearedIsReadByActivateAndRefusedByCommit) {
  Place place;
  Folder::write(place.older(), R"({"version":2,"docks":[]})");
  const SettingsRead pending = place.read();
  // The additional field sets this document apart from anything the migration would write, so an
  // overwrite would show.
  const std::string other = settingstest::tabsDocument(",\"showBadges\":false");
  Folder::write(place.target(), other);
  // The pending read is out of date by now. Activate does not migrate over the new file but reads
  // it and returns that result.
  const SettingsRead fresh = M::activate(pending, 1);
  EXPECT_EQ(fresh.outcome, Outcome::ready());
  EXPECT_EQ(fresh.effectiveBytes, bytesOf(other));
  EXPECT_EQ(Folder::read(place.target()), other);

  Place appeared;
  const SettingsRead none = appeared.read();
  ASSERT_EQ(none.outcome, Outcome::missing());
  Folder::write(appeared.target(), other);
  // The read found no file, so the commit may only create one. Finding a file there means that
  // somebody else wrote it, and the commit is refused.
  EXPECT_THROW((void)M::commit(*none.settings, none, 1), SettingsStore::StoreError);
  EXPECT_EQ(Folder::read(appeared.target()), other);
}

// New bytes are read back as settings before they replace anything. Invalid content, a later
// schema and content one byte over the limit of 4194304 are refused in turn, and the file is
// compared once after all three.
TEST(SettingsMigrationOperations, CommitRefusalsLeaveTheFileUntouched) {
  Place place;
  Folder::write(place.target(), settingstest::tabsDocument());
  const SettingsRead ready = place.read();
  const std::string before = Folder::read(place.target());
  const std::string reason =
      reasonOf([&] { (void)M::commitBytes(bytesOf(R"({"a":1})"), ready, 1); });
  EXPECT_EQ(reason.rfind("Nothing was written to " + place.target() +
                             "; the new content does not read back as valid settings: ",
                         0),
            0u)
      << reason;
  EXPECT_EQ(
      reasonOf([&] { (void)M::commitBytes(bytesOf(settingstest::tabsDocument("", 7)), ready, 1); }),
      "The settings use tabs schema 7 of a later version of Pelmora; they are left as they are.");
  EXPECT_THROW((void)M::commitBytes(Bytes(4194305, ' '), ready, 1), SettingsStore::StoreError);
  EXPECT_EQ(Folder::read(place.target()), before);

  // The same read still serves for a valid commit, because the refusals left the file as that read
  // found it.
  DockSettings edited = *ready.settings;
  edited.showBadges = !edited.showBadges;
  EXPECT_EQ(M::commit(edited, ready, 1).outcome, Outcome::ready());
  EXPECT_NE(Folder::read(place.target()), before);
}

// True means that the settings were copied in. A damaged target counts as occupied and stays as it
// is, and a source that does not exist gives false, not an error.
TEST(SettingsMigrationOperations, AdoptOnlyIntoAnEmptyLocation) {
  Place source;
  Folder::write(source.target(), withDock(settingstest::tabsDocument()));
  Place empty;
  EXPECT_TRUE(M::adopt(source.location.effectiveURL, empty.location, "General"));
  EXPECT_EQ(empty.read().outcome, Outcome::ready());
  Place damaged;
  Folder::write(damaged.target(), "broken");
  EXPECT_FALSE(M::adopt(source.location.effectiveURL, damaged.location, "General"));
  EXPECT_EQ(Folder::read(damaged.target()), "broken");
  EXPECT_FALSE(
      M::adopt(FileURL::fromPath(source.folder / "none.json"), Place().location, "General"));
}

TEST(SettingsMigrationOperations, RecoverRestoresTheCheckpointFirst) {
  Place place;
  Folder::write(place.target(), settingstest::tabsDocument());
  DockSettings edited = *place.read().settings;
  // Flipping the value makes the commit a real change, which writes the file and keeps the
  // previous bytes as .bak.
  edited.showBadges = !edited.showBadges;
  (void)M::commit(edited, place.read(), 1);  // keeps the checkpoint of the first bytes
  ASSERT_TRUE(Folder::exists(place.target() + ".bak"));
  // Written past the store, so the checkpoint still holds the good bytes.
  Folder::write(place.target(), "{damaged");
  const SettingsRead damaged = place.read();
  // Nothing was captured in this folder, so the recovery can only come from the checkpoint.
  const ConfigurationBackups backups(place.folder.folderURL());
  const SettingsRead recovered = M::recover(damaged, backups);
  EXPECT_EQ(recovered.outcome, Outcome::ready());
  EXPECT_EQ(Folder::read(place.target() + ".corrupt.bak"), "{damaged");
}

TEST(SettingsMigrationOperations, RecoverFromTheNewestMatchingBackup) {
  Place place;
  // The file is written directly and no commit was made, so there is no checkpoint and recovery
  // has to turn to the backups.
  Folder::write(place.target(), "not json");
  std::filesystem::create_directory(place.folder / "app");
  const ConfigurationBackups backups(place.folder.folderURL("app"));
  // Wraps the settings in an export together with the name of the display, which is stored outside
  // the settings themselves.
  const auto envelope = [](const std::string& display) {
    return bytesOf(R"({"format":"pelmora-export","formatVersion":2,"settings":)" +
                   withDock(settingstest::tabsDocument(), display) + R"(,"displays":[{"uuid":")" +
                   display + R"(","name":"Studio"}]})");
  };
  backups.capture(envelope("older"), ConfigurationBackups::Reason::daily, 0);
  backups.capture(envelope("newer"), ConfigurationBackups::Reason::beforeChange, 10);
  const std::string newest = place.folder / "app/configuration-backups/backup-2.json";
  std::string text = Folder::read(newest);
  // Studio and Stadio have the same length and the JSON stays valid, so only a comparison with
  // what was captured can reveal the change. The newer backup is then passed over in favour of the
  // older one.
  text.replace(text.find("Studio"), 6, "Stadio");
  Folder::write(newest, text);

  const SettingsRead recovered = M::recover(place.read(), backups);
  ASSERT_EQ(recovered.outcome, Outcome::ready());
  EXPECT_EQ(recovered.settings->docks.at(0).displayUUID, "older");
  // The name comes from the export's display list and is merged into the recovered settings.
  EXPECT_EQ(recovered.settings->knownDisplays.at("older"), "Studio");
  EXPECT_TRUE(recovered.settings->didInitialImport);
  EXPECT_EQ(Folder::read(place.target() + ".corrupt.bak"), "not json");
}

// A chosen backup replaces even readable settings, but never without a kept copy of them, and
// never a newer program's file.
TEST(SettingsMigrationOperations, RestoreKeepsWhatItReplaces) {
  Place place;
  const std::string current = withDock(settingstest::tabsDocument(), "current");
  Folder::write(place.target(), current);
  const ConfigurationBackups backups(place.folder.folderURL());
  backups.capture(bytesOf(R"({"format":"pelmora-export","formatVersion":2,"settings":)" +
                          withDock(settingstest::tabsDocument(), "saved") + "}"),
                  ConfigurationBackups::Reason::daily, 0);
  const auto snapshot = backups.snapshots().at(0);
  const SettingsRead ready = place.read();
  ASSERT_EQ(ready.outcome, Outcome::ready());
  // Asked for before the restore, as it depends on the read about to be replaced. The same path
  // must afterwards hold the old text, readable by its owner only.
  const auto kept = M::keptCopyURL(ready);
  ASSERT_TRUE(kept);

  const SettingsRead restored = M::restore(ready, backups, snapshot);
  ASSERT_EQ(restored.outcome, Outcome::ready());
  EXPECT_EQ(restored.settings->docks.at(0).displayUUID, "saved");
  EXPECT_EQ(Folder::read(FileURL::path(*kept)), current);
  EXPECT_EQ(Folder::mode(FileURL::path(*kept)), 0600u);

  // Schema 9 is later than this program knows, so even a chosen backup must not replace it.
  const std::string newer = settingstest::tabsDocument("", 9);
  Folder::write(place.target(), newer);
  const SettingsRead newerRead = place.read();
  ASSERT_TRUE(newerRead.outcome.is<Outcome::UnsupportedSchema>());
  EXPECT_THROW((void)M::restore(newerRead, backups, snapshot), SettingsReadError);
  EXPECT_EQ(Folder::read(place.target()), newer);
}

// Recovery is for damage. A later schema, a foreign schema and an older document in the target are
// intact files of another kind, so the read comes back equal and the bytes stay.
TEST(SettingsMigrationOperations, RecoverLeavesOtherFilesAlone) {
  // The folder does not exist, so there are no backups to fall back on.
  const ConfigurationBackups backups(FileURL::fromPath("/nonexistent-app", true));
  const std::string texts[] = {settingstest::tabsDocument("", 7), R"({"schema":"x"})",
                               R"({"version":2,"docks":[]})"};
  for (const auto& text : texts) {
    Place place;
    Folder::write(place.target(), text);
    const SettingsRead read = place.read();
    EXPECT_EQ(M::recover(read, backups), read);
    EXPECT_EQ(Folder::read(place.target()), text);
  }
  Place nothing;
  Folder::write(nothing.target(), "broken");
  // Damaged, but with neither checkpoint nor backup: the outcome is the one a plain read gives.
  EXPECT_EQ(M::recover(nothing.read(), backups).outcome, nothing.read().outcome);
}

// The readable part is already in memory, so recovery writes that and needs no backup. The dropped
// tile survives only in the .corrupt.bak copy, which holds the whole original text.
TEST(SettingsMigrationOperations, RecoverPublishesAReadOnlyDocumentAsItWasRead) {
  Place place;
  std::string text = settingstest::tabsDocument();
  text.insert(text.find("\"items\":[") + 9,
              R"({"id":"00000000-0000-4000-8000-000000000999","kind":"hologram"},)");
  Folder::write(place.target(), text);
  const SettingsRead readOnly = place.read();
  ASSERT_TRUE(readOnly.outcome.is<Outcome::RecoveryRequired>());
  ASSERT_TRUE(readOnly.settings);
  const SettingsRead recovered =
      M::recover(readOnly, ConfigurationBackups(FileURL::fromPath("/nonexistent-app", true)));
  EXPECT_EQ(recovered.outcome, Outcome::ready());
  EXPECT_EQ(recovered.settings->sharedTabs, readOnly.settings->sharedTabs);
  EXPECT_EQ(Folder::read(place.target() + ".corrupt.bak"), text);
}

TEST(SettingsMigrationOperations, ExportOriginalRefusals) {
  Place place;
  Folder::write(place.target(), settingstest::tabsDocument());
  const SettingsRead read = place.read();
  std::filesystem::create_symlink(place.target(), place.folder / "link.json");
  Folder::write(place.folder / "taken.json", "x");
  struct Row {
    const char* name;
    URL destination;
    // Empty when the export is expected to succeed.
    std::optional<M::ExportError::Case> error;
  };
  // The target is recognised under another spelling and through a link, since writing to either
  // could overwrite the settings. Any other existing file is refused too, so an export only
  // creates new files.
  const Row rows[] = {
      {"other letter case", FileURL::fromPath(place.folder / "Pelmora/SETTINGS.tabs-v4.json"),
       M::ExportError::Case::destinationIsTheSettings},
      {"a link to the settings", FileURL::fromPath(place.folder / "link.json"),
       M::ExportError::Case::destinationIsTheSettings},
      {"existing file", FileURL::fromPath(place.folder / "taken.json"),
       M::ExportError::Case::destinationExists},
      {"new file", FileURL::fromPath(place.folder / "copy.json"), std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      const URL written = M::exportOriginal(read, row.destination);
      // Reached only when nothing was thrown, so a row that expects an error fails here.
      EXPECT_FALSE(row.error);
      EXPECT_EQ(Folder::read(FileURL::path(written)), settingstest::tabsDocument());
      EXPECT_EQ(Folder::mode(FileURL::path(written)), 0600u);
    } catch (const M::ExportError& error) {
      ASSERT_TRUE(row.error);
      EXPECT_EQ(error.kind, *row.error);
    }
  }
  // A folder cannot name a file and is refused with the read error, not the export error.
  EXPECT_THROW((void)M::exportOriginal(read, place.folder.folderURL("somewhere")),
               SettingsReadError);
  // A missing read holds no bytes, so there is no original to export.
  EXPECT_THROW((void)M::exportOriginal(SettingsRead{place.location, Outcome::missing()},
                                       FileURL::fromPath(place.folder / "n.json")),
               M::ExportError);
  EXPECT_EQ(Folder::read(place.folder / "taken.json"), "x");
}

}  // namespace
}  // namespace vidoduro
