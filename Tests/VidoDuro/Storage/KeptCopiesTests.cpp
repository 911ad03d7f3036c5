/*
 * Checks how SettingsMigration names, writes, proves and reads back the copy it keeps of a
 * settings file's bytes. A SettingsRead built by hand carries the bytes and the outcome;
 * originalBackupURL derives the copy's place from it, preserveOriginalExclusively writes the copy
 * or proves the one already there, and verifyOriginalBackup throws a StoreError if the proof
 * fails. The files are real ones in a temporary folder, so modes, links and inodes count.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "VidoDuro/Storage/KeptCopies.hpp"
#include "VidoDuro/Storage/SettingsFileLock.hpp"
#include "VidoDuro/Storage/SettingsStore.hpp"
#include "VidoDuro/Storage/StorageTestFolder.hpp"
#include "VidoDuro/Support/FaultInjectingSystemCalls.hpp"
#include "VidoDuro/Support/Sha256.hpp"

namespace vidoduro {
namespace {

using StoreError = SettingsStore::StoreError;
using Fault = FaultInjectingSystemCalls::Fault;
using storagetest::Folder;

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Builds the read result without reading or writing a file. The locations name the tabs-v4 file
// first and settings.json second, so the name of a copy shows which of the two its bytes are taken
// to come from.
SettingsRead readWith(const Folder& folder, SettingsRead::Outcome outcome,
                      std::optional<Bytes> effective, std::optional<Bytes> legacy = std::nullopt) {
  SettingsLocation location{folder.url("settings.tabs-v4.json"),
                            folder.url("settings.tabs-v4.json"), folder.url("settings.json"),
                            folder.url("settings.json")};
  SettingsRead read{location, std::move(outcome)};
  read.effectiveBytes = std::move(effective);
  read.legacyBytes = std::move(legacy);
  return read;
}

// Effective bytes give a name based on the tabs-v4 file, legacy bytes alone one based on
// settings.json. Damaged bytes get the fixed corrupt.bak without a digest, and with no bytes there
// is nothing to keep and so no name.
TEST(KeptCopies, NamesCarryTheDigestOrMarkDamage) {
  Folder folder;
  const Bytes bytes = bytesOf("{\"a\":1}");
  const std::string digest = Sha256::hexDigest(bytes);
  EXPECT_EQ(
      SettingsMigration::originalBackupURL(readWith(folder, SettingsRead::Outcome::ready(), bytes)),
      folder.url("settings.tabs-v4.json.before-tabs-v5-" + digest + ".json"));
  EXPECT_EQ(SettingsMigration::originalBackupURL(
                readWith(folder, SettingsRead::Outcome::migrationPending(), std::nullopt, bytes)),
            folder.url("settings.json.before-tabs-v5-" + digest + ".json"));
  EXPECT_EQ(SettingsMigration::originalBackupURL(
                readWith(folder, SettingsRead::Outcome::recoveryRequired("x"), bytes)),
            folder.url("settings.tabs-v4.json.corrupt.bak"));
  EXPECT_EQ(SettingsMigration::originalBackupURL(
                readWith(folder, SettingsRead::Outcome::missing(), std::nullopt)),
            std::nullopt);
  // The bytes a binding names live beside the file the links lead to.
  auto linked = readWith(folder, SettingsRead::Outcome::ready(), bytes);
  // The binding replaces both folder and base name, while the suffix with the digest stays the
  // same.
  linked.targetBinding = SettingsTargetBinding{folder.url("real/s.json"), 1, 2};
  EXPECT_EQ(SettingsMigration::originalBackupURL(linked),
            folder.url("real/s.json.before-tabs-v5-" + digest + ".json"));
}

TEST(KeptCopies, TheProofRefusesAnythingButTheExactBytesInAPrivateRegularFile) {
  const Bytes bytes = bytesOf("kept bytes");
  struct Case {
    std::string name;
    std::function<void(const std::string& path)> make;
    bool proved;
  };
  // The near misses are chosen to get past a weaker check: "kept bytez" has the right length, so
  // comparing sizes would accept it, and "kept bytes!" begins with the exact bytes, so comparing
  // just the expected number would.
  const std::vector<Case> cases = {
      {"exact", [&](const std::string& p) { Folder::write(p, "kept bytes", 0600); }, true},
      {"mode 0644", [&](const std::string& p) { Folder::write(p, "kept bytes", 0644); }, false},
      {"one byte changed", [&](const std::string& p) { Folder::write(p, "kept bytez", 0600); },
       false},
      {"longer", [&](const std::string& p) { Folder::write(p, "kept bytes!", 0600); }, false},
      {"a link to the exact bytes",
       [&](const std::string& p) {
         Folder::write(p + ".real", "kept bytes", 0600);
         std::filesystem::create_symlink(p + ".real", p);
       },
       false},
      {"missing", [](const std::string&) {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folder folder;
    const auto read = readWith(folder, SettingsRead::Outcome::ready(), bytes);
    // Each case puts its file at the very name the proof will look for. There is always such a
    // name here, because the read carries bytes.
    c.make(FileURL::path(*SettingsMigration::originalBackupURL(read)));
    if (c.proved) {
      EXPECT_NO_THROW(SettingsMigration::verifyOriginalBackup(read));
    } else {
      EXPECT_THROW(SettingsMigration::verifyOriginalBackup(read), StoreError);
    }
  }
}

// Stands in for the record of a held lock: the folder's path with the device and inode that stat
// reports. No lock is taken.
std::vector<SettingsFileLock::LockedFolder> lockRecord(const Folder& folder) {
  struct stat status {};
  ::stat(folder.path().c_str(), &status);
  return {SettingsFileLock::LockedFolder{folder.path(), static_cast<std::uint64_t>(status.st_dev),
                                         static_cast<std::uint64_t>(status.st_ino), 0}};
}

TEST(KeptCopies, PreservingWritesOnceAndProvesWhatIsThere) {
  Folder folder;
  const Bytes bytes = bytesOf("old document");
  const auto read = readWith(folder, SettingsRead::Outcome::upgradePending(), bytes);
  const std::vector<URL> folders{folder.folderURL()};
  const auto locked = lockRecord(folder);
  SettingsMigration::preserveOriginalExclusively(read, folders, locked);
  const std::string kept = FileURL::path(*SettingsMigration::originalBackupURL(read));
  EXPECT_EQ(Folder::read(kept), "old document");
  EXPECT_EQ(Folder::mode(kept), 0600u);
  // The inode is compared because the content would be the same either way; a new file put in
  // place of the first would have another number.
  struct stat first {};
  ::stat(kept.c_str(), &first);
  SettingsMigration::preserveOriginalExclusively(read, folders, locked);
  struct stat second {};
  ::stat(kept.c_str(), &second);
  EXPECT_EQ(first.st_ino, second.st_ino);  // proved, not written again

  // Changed content under the same name fails the proof, and what was found there is left alone,
  // neither replaced nor removed.
  Folder::write(kept, "tampered", 0600);
  EXPECT_THROW(SettingsMigration::preserveOriginalExclusively(read, folders, locked), StoreError);
  EXPECT_EQ(Folder::read(kept), "tampered");
  // A copy whose folder the publication did not lock is refused.
  Folder other;
  EXPECT_THROW(SettingsMigration::preserveOriginalExclusively(read, {other.folderURL()}, locked),
               StoreError);
}

TEST(KeptCopies, AWriterThatMakesTheSameCopyFirstIsProvedNotOverwritten) {
  Folder folder;
  const Bytes bytes = bytesOf("old document");
  const auto read = readWith(folder, SettingsRead::Outcome::upgradePending(), bytes);
  const std::string kept = FileURL::path(*SettingsMigration::originalBackupURL(read));
  FaultInjectingSystemCalls calls;
  // The other writer strikes just before the first linkat, when the name is about to be taken.
  // linkat does not replace an existing name, so the call fails and the copy that is there has to
  // be proved instead.
  calls.add(
      Fault::before(SystemCall::linkat, 1, [&] { Folder::write(kept, "old document", 0600); }));
  // Declared after calls, so it is destroyed first and does not outlive the object it refers to.
  ScopedSystemCalls scope(calls);
  SettingsMigration::preserveOriginalExclusively(read, {folder.folderURL()}, lockRecord(folder));
  EXPECT_EQ(Folder::read(kept), "old document");
  EXPECT_EQ(folder.entries().size(), 1u);  // no temporary file left
}

// The earlier corrupt.bak holds other bytes, so the fixed name is taken. The new copy goes to a
// name with its digest, and both damaged documents survive.
TEST(KeptCopies, AnEarlierRecoveryDoesNotWedgeTheNext) {
  Folder folder;
  Folder::write(folder / "settings.tabs-v4.json.corrupt.bak", "first damage", 0600);
  const Bytes bytes = bytesOf("second damage");
  const auto read = readWith(folder, SettingsRead::Outcome::recoveryRequired("damaged"), bytes);
  SettingsMigration::preserveOriginalExclusively(read, {folder.folderURL()}, lockRecord(folder));
  EXPECT_EQ(Folder::read(folder / "settings.tabs-v4.json.corrupt.bak"), "first damage");
  const std::string second =
      folder / ("settings.tabs-v4.json.corrupt-" + Sha256::hexDigest(bytes) + ".bak");
  EXPECT_EQ(Folder::read(second), "second damage");
  // The proof accepts the copy under its second name, although corrupt.bak is there with different
  // bytes.
  EXPECT_NO_THROW(SettingsMigration::verifyOriginalBackup(read));

  // A corrupt.bak that is no proper kept copy is not stepped around.
  Folder planted;
  // The mode is what sets this file apart from the one above, whose bytes did not match either: at
  // 0600 a second name is used, at 0644 the whole operation is refused.
  Folder::write(planted / "settings.tabs-v4.json.corrupt.bak", "x", 0644);
  const auto plantedRead =
      readWith(planted, SettingsRead::Outcome::recoveryRequired("damaged"), bytes);
  EXPECT_THROW(SettingsMigration::preserveOriginalExclusively(plantedRead, {planted.folderURL()},
                                                              lockRecord(planted)),
               StoreError);
}

TEST(KeptCopies, RecoveryBytesOnlyFromPrivateRegularFiles) {
  Folder folder;
  Folder::write(folder / "good.bak", "good", 0600);
  // Read permission for the group is enough for a refusal.
  Folder::write(folder / "open.bak", "open", 0640);
  // The link leads to the good file, so being a link is all that can get it refused.
  std::filesystem::create_symlink(folder / "good.bak", folder / "link.bak");
  EXPECT_EQ(SettingsMigration::recoveryBytes(folder.url("good.bak")), bytesOf("good"));
  // The three cases end in the same error, so a caller cannot tell a missing copy from one that
  // was refused.
  for (const char* name : {"open.bak", "link.bak", "missing.bak"}) {
    SCOPED_TRACE(name);
    try {
      SettingsMigration::recoveryBytes(folder.url(name));
      // Reached when the call returns bytes instead of throwing; without it such a case would pass
      // unnoticed.
      ADD_FAILURE() << "read";
    } catch (const StoreError& error) {
      EXPECT_EQ(error, StoreError::notReadable());
    }
  }
}

}  // namespace
}  // namespace vidoduro
