/*
 * Exercises writing new settings bytes over the file state that an earlier read described. The
 * Settings fixture builds a folder and the reads to publish over; a read's bytes and binding let
 * the publication notice that the files have since changed. Hooks in SettingsMigration::IO alter
 * files midway, and FaultInjectingSystemCalls makes chosen system calls fail. A table of refused
 * publications comes first, checked for the error thrown and for leftovers. The later tests follow
 * publications that go through and check the target, its .bak checkpoint and the copies kept of
 * replaced content.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "VidoDuro/Storage/KeptCopies.hpp"
#include "VidoDuro/Storage/Publish.hpp"
#include "VidoDuro/Storage/SettingsFileLock.hpp"
#include "VidoDuro/Storage/SettingsReadError.hpp"
#include "VidoDuro/Storage/SettingsStore.hpp"
#include "VidoDuro/Storage/StorageTestFolder.hpp"
#include "VidoDuro/Storage/TargetEvaluation.hpp"
#include "VidoDuro/Support/FaultInjectingSystemCalls.hpp"
#include "VidoDuro/Support/Sha256.hpp"

namespace vidoduro {
namespace {

using StoreError = SettingsStore::StoreError;
using Outcome = SettingsRead::Outcome;
using SettingsMigration::WhenTargetAppeared;
using Fault = FaultInjectingSystemCalls::Fault;
using storagetest::Folder;

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The settings folder of one test: "settings.tabs-v4.json" beside the older "settings.json".
struct Settings {
  // Must stay the first member: the paths and the location below are built from it in declaration
  // order.
  Folder folder;
  std::string target = folder / "Pelmora/settings.tabs-v4.json";
  std::string older = folder / "Pelmora/settings.json";
  SettingsLocation location{FileURL::fromPath(target), FileURL::fromPath(target),
                            FileURL::fromPath(older), FileURL::fromPath(older)};

  // Only the folder is made. Both settings files are absent until a test writes them.
  Settings() { std::filesystem::create_directory(folder / "Pelmora"); }

  // A read of the target as it stands, with the given outcome and settings.
  SettingsRead readOfTarget(Outcome outcome,
                            std::optional<DockSettings> settings = DockSettings()) const {
    // Bytes and binding come from one call, so they describe the same state of the file. Call this
    // after writing the target, and before any change the publication is meant to notice.
    const auto bound = SettingsStore::readWithBinding(location.effectiveURL);
    return SettingsRead{location,    std::move(outcome), std::move(settings),
                        bound.bytes, std::nullopt,       {},
                        5,           bound.binding};
  }
  // Carries neither bytes nor binding: it claims that there was nothing to read.
  SettingsRead missing() const {
    return SettingsRead{location, Outcome::missing(), DockSettings()};
  }
  // Takes the older file's bytes as they are now, so that file has to be written first.
  SettingsRead migrationPending() const {
    SettingsRead read{location, Outcome::migrationPending(), DockSettings()};
    read.legacyBytes = bytesOf(Folder::read(older));
    return read;
  }
  // Names in the settings folder that are temporary files.
  std::vector<std::string> temporaries() const {
    std::vector<std::string> found;
    // Some cases move the folder away, and then there is nothing to list.
    if (!std::filesystem::exists(folder / "Pelmora")) return found;
    for (const auto& name : Folder::entries(folder / "Pelmora")) {
      // The length test comes before the subtraction, which would wrap around for names shorter
      // than four characters. A name such as .x.tmp counts; .tmp alone and x.tmp do not.
      if (name.front() == '.' && name.size() > 4 && name.substr(name.size() - 4) == ".tmp")
        found.push_back(name);
    }
    return found;
  }
};

// What a failing publication must have thrown.
using Expectation = std::function<void(std::exception_ptr, const Settings&)>;

// Builds a checker that rethrows the stored exception to get its real type back. The expected
// value is captured by copy, since the checker outlives this call. Another standard exception is
// reported with its text, so a wrong error type is not mistaken for a wrong value.
Expectation storeError(StoreError expected) {
  return [expected](std::exception_ptr thrown, const Settings&) {
    try {
      std::rethrow_exception(thrown);
    } catch (const StoreError& error) {
      EXPECT_EQ(error, expected) << error.what();
    } catch (const std::exception& error) {
      ADD_FAILURE() << "other error: " << error.what();
    }
  };
}

// Works as storeError does, but compares the message as well, since it tells which file or bytes
// were at fault.
Expectation readError(SettingsReadError expected) {
  return [expected](std::exception_ptr thrown, const Settings&) {
    try {
      std::rethrow_exception(thrown);
    } catch (const SettingsReadError& error) {
      EXPECT_EQ(error, expected) << error.what();
      EXPECT_STREQ(error.what(), expected.what());
    } catch (const std::exception& error) {
      ADD_FAILURE() << "other error: " << error.what();
    }
  };
}

// Failed system calls, such as a write without room, are expected to surface as this type with
// their errno value.
Expectation lockFailure(SettingsFileLock::Failure expected) {
  return [expected](std::exception_ptr thrown, const Settings&) {
    try {
      std::rethrow_exception(thrown);
    } catch (const SettingsFileLock::Failure& error) {
      EXPECT_EQ(error, expected) << error.what();
    } catch (const std::exception& error) {
      ADD_FAILURE() << "other error: " << error.what();
    }
  };
}

// Runs one refused publication per table row. A row prepares files and a read, then arranges a
// disturbance, and names the error expected. The loop adds the checks shared by the rows: no
// temporary file, no open descriptor, and settings files left as they were unless the row itself
// changed them.
TEST(Publish, FailuresLeaveTheFilesAsTheyWere) {
  // The two documents differ only in the value of n. Their members are the same, so replacing one
  // with the other calls for no kept copy.
  const Bytes current = bytesOf("{\"schema\":\"pelmora-tabs\",\"schemaVersion\":5,\"n\":1}");
  const Bytes next = bytesOf("{\"schema\":\"pelmora-tabs\",\"schemaVersion\":5,\"n\":2}");
  struct Case {
    std::string name;
    // Prepares the files and returns the read to publish over.
    std::function<SettingsRead(Settings&)> read;
    // Runs after the read and before the publication, to install hooks or failing system calls.
    std::function<void(Settings&, SettingsMigration::IO&, FaultInjectingSystemCalls&)> interpose;
    WhenTargetAppeared when = WhenTargetAppeared::fail;
    bool recovering = false;
    Expectation expected;
  };
  // Writes the file before reading it, so the read's binding fits the file until a row disturbs
  // it.
  const auto withTarget = [current](Settings& s) {
    Folder::write(s.target, std::string(current.begin(), current.end()));
    return s.readOfTarget(Outcome::ready());
  };
  const auto nothing = [](Settings&, SettingsMigration::IO&, FaultInjectingSystemCalls&) {};
  const std::vector<Case> cases = {
      {"a later schema",
       [](Settings& s) {
         // The outcome alone decides here; no file has to exist for the refusal.
         return SettingsRead{s.location, Outcome::unsupportedSchema(7)};
       },
       nothing, WhenTargetAppeared::fail, false,
       readError(SettingsReadError::unsupportedSchema(7))},
      {"too large",
       [](Settings& s) {
         return SettingsRead{s.location, Outcome::capacityExceeded(5000000)};
       },
       nothing, WhenTargetAppeared::fail, false,
       readError(SettingsReadError::capacityExceeded(5000000))},
      {"damaged without recovering",
       [](Settings& s) {
         // Damaged settings are not replaced unless the caller asks for recovery, and the read's
         // own message is passed on.
         return SettingsRead{s.location, Outcome::recoveryRequired("The file is damaged.")};
       },
       nothing, WhenTargetAppeared::fail, false,
       readError(SettingsReadError::recoveryRequired("The file is damaged."))},
      {"recovering without bytes",
       [](Settings& s) {
         // Recovery is asked for this time, but the read holds no damaged bytes that could be kept
         // first, so it is refused as a conflict.
         return SettingsRead{s.location, Outcome::recoveryRequired("The file is damaged.")};
       },
       nothing, WhenTargetAppeared::fail, true, storeError(StoreError::conflict())},
      {"ready without bytes",
       [](Settings& s) {
         // Claims a readable target yet carries no bytes of it.
         return SettingsRead{s.location, Outcome::ready(), DockSettings()};
       },
       nothing, WhenTargetAppeared::fail, false,
       [](std::exception_ptr thrown, const Settings& s) {
         // The message holds the path of this run's folder, so the expectation can only be built
         // once the fixture exists.
         readError(SettingsReadError::recoveryRequired("No bytes of " + s.target + " were read."))(
             thrown, s);
       }},
      {"ready without binding",
       [&](Settings& s) {
         // The bytes stay while the binding goes: without it nothing ties them to the file now in
         // place.
         auto read = withTarget(s);
         read.targetBinding.reset();
         return read;
       },
       nothing, WhenTargetAppeared::fail, false, storeError(StoreError::conflict())},
      {"older read without its bytes",
       [](Settings& s) {
         return SettingsRead{s.location, Outcome::migrationPending(), DockSettings()};
       },
       nothing, WhenTargetAppeared::fail, false,
       readError(
           SettingsReadError::recoveryRequired("No bytes of the older settings file were read."))},
      {"target folder gone",
       [&](Settings& s) {
         auto read = withTarget(s);
         // The folder vanishes after the read. It is not created anew as for a first save, because
         // the read says that a target existed.
         std::filesystem::rename(s.folder / "Pelmora", s.folder / "Gone");
         return read;
       },
       nothing, WhenTargetAppeared::fail, false, storeError(StoreError::conflict())},
      {"folder swapped after locking", withTarget,
       [](Settings& s, SettingsMigration::IO& io, FaultInjectingSystemCalls&) {
         // The new folder gets a file with the same bytes, so comparing contents would find
         // nothing. The refusal has to come from the identity of the folder or file.
         io.afterLocking = [&s] {
           std::filesystem::rename(s.folder / "Pelmora", s.folder / "Moved");
           std::filesystem::create_directory(s.folder / "Pelmora");
           std::filesystem::copy_file(s.folder / "Moved/settings.tabs-v4.json", s.target);
         };
       },
       WhenTargetAppeared::fail, false, storeError(StoreError::conflict())},
      {"target rewritten after the read", withTarget,
       [](Settings& s, SettingsMigration::IO& io, FaultInjectingSystemCalls&) {
         // The hook writes while the lock is held, so holding it does not replace comparing the
         // file with the read.
         io.afterLocking = [&s] { Folder::write(s.target, "{\"changed\":true}"); };
       },
       WhenTargetAppeared::fail, false, storeError(StoreError::conflict())},
      {"target rewritten just before the rename", withTarget,
       [](Settings& s, SettingsMigration::IO& io, FaultInjectingSystemCalls&) {
         // Makes the same change later, after the first comparison has passed. This is why the
         // target is compared again right before the rename.
         io.beforeFinalCheck = [&s] { Folder::write(s.target, "{\"changed\":true}"); };
       },
       WhenTargetAppeared::fail, false, storeError(StoreError::conflict())},
      {"older file changed",
       [](Settings& s) {
         Folder::write(s.older, "{\"version\":2}");
         return s.migrationPending();
       },
       [](Settings& s, SettingsMigration::IO& io, FaultInjectingSystemCalls&) {
         // The read holds version 2. Publishing would leave settings based on an older file that
         // no longer says so.
         io.afterLocking = [&s] { Folder::write(s.older, "{\"version\":3}"); };
       },
       WhenTargetAppeared::fail, false, storeError(StoreError::conflict())},
      {"older file appeared", [](Settings& s) { return s.missing(); },
       [](Settings& s, SettingsMigration::IO& io, FaultInjectingSystemCalls&) {
         // A missing read vouches for the absence of the older file too, so one that turns up
         // makes the read stale.
         io.afterLocking = [&s] { Folder::write(s.older, "{\"version\":3}"); };
       },
       WhenTargetAppeared::fail, false, storeError(StoreError::conflict())},
      {"kept copy tampered",
       [](Settings& s) {
         Folder::write(s.older, "{\"version\":2}");
         return s.migrationPending();
       },
       [](Settings& s, SettingsMigration::IO& io, FaultInjectingSystemCalls&) {
         // The contents of the kept copy stay intact and only its mode changes, from 0600 to 0644.
         // The final check therefore has to cover the mode as well as the bytes.
         io.beforeFinalCheck = [&s] {
           for (const auto& name : Folder::entries(s.folder / "Pelmora")) {
             if (name.find(".before-tabs-v5-") != std::string::npos)
               ::chmod((s.folder / "Pelmora/" + name).c_str(), 0644);
           }
         };
       },
       WhenTargetAppeared::fail, false, storeError(StoreError::conflict())},
      {"target appeared before the checks", [](Settings& s) { return s.missing(); },
       [](Settings& s, SettingsMigration::IO& io, FaultInjectingSystemCalls&) {
         // With fail, a target that turns up is a conflict. With readTarget the same event makes
         // the publication return that file instead.
         io.afterLocking = [&s] { Folder::write(s.target, "{\"theirs\":1}"); };
       },
       WhenTargetAppeared::fail, false, storeError(StoreError::conflict())},
      {"target appeared just before the link", [](Settings& s) { return s.missing(); },
       [](Settings& s, SettingsMigration::IO& io, FaultInjectingSystemCalls&) {
         // No check is left between this point and the link. Linking refuses a name that exists,
         // where a rename would silently replace the other file.
         io.beforeLinking = [&s] { Folder::write(s.target, "{\"theirs\":1}"); };
       },
       WhenTargetAppeared::fail, false, storeError(StoreError::conflict())},
      {"no room for the temporary file", withTarget,
       [](Settings&, SettingsMigration::IO&, FaultInjectingSystemCalls& calls) {
         // The write breaks off with the temporary file already begun, so the shared check below
         // also proves that it is removed.
         calls.add(Fault::failing(SystemCall::write, ENOSPC));
       },
       WhenTargetAppeared::fail, false,
       lockFailure(SettingsFileLock::Failure::unavailable(ENOSPC))},
      {"read-only file system", [](Settings& s) { return s.missing(); },
       [](Settings&, SettingsMigration::IO&, FaultInjectingSystemCalls& calls) {
         // Opening fails here, so the error has to come through before anything is written.
         calls.add(Fault::failing(SystemCall::openat, EROFS));
       },
       WhenTargetAppeared::fail, false, lockFailure(SettingsFileLock::Failure::unavailable(EROFS))},
      {"a hook's own failure passes unchanged", withTarget,
       [](Settings&, SettingsMigration::IO& io, FaultInjectingSystemCalls&) {
         // notReadable differs from the conflict that most rows expect, so a publication that
         // translated the error would be noticed.
         io.beforePreserving = [] { throw StoreError::notReadable(); };
       },
       WhenTargetAppeared::fail, false, storeError(StoreError::notReadable())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets its own folder, so no file of one row reaches the next.
    Settings settings;
    SettingsRead read = c.read(settings);
    const std::string olderBefore =
        Folder::exists(settings.older) ? Folder::read(settings.older) : "";
    // Taken after the read was prepared but before the disturbance. For the vanished folder this
    // is already false, so its target is not compared later.
    const bool hadTarget = Folder::exists(settings.target);
    const std::string targetBefore = hadTarget ? Folder::read(settings.target) : "";
    SettingsMigration::IO io;
    FaultInjectingSystemCalls calls;
    // Faults are only registered here; they take effect once the scope below is open.
    c.interpose(settings, io, calls);
    // The hook case needs a kept copy to be wanted: widen the document.
    const Bytes bytes =
        c.name == "a hook's own failure passes unchanged"
            ? bytesOf("{\"schema\":\"pelmora-tabs\",\"schemaVersion\":5,\"n\":2,\"wider\":1}")
            : next;
    // Holds the exception beyond its handler, so it can be examined after the real system calls
    // are back.
    std::exception_ptr thrown;
    {
      // The faults apply to the publication alone. The expectations after this block read files
      // too and would otherwise run into them.
      ScopedSystemCalls scope(calls);
      try {
        SettingsMigration::testing::publish(bytes, read, 0, io, c.when, c.recovering);
      } catch (...) {
        thrown = std::current_exception();
      }
    }
    // Ends the test if nothing was thrown: the checkers rethrow the pointer, which must not be
    // null.
    ASSERT_TRUE(thrown) << "published";
    c.expected(thrown, settings);
    EXPECT_TRUE(settings.temporaries().empty());
    EXPECT_TRUE(calls.openDescriptors().empty());
    if (std::filesystem::exists(settings.folder / "Pelmora")) {
      // The row names decide which comparisons run. Rows named older file change that file
      // themselves, so renaming a row can switch a check on or off.
      if (c.name.find("older file") == std::string::npos &&
          c.name.find("swapped") == std::string::npos) {
        // An absent file counts as empty text on both sides, so an older file with content that
        // the publication created would show up.
        EXPECT_EQ(Folder::exists(settings.older) ? Folder::read(settings.older) : "", olderBefore);
      }
      // Rows named rewritten or swapped replace the target on purpose; in the others it must still
      // hold its former bytes.
      if (hadTarget && c.name.find("rewritten") == std::string::npos &&
          c.name.find("swapped") == std::string::npos) {
        EXPECT_EQ(Folder::read(settings.target), targetBefore);
      }
    }
  }
}

Bytes encoded(const DockSettings& settings) { return bytesOf(SettingsStore::encode(settings)); }

// Sets the umask and puts the former one back on leaving the scope, even when a failed assertion
// returns early. The mask belongs to the whole process, so it would otherwise carry over into
// later tests.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(previous_); }

 private:
  mode_t previous_;
};

std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The bytes with one more top-level member.
Bytes widened(const Bytes& bytes) {
  std::string out = text(bytes);
  // The new member goes right behind the first brace. Its trailing comma is valid JSON only
  // because another member follows.
  out.insert(out.find('{') + 1, "\n  \"aNewMember\" : 1,");
  return bytesOf(out);
}

TEST(Publish, TheFirstSaveLinksAPrivateFileAndCheckpointsIt) {
  // Under mask 022 a folder asked for with 0777 becomes 0755 and a file asked for with 0666
  // becomes 0644; under 077 they become 0700 and 0600. Expecting 0700 and 0600 for both masks
  // shows that privacy does not depend on the umask.
  for (const mode_t mask : {mode_t{022}, mode_t{077}}) {
    SCOPED_TRACE(mask);
    Settings settings;
    // The folder is empty at this point, so it can be removed, and the publication has to create
    // it.
    std::filesystem::remove(settings.folder / "Pelmora");
    const Bytes bytes = encoded(DockSettings());
    ScopedUmask umask(mask);
    const SettingsRead result =
        SettingsMigration::publish(bytes, settings.missing(), 0, WhenTargetAppeared::fail, false);
    EXPECT_TRUE(result.outcome.is<Outcome::Ready>());
    EXPECT_EQ(result.effectiveBytes, bytes);
    // The returned read carries a binding to the new file, which lets a caller publish over it
    // without reading again.
    ASSERT_TRUE(result.targetBinding);
    EXPECT_EQ(result.targetBinding->resolvedURL, settings.location.effectiveURL);
    EXPECT_EQ(Folder::mode(settings.folder / "Pelmora"), 0700u);
    EXPECT_EQ(Folder::mode(settings.target), 0600u);
    EXPECT_EQ(Folder::read(settings.target), text(bytes));
    // The checkpoint follows the verified commit.
    EXPECT_EQ(Folder::read(settings.target + ".bak"), text(bytes));
    EXPECT_EQ(Folder::mode(settings.target + ".bak"), 0600u);
    // The full listing shows that no temporary or lock file stays in the folder.
    EXPECT_EQ(Folder::entries(settings.folder / "Pelmora"),
              (std::vector<std::string>{"settings.tabs-v4.json", "settings.tabs-v4.json.bak"}));
    EXPECT_TRUE(result.audit.empty());
  }
}

TEST(Publish, BytesAlreadyInPlaceWriteNothing) {
  Settings settings;
  const Bytes bytes = encoded(DockSettings());
  Folder::write(settings.target, text(bytes));
  // Reads before the counting starts, so the counts below belong to the publication alone.
  const SettingsRead read = SettingsReader::readPresentTarget(settings.location, "General");
  ASSERT_TRUE(read.outcome.is<Outcome::Ready>());
  FaultInjectingSystemCalls calls;
  ScopedSystemCalls scope(calls);
  // Equal bytes return the given read unchanged. Nothing is opened, renamed or linked, and no
  // checkpoint is made either.
  EXPECT_EQ(SettingsMigration::publish(bytes, read, 0, WhenTargetAppeared::fail, false), read);
  EXPECT_EQ(calls.count(SystemCall::openat), 0);
  EXPECT_EQ(calls.count(SystemCall::renameat), 0);
  EXPECT_EQ(calls.count(SystemCall::linkat), 0);
  EXPECT_EQ(Folder::entries(settings.folder / "Pelmora"),
            std::vector<std::string>{"settings.tabs-v4.json"});
}

// A copy of the replaced file is kept when the new document has a member the old one lacked, and
// is named by the hash of the old content. Changing only a value keeps none.
TEST(Publish, WideningKeepsOneCopyPerReplacedContent) {
  Settings settings;
  DockSettings document;
  const Bytes first = encoded(document);
  Folder::write(settings.target, text(first));
  const SettingsRead read = SettingsReader::readPresentTarget(settings.location, "General");
  ASSERT_TRUE(read.outcome.is<Outcome::Ready>());
  const Bytes wider = widened(first);
  const SettingsRead after =
      SettingsMigration::publish(wider, read, 0, WhenTargetAppeared::fail, false);
  ASSERT_TRUE(after.outcome.is<Outcome::Ready>());
  const std::string kept =
      settings.target + ".before-tabs-v5-" + Sha256::hexDigest(first) + ".json";
  EXPECT_EQ(Folder::read(kept), text(first));
  EXPECT_EQ(Folder::mode(kept), 0600u);

  // The same members again: no copy.
  const std::string changed = text(wider);
  // Changes the member's value from 1 to 2. The text searched for is 16 characters long, so the
  // rest is taken up at the comma behind it.
  const Bytes third =
      bytesOf(changed.substr(0, changed.find("\"aNewMember\" : 1")) + "\"aNewMember\" : 2" +
              changed.substr(changed.find("\"aNewMember\" : 1") + 16));
  const auto before = Folder::entries(settings.folder / "Pelmora");
  // Publishes over the result of the first publication; the original read is stale by now and
  // would be a conflict.
  const SettingsRead last =
      SettingsMigration::publish(third, after, 0, WhenTargetAppeared::fail, false);
  EXPECT_TRUE(last.outcome.is<Outcome::Ready>());
  // The names are the same as before. Only the target and its checkpoint have new content.
  EXPECT_EQ(Folder::entries(settings.folder / "Pelmora"), before);
  EXPECT_EQ(Folder::read(settings.target + ".bak"), text(third));
}

TEST(Publish, MigrationKeepsTheOlderFileAndItsCopyBesideIt) {
  Settings settings;
  Folder::write(settings.older, "{\"version\":2,\"anything\":true}");
  const SettingsRead read = settings.migrationPending();
  // The pending read carries default settings, so the older file's members are not converted here.
  // Only the handling of its bytes is tested.
  const Bytes bytes = encoded(*read.settings);
  const SettingsRead result =
      SettingsMigration::publish(bytes, read, 0, WhenTargetAppeared::fail, false);
  EXPECT_TRUE(result.outcome.is<Outcome::Ready>());
  // The copy is named after the older file, not the target, and carries the hash of the older
  // file's bytes.
  const std::string kept = settings.older + ".before-tabs-v5-" +
                           Sha256::hexDigest(bytesOf("{\"version\":2,\"anything\":true}")) +
                           ".json";
  EXPECT_EQ(Folder::read(kept), "{\"version\":2,\"anything\":true}");
  EXPECT_EQ(Folder::read(settings.older), "{\"version\":2,\"anything\":true}");
  EXPECT_EQ(Folder::read(settings.target), text(bytes));
  EXPECT_TRUE(settings.temporaries().empty());
}

// The first damaged text is kept as .corrupt.bak. That name is taken when the second comes, so the
// second gets a name with its own hash, and neither the first copy is lost nor the recovery
// refused.
TEST(Publish, RecoveryKeepsTheDamageAndASecondRecoveryIsNotWedged) {
  Settings settings;
  // Neither text parses as JSON: the second lacks its closing brace.
  for (const std::string damage : {"not json at all", "{\"also\": \"not settings\""}) {
    SCOPED_TRACE(damage);
    // In the second round this overwrites the settings that the first recovery published.
    Folder::write(settings.target, damage);
    const SettingsRead read = SettingsReader::readPresentTarget(settings.location, "General");
    ASSERT_TRUE(read.outcome.is<Outcome::RecoveryRequired>());
    const Bytes bytes = encoded(DockSettings());
    // The last argument asks for recovery; without it the same read would be refused.
    const SettingsRead result =
        SettingsMigration::publish(bytes, read, 0, WhenTargetAppeared::fail, true);
    EXPECT_TRUE(result.outcome.is<Outcome::Ready>());
    EXPECT_EQ(Folder::read(settings.target), text(bytes));
    EXPECT_EQ(Folder::read(settings.target + ".bak"), text(bytes));
  }
  EXPECT_EQ(Folder::read(settings.target + ".corrupt.bak"), "not json at all");
  EXPECT_EQ(Folder::read(settings.target + ".corrupt-" +
                         Sha256::hexDigest(bytesOf("{\"also\": \"not settings\"")) + ".bak"),
            "{\"also\": \"not settings\"");
}

TEST(Publish, ACheckpointOfAnotherDocumentIsMovedAsideNotOverwritten) {
  Settings settings;
  const Bytes foreign = encoded(DockSettings());
  Folder::write(settings.target + ".bak", text(foreign), 0600);
  // Also default settings, like the foreign ones; the test relies on the two counting as different
  // documents.
  DockSettings mine;
  Folder::write(settings.target, text(encoded(mine)));
  const SettingsRead read = SettingsReader::readPresentTarget(settings.location, "General");
  ASSERT_TRUE(read.outcome.is<Outcome::Ready>());
  DockSettings edited = *read.settings;
  // Any change will do. Bytes equal to those in place would end the publication early and leave
  // the checkpoint untouched.
  edited.magnification = !edited.magnification;
  const Bytes bytes = encoded(edited);
  const SettingsRead result =
      SettingsMigration::publish(bytes, read, 0, WhenTargetAppeared::fail, false);
  EXPECT_TRUE(result.outcome.is<Outcome::Ready>());
  // The foreign checkpoint moves to a name with the hash of its content.
  const std::string aside = "settings.tabs-v4.json.bak-" + Sha256::hexDigest(foreign);
  EXPECT_EQ(Folder::read(settings.folder / ("Pelmora/" + aside)), text(foreign));
  EXPECT_EQ(Folder::read(settings.target + ".bak"), text(bytes));
  ASSERT_FALSE(result.audit.empty());
  // The last audit entry names the new place, so the user can be told where the other document
  // went.
  EXPECT_NE(result.audit.back().reason.find(aside), std::string::npos);
}

TEST(Publish, ALinkedSettingsFileIsPublishedWhereItLivesAndStaysALink) {
  Settings settings;
  const Bytes first = encoded(DockSettings());
  Folder::write(settings.folder / "Elsewhere/real.json", text(first));
  // The link text is resolved from the folder that holds the link, hence the step up out of
  // Pelmora.
  std::filesystem::create_symlink("../Elsewhere/real.json", settings.target);
  const SettingsRead read = SettingsReader::readPresentTarget(settings.location, "General");
  ASSERT_TRUE(read.outcome.is<Outcome::Ready>());
  DockSettings edited = *read.settings;
  edited.magnification = !edited.magnification;
  const Bytes bytes = encoded(edited);
  const SettingsRead result =
      SettingsMigration::publish(bytes, read, 0, WhenTargetAppeared::fail, false);
  EXPECT_TRUE(result.outcome.is<Outcome::Ready>());
  // A rename onto the link's own path would have replaced the link with a plain file, so the write
  // has to go to the resolved path.
  EXPECT_TRUE(std::filesystem::is_symlink(settings.target));
  EXPECT_EQ(Folder::read(settings.folder / "Elsewhere/real.json"), text(bytes));
  // The checkpoint lies beside the real file, not beside the link.
  EXPECT_EQ(Folder::read(settings.folder / "Elsewhere/real.json.bak"), text(bytes));
  // And again over the result: no permanent conflict.
  edited.magnification = !edited.magnification;
  // Publishes over the returned read, whose binding must describe the new file behind the link. A
  // binding to the replaced file would be refused as a conflict.
  EXPECT_TRUE(
      SettingsMigration::publish(encoded(edited), result, 0, WhenTargetAppeared::fail, false)
          .outcome.is<Outcome::Ready>());
}

TEST(Publish, ATargetThatAppearsIsReadWhenAskedTo) {
  Settings settings;
  const Bytes theirs = encoded(DockSettings());
  SettingsMigration::IO io;
  // The read says missing, but by the time the lock is held another document stands there.
  io.afterLocking = [&] { Folder::write(settings.target, text(theirs)); };
  const SettingsRead result = SettingsMigration::testing::publish(
      encoded(DockSettings()), settings.missing(), 0, io, WhenTargetAppeared::readTarget, false);
  EXPECT_TRUE(result.outcome.is<Outcome::Ready>());
  // The other document wins: its bytes are returned as the result and the ones offered are not
  // written.
  EXPECT_EQ(result.effectiveBytes, theirs);
  EXPECT_EQ(Folder::read(settings.target), text(theirs));
  EXPECT_TRUE(settings.temporaries().empty());
}

TEST(Publish, BytesThatDoNotReadBackAsSettingsAreReportedAfterTheyStand) {
  Settings settings;
  try {
    // The text is valid JSON but no settings document. It is not refused in advance; the error
    // comes from reading the written file back, so a caller that gets it cannot assume that
    // nothing was written.
    SettingsMigration::publish(bytesOf("{\"not\":\"settings\"}"), settings.missing(), 0,
                               WhenTargetAppeared::fail, false);
    ADD_FAILURE() << "published";
  } catch (const SettingsReadError& error) {
    EXPECT_EQ(error,
              SettingsReadError::recoveryRequired("The settings written to " + settings.target +
                                                  " do not read back as valid settings."));
  }
  EXPECT_TRUE(settings.temporaries().empty());
}

// Both processes hold the same read. Whichever commits second must find the target changed and be
// refused, or it would silently undo the other's edit.
TEST(Publish, TwoProcessesPublishingOverOneReadMakeOneCommit) {
  Settings settings;
  Folder::write(settings.target, text(encoded(DockSettings())));
  const SettingsRead read = SettingsReader::readPresentTarget(settings.location, "General");
  ASSERT_TRUE(read.outcome.is<Outcome::Ready>());
  DockSettings edited = *read.settings;
  edited.magnification = !edited.magnification;
  const Bytes bytes = encoded(edited);
  // The child gets its own copy of the read, with the same bytes and binding. It leaves through
  // _exit, so it neither runs the fixture's destructors nor goes on with the test program.
  const pid_t child = ::fork();
  if (child == 0) {
    DockSettings theirs = *read.settings;
    // The child changes another setting than the parent, so the two commits have different bytes.
    theirs.showIndicators = !theirs.showIndicators;
    try {
      SettingsMigration::publish(encoded(theirs), read, 30, WhenTargetAppeared::fail, false);
    } catch (const StoreError&) {
      ::_exit(2);
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  // Both sides use the same code: 0 for published, 2 for refused as a conflict. The child uses 1
  // for another error.
  int outcome = 0;
  try {
    SettingsMigration::publish(bytes, read, 30, WhenTargetAppeared::fail, false);
  } catch (const StoreError& error) {
    EXPECT_EQ(error, StoreError::conflict());
    outcome = 2;
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // The exit status means something only if the child ended normally and not by a signal. One
  // commit and one refusal add up to 2, two commits to 0 and two refusals to 4.
  ASSERT_TRUE(WIFEXITED(status));
  // Exactly one of the two saw the other's commit and was refused.
  EXPECT_EQ(outcome + WEXITSTATUS(status), 2);
  EXPECT_TRUE(settings.temporaries().empty());
}

TEST(Publish, AFailedCheckpointRefreshIsNotedAndThePublicationStands) {
  Settings settings;
  const Bytes bytes = encoded(DockSettings());
  FaultInjectingSystemCalls calls;
  // Restricts the failure to paths of the checkpoint. The target is linked too on a first save and
  // has to succeed.
  calls.add(Fault::failing(SystemCall::linkat, EIO).onPath("json.bak"));
  ScopedSystemCalls scope(calls);
  const SettingsRead result =
      SettingsMigration::publish(bytes, settings.missing(), 0, WhenTargetAppeared::fail, false);
  // The target is already committed when the checkpoint fails, so the outcome stays ready and the
  // failure goes into the audit.
  EXPECT_TRUE(result.outcome.is<Outcome::Ready>());
  EXPECT_EQ(Folder::read(settings.target), text(bytes));
  EXPECT_FALSE(Folder::exists(settings.target + ".bak"));
  ASSERT_EQ(result.audit.size(), 1u);
  // The audit gives the bare file name, without the folder.
  EXPECT_EQ(result.audit[0].path, "settings.tabs-v4.json.bak");
  // Finding the text at position 0 makes this a prefix test; the system's own error text after it
  // is left open.
  EXPECT_EQ(result.audit[0].reason.rfind("the checkpoint copy could not be refreshed: ", 0), 0u);
  EXPECT_TRUE(settings.temporaries().empty());
}

}  // namespace
}  // namespace vidoduro
