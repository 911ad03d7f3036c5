#include <gtest/gtest.h>
#include <sys/stat.h>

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
  Folder folder;
  std::string target = folder / "Pelmora/settings.tabs-v4.json";
  std::string older = folder / "Pelmora/settings.json";
  SettingsLocation location{FileURL::fromPath(target), FileURL::fromPath(target),
                            FileURL::fromPath(older), FileURL::fromPath(older)};

  Settings() { std::filesystem::create_directory(folder / "Pelmora"); }

  // A read of the target as it stands, with the given outcome and settings.
  SettingsRead readOfTarget(Outcome outcome,
                            std::optional<DockSettings> settings = DockSettings()) const {
    const auto bound = SettingsStore::readWithBinding(location.effectiveURL);
    return SettingsRead{location,    std::move(outcome), std::move(settings),
                        bound.bytes, std::nullopt,       {},
                        5,           bound.binding};
  }
  SettingsRead missing() const {
    return SettingsRead{location, Outcome::missing(), DockSettings()};
  }
  SettingsRead migrationPending() const {
    SettingsRead read{location, Outcome::migrationPending(), DockSettings()};
    read.legacyBytes = bytesOf(Folder::read(older));
    return read;
  }
  // Names in the settings folder that are temporary files.
  std::vector<std::string> temporaries() const {
    std::vector<std::string> found;
    if (!std::filesystem::exists(folder / "Pelmora")) return found;
    for (const auto& name : Folder::entries(folder / "Pelmora")) {
      if (name.front() == '.' && name.size() > 4 && name.substr(name.size() - 4) == ".tmp")
        found.push_back(name);
    }
    return found;
  }
};

// What a failing publication must have thrown.
using Expectation = std::function<void(std::exception_ptr, const Settings&)>;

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

TEST(Publish, FailuresLeaveTheFilesAsTheyWere) {
  const Bytes current = bytesOf("{\"schema\":\"pelmora-tabs\",\"schemaVersion\":5,\"n\":1}");
  const Bytes next = bytesOf("{\"schema\":\"pelmora-tabs\",\"schemaVersion\":5,\"n\":2}");
  struct Case {
    std::string name;
    // Prepares the files and returns the read to publish over.
    std::function<SettingsRead(Settings&)> read;
    std::function<void(Settings&, SettingsMigration::IO&, FaultInjectingSystemCalls&)> interpose;
    WhenTargetAppeared when = WhenTargetAppeared::fail;
    bool recovering = false;
    Expectation expected;
  };
  const auto withTarget = [current](Settings& s) {
    Folder::write(s.target, std::string(current.begin(), current.end()));
    return s.readOfTarget(Outcome::ready());
  };
  const auto nothing = [](Settings&, SettingsMigration::IO&, FaultInjectingSystemCalls&) {};
  const std::vector<Case> cases = {
      {"a later schema",
       [](Settings& s) {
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
         return SettingsRead{s.location, Outcome::recoveryRequired("The file is damaged.")};
       },
       nothing, WhenTargetAppeared::fail, false,
       readError(SettingsReadError::recoveryRequired("The file is damaged."))},
      {"recovering without bytes",
       [](Settings& s) {
         return SettingsRead{s.location, Outcome::recoveryRequired("The file is damaged.")};
       },
       nothing, WhenTargetAppeared::fail, true, storeError(StoreError::conflict())},
      {"ready without bytes",
       [](Settings& s) {
         return SettingsRead{s.location, Outcome::ready(), DockSettings()};
       },
       nothing, WhenTargetAppeared::fail, false,
       [](std::exception_ptr thrown, const Settings& s) {
         readError(SettingsReadError::recoveryRequired("No bytes of " + s.target + " were read."))(
             thrown, s);
       }},
      {"ready without binding",
       [&](Settings& s) {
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
         std::filesystem::rename(s.folder / "Pelmora", s.folder / "Gone");
         return read;
       },
       nothing, WhenTargetAppeared::fail, false, storeError(StoreError::conflict())},
      {"folder swapped after locking", withTarget,
       [](Settings& s, SettingsMigration::IO& io, FaultInjectingSystemCalls&) {
         io.afterLocking = [&s] {
           std::filesystem::rename(s.folder / "Pelmora", s.folder / "Moved");
           std::filesystem::create_directory(s.folder / "Pelmora");
           std::filesystem::copy_file(s.folder / "Moved/settings.tabs-v4.json", s.target);
         };
       },
       WhenTargetAppeared::fail, false, storeError(StoreError::conflict())},
      {"target rewritten after the read", withTarget,
       [](Settings& s, SettingsMigration::IO& io, FaultInjectingSystemCalls&) {
         io.afterLocking = [&s] { Folder::write(s.target, "{\"changed\":true}"); };
       },
       WhenTargetAppeared::fail, false, storeError(StoreError::conflict())},
      {"target rewritten just before the rename", withTarget,
       [](Settings& s, SettingsMigration::IO& io, FaultInjectingSystemCalls&) {
         io.beforeFinalCheck = [&s] { Folder::write(s.target, "{\"changed\":true}"); };
       },
       WhenTargetAppeared::fail, false, storeError(StoreError::conflict())},
      {"older file changed",
       [](Settings& s) {
         Folder::write(s.older, "{\"version\":2}");
         return s.migrationPending();
       },
       [](Settings& s, SettingsMigration::IO& io, FaultInjectingSystemCalls&) {
         io.afterLocking = [&s] { Folder::write(s.older, "{\"version\":3}"); };
       },
       WhenTargetAppeared::fail, false, storeError(StoreError::conflict())},
      {"older file appeared", [](Settings& s) { return s.missing(); },
       [](Settings& s, SettingsMigration::IO& io, FaultInjectingSystemCalls&) {
         io.afterLocking = [&s] { Folder::write(s.older, "{\"version\":3}"); };
       },
       WhenTargetAppeared::fail, false, storeError(StoreError::conflict())},
      {"kept copy tampered",
       [](Settings& s) {
         Folder::write(s.older, "{\"version\":2}");
         return s.migrationPending();
       },
       [](Settings& s, SettingsMigration::IO& io, FaultInjectingSystemCalls&) {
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
         io.afterLocking = [&s] { Folder::write(s.target, "{\"theirs\":1}"); };
       },
       WhenTargetAppeared::fail, false, storeError(StoreError::conflict())},
      {"target appeared just before the link", [](Settings& s) { return s.missing(); },
       [](Settings& s, SettingsMigration::IO& io, FaultInjectingSystemCalls&) {
         io.beforeLinking = [&s] { Folder::write(s.target, "{\"theirs\":1}"); };
       },
       WhenTargetAppeared::fail, false, storeError(StoreError::conflict())},
      {"no room for the temporary file", withTarget,
       [](Settings&, SettingsMigration::IO&, FaultInjectingSystemCalls& calls) {
         calls.add(Fault::failing(SystemCall::write, ENOSPC).onPath(""));
       },
       WhenTargetAppeared::fail, false,
       lockFailure(SettingsFileLock::Failure::unavailable(ENOSPC))},
      {"read-only file system", [](Settings& s) { return s.missing(); },
       [](Settings&, SettingsMigration::IO&, FaultInjectingSystemCalls& calls) {
         calls.add(Fault::failing(SystemCall::openat, EROFS));
       },
       WhenTargetAppeared::fail, false, lockFailure(SettingsFileLock::Failure::unavailable(EROFS))},
      {"a hook's own failure passes unchanged", withTarget,
       [](Settings&, SettingsMigration::IO& io, FaultInjectingSystemCalls&) {
         io.beforePreserving = [] { throw StoreError::notReadable(); };
       },
       WhenTargetAppeared::fail, false, storeError(StoreError::notReadable())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings settings;
    SettingsRead read = c.read(settings);
    const std::string olderBefore =
        Folder::exists(settings.older) ? Folder::read(settings.older) : "";
    const bool hadTarget = Folder::exists(settings.target);
    const std::string targetBefore = hadTarget ? Folder::read(settings.target) : "";
    SettingsMigration::IO io;
    FaultInjectingSystemCalls calls;
    c.interpose(settings, io, calls);
    // The hook case needs a kept copy to be wanted: widen the document.
    const Bytes bytes =
        c.name == "a hook's own failure passes unchanged"
            ? bytesOf("{\"schema\":\"pelmora-tabs\",\"schemaVersion\":5,\"n\":2,\"wider\":1}")
            : next;
    std::exception_ptr thrown;
    {
      ScopedSystemCalls scope(calls);
      try {
        SettingsMigration::testing::publish(bytes, read, 0, io, c.when, c.recovering);
      } catch (...) {
        thrown = std::current_exception();
      }
    }
    ASSERT_TRUE(thrown) << "published";
    c.expected(thrown, settings);
    EXPECT_TRUE(settings.temporaries().empty());
    EXPECT_TRUE(calls.openDescriptors().empty());
    if (std::filesystem::exists(settings.folder / "Pelmora")) {
      if (c.name.find("older file") == std::string::npos &&
          c.name.find("swapped") == std::string::npos) {
        EXPECT_EQ(Folder::exists(settings.older) ? Folder::read(settings.older) : "", olderBefore);
      }
      if (hadTarget && c.name.find("rewritten") == std::string::npos &&
          c.name.find("swapped") == std::string::npos) {
        EXPECT_EQ(Folder::read(settings.target), targetBefore);
      }
    }
  }
}

}  // namespace
}  // namespace vidoduro
