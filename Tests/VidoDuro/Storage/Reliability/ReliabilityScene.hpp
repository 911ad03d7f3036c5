#pragma once

// A settings folder with its backup folder and a canary outside both, the operations the
// reliability suites repeat, and one checker of the invariants every one of them proves: committed
// bytes stand whole, failures leave the target old or new, every promised copy proves, backups stay
// listed, only hidden temporaries are left behind, and nothing outside the two folders changes.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "VidoDuro/Settings/SettingsTestSupport.hpp"
#include "VidoDuro/Storage/ConfigurationBackups.hpp"
#include "VidoDuro/Storage/FileURL.hpp"
#include "VidoDuro/Storage/SettingsFileLock.hpp"
#include "VidoDuro/Storage/SettingsLocation.hpp"
#include "VidoDuro/Storage/SettingsMigration.hpp"
#include "VidoDuro/Storage/SettingsReadError.hpp"
#include "VidoDuro/Storage/SettingsReading.hpp"
#include "VidoDuro/Storage/SettingsStore.hpp"
#include "VidoDuro/Storage/StorageTestFolder.hpp"
#include "VidoDuro/Support/Sha256.hpp"

namespace vidoduro::reliability {

using storagetest::Folder;

inline Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }
inline std::string textOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The counter the suites keep in the document: a known display named by its value.
inline constexpr const char* counterKey = "reliability-counter";
inline std::int64_t counterOf(const DockSettings& settings) {
  const auto it = settings.knownDisplays.find(counterKey);
  return it == settings.knownDisplays.end() ? 0 : std::stoll(it->second);
}
inline std::optional<std::int64_t> counterOfBytes(const std::string& bytes) {
  try {
    return counterOf(settingstest::read(bytes));
  } catch (...) {
    return std::nullopt;
  }
}
inline DockSettings withCounter(DockSettings settings, std::int64_t value) {
  settings.knownDisplays[counterKey] = std::to_string(value);
  return settings;
}

// An export document around the settings, as the dock app captures its backups.
inline Bytes exportOf(const DockSettings& settings) {
  return bytesOf(R"({"format":"pelmora-export","formatVersion":2,"settings":)" +
                 SettingsStore::encode(settings) +
                 R"(,"displays":[],"homeDirectory":"\/Users\/me"})");
}

// Whether the operation failed the documented way: a refusal of storage (conflict, busy,
// unavailable, a read error, a backup failure), never anything else.
inline std::string documentedFailure(const std::function<void()>& operation) {
  try {
    operation();
    return "";
  } catch (const SettingsStore::StoreError& error) {
    return std::string("StoreError: ") + error.what();
  } catch (const SettingsFileLock::Failure& error) {
    return std::string("LockFailure: ") + error.what();
  } catch (const SettingsReadError& error) {
    return std::string("SettingsReadError: ") + error.what();
  } catch (const ConfigurationBackups::Failure& error) {
    return std::string("BackupFailure: ") + error.what();
  } catch (const SettingsMigration::ExportError& error) {
    return std::string("ExportError: ") + error.what();
  } catch (const std::exception& error) {
    ADD_FAILURE() << "undocumented failure: " << error.what();
    return std::string("undocumented: ") + error.what();
  }
}

// What a path holds, for proving that it did not change.
struct PathState {
  bool exists = false;
  mode_t mode = 0;  // the whole st_mode: kind and permission bits
  std::string bytes;
  std::int64_t mtimeSeconds = 0, mtimeNanoseconds = 0;
  bool operator==(const PathState&) const = default;

  static PathState of(const std::string& path) {
    PathState state;
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return state;
    state.exists = true;
    state.mode = status.st_mode;
    state.mtimeSeconds = status.st_mtim.tv_sec;
    state.mtimeNanoseconds = status.st_mtim.tv_nsec;
    if (S_ISREG(status.st_mode)) state.bytes = Folder::read(path);
    return state;
  }
};

// The folders of one run: <root>/Pelmora holds the settings file and, as the application folder,
// "configuration-backups"; <root>/canary.txt and <root>/outside/ are outside both.
class Scene {
 public:
  // Where the folders are made: the system's temporary folder, or a memory file system where
  // flushes cost nothing (for suites that repeat an operation for every call it makes).
  enum class Place { temporary, memory };
  Folder root;
  std::string app = root / "Pelmora";
  SettingsLocation location = SettingsLocation::bind(
      SettingsLocation::Request::byDefault(FileURL::fromPath(root.path(), true)));
  std::string target = FileURL::path(location.effectiveURL);
  std::string older = FileURL::path(*location.legacySourceURL);
  std::string backupFolder = app + "/" + std::string(ConfigurationBackups::folderName);
  std::string canary = root / "canary.txt";
  std::string outside = root / "outside";
  ConfigurationBackups backups{FileURL::fromPath(app, true)};

  // Starts with a ready settings file holding the counter 0.
  explicit Scene(Place place = Place::temporary) : root(baseFolder(place)) {
    Folder::write(canary, "canary: must never change\n", 0640);
    Folder::write(outside + "/keep.txt", "outside the settings\n", 0644);
    std::string document = settingstest::tabsDocument();
    document.replace(document.find("\"docks\":[]"), 10,
                     "\"docks\":[" + settingstest::dockJSON(1, "display-1") + "]");
    Folder::write(target, SettingsStore::encode(withCounter(settingstest::read(document), 0)));
    canaryState_ = PathState::of(canary);
    outsideState_ = PathState::of(outside + "/keep.txt");
    rootEntries_ = Folder::entries(root.path());
  }

  SettingsRead read() const { return SettingsReader::read(location, "General"); }
  std::string targetBytes() const { return Folder::read(target); }

  // Reads, raises the counter by one and commits; answers the new value.
  std::int64_t increment(double timeout = 5) const {
    const SettingsRead from = read();
    if (!from.settings) throw SettingsStore::StoreError::conflict();
    const std::int64_t next = counterOf(*from.settings) + 1;
    const SettingsRead written =
        SettingsMigration::commit(withCounter(*from.settings, next), from, timeout);
    if (!(written.outcome == SettingsRead::Outcome::ready())) {
      throw SettingsStore::StoreError::conflict();
    }
    return next;
  }
  // A backup of what the file holds now.
  void capture(double now) const {
    const SettingsRead from = read();
    if (!from.settings) throw SettingsStore::StoreError::conflict();
    backups.capture(exportOf(*from.settings), ConfigurationBackups::Reason::beforeChange, now);
  }

  // ---- the invariants

  // The target is a whole regular 0600 file that reads as ready settings with one of the counters.
  ::testing::AssertionResult targetHoldsOneOf(const std::set<std::int64_t>& counters) const {
    struct stat status {};
    if (::lstat(target.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
      return ::testing::AssertionFailure() << target << " is not a regular file";
    }
    const SettingsRead now = read();
    if (!(now.outcome == SettingsRead::Outcome::ready()) || !now.settings) {
      return ::testing::AssertionFailure() << target << " does not read as ready settings";
    }
    const std::int64_t counter = counterOf(*now.settings);
    if (counters.count(counter) == 0) {
      return ::testing::AssertionFailure() << target << " holds counter " << counter;
    }
    return ::testing::AssertionSuccess();
  }

  // Every file in the settings folder is the target, a copy that proves, the backup folder or a
  // hidden temporary file; with `temporariesAllowed` false (after a failure that returned) not even
  // the last.
  ::testing::AssertionResult copiesProve(bool temporariesAllowed) const {
    const std::string name = std::string(SettingsLocation::fileName);
    const std::string keptPrefix = name + ".before-tabs-v5-";
    for (const std::string& entry : Folder::entries(app)) {
      const std::string path = app + "/" + entry;
      const PathState state = PathState::of(path);
      if (entry == name) continue;
      if (entry == ConfigurationBackups::folderName) {
        if (!S_ISDIR(state.mode) || (state.mode & 07777) != 0700) {
          return ::testing::AssertionFailure() << path << " is not a private folder";
        }
        continue;
      }
      if (entry.front() == '.') {
        if (!temporariesAllowed) {
          return ::testing::AssertionFailure() << "temporary file left: " << path;
        }
        continue;
      }
      if (entry.starts_with(name + ".bak-")) {
        // A checkpoint that did not hold this document, moved aside whole under its digest: it
        // is whatever stood there (a planted link stays a link), and a file holds that digest.
        if (S_ISREG(state.mode) &&
            Sha256::hexDigest(state.bytes) != entry.substr(name.size() + 5)) {
          return ::testing::AssertionFailure() << path << " does not hold what its name says";
        }
        continue;
      }
      if (!S_ISREG(state.mode) || (state.mode & 07777) != 0600) {
        return ::testing::AssertionFailure() << path << " is not a regular 0600 file";
      }
      if (entry.starts_with(keptPrefix) && entry.ends_with(".json")) {
        const std::string digest =
            entry.substr(keptPrefix.size(), entry.size() - keptPrefix.size() - 5);
        if (Sha256::hexDigest(state.bytes) != digest) {
          return ::testing::AssertionFailure() << path << " does not hold what its name says";
        }
      } else if (entry == name + ".bak") {
        // The checkpoint holds an earlier good state of the same document.
        const auto counter = counterOfBytes(state.bytes);
        const auto current = counterOfBytes(targetBytes());
        if (!counter || (current && *counter > *current)) {
          return ::testing::AssertionFailure() << path << " is not an earlier good state";
        }
      } else if (entry.starts_with(name + ".corrupt-") && entry.ends_with(".bak")) {
        // Damaged bytes kept beside an earlier recovery's copy, under their digest.
        const std::size_t from = name.size() + 9;
        if (Sha256::hexDigest(state.bytes) != entry.substr(from, entry.size() - from - 4)) {
          return ::testing::AssertionFailure() << path << " does not hold what its name says";
        }
      } else if (entry != name + ".corrupt.bak" && entry != SettingsLocation::legacyFileName &&
                 entry != SettingsStore::before10Name && !entry.starts_with("settings.corrupt-") &&
                 !entry.starts_with("settings.unread-")) {
        return ::testing::AssertionFailure() << "unexpected file " << path;
      }
    }
    return ::testing::AssertionSuccess();
  }

  // The backup folder lists; every slot file in it is listed (none torn), the listing holds the
  // generations `mustList`, and nothing but slots and hidden temporaries is there.
  ::testing::AssertionResult backupsIntact(const std::set<std::int64_t>& mustList = {},
                                           bool temporariesAllowed = true) const {
    if (!Folder::exists(backupFolder)) return ::testing::AssertionSuccess();
    std::vector<ConfigurationBackups::Snapshot> listed;
    try {
      listed = backups.snapshots();
    } catch (const std::exception& error) {
      return ::testing::AssertionFailure() << "backups do not list: " << error.what();
    }
    std::set<std::string> listedSlots;
    std::set<std::int64_t> generations;
    for (const auto& snapshot : listed) {
      listedSlots.insert(snapshot.id);
      generations.insert(snapshot.generation);
    }
    for (const std::string& entry : Folder::entries(backupFolder)) {
      if (entry.front() == '.') {
        if (!temporariesAllowed) {
          return ::testing::AssertionFailure() << "temporary backup left: " << entry;
        }
        continue;
      }
      if (listedSlots.count(entry) == 0) {
        return ::testing::AssertionFailure() << "backup file not listed: " << entry;
      }
    }
    for (std::int64_t generation : mustList) {
      if (generations.count(generation) == 0) {
        return ::testing::AssertionFailure() << "backup generation " << generation << " missing";
      }
    }
    return ::testing::AssertionSuccess();
  }

  // The listed backups with their bytes, for proving a failed capture left them alone.
  std::map<std::string, Bytes> backupContents() const {
    std::map<std::string, Bytes> out;
    if (!Folder::exists(backupFolder)) return out;
    for (const auto& snapshot : backups.snapshots()) out[snapshot.id] = backups.data(snapshot);
    return out;
  }

  // Nothing outside the settings folder changed: the canary keeps content, mode and mtime, the
  // outside folder its file, and the root holds what it held.
  ::testing::AssertionResult outsideUnchanged() const {
    if (!(PathState::of(canary) == canaryState_)) {
      return ::testing::AssertionFailure() << "the canary changed";
    }
    if (!(PathState::of(outside + "/keep.txt") == outsideState_) ||
        Folder::entries(outside) != std::vector<std::string>{"keep.txt"}) {
      return ::testing::AssertionFailure() << "the outside folder changed";
    }
    if (Folder::entries(root.path()) != rootEntries_) {
      return ::testing::AssertionFailure() << "the root folder's entries changed";
    }
    return ::testing::AssertionSuccess();
  }

  // Running the operations again from a fresh read works (or meets a conflict), never wedges.
  ::testing::AssertionResult operationsStillWork(double backupTime) const {
    const std::string commitFailure = documentedFailure([&] { (void)increment(1); });
    if (!commitFailure.empty() && commitFailure.rfind("StoreError", 0) != 0) {
      return ::testing::AssertionFailure() << "commit after the crash: " << commitFailure;
    }
    const std::string captureFailure = documentedFailure([&] { capture(backupTime); });
    if (!captureFailure.empty()) {
      return ::testing::AssertionFailure() << "capture after the crash: " << captureFailure;
    }
    return ::testing::AssertionSuccess();
  }

 private:
  static std::string baseFolder(Place place) {
    if (place == Place::memory && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
    return std::filesystem::temp_directory_path().string();
  }
  PathState canaryState_, outsideState_;
  std::vector<std::string> rootEntries_;
};

// The number of a long run from the environment variable, else the short default.
inline int runsFromEnvironment(const char* variable, int shortDefault) {
  const char* text = std::getenv(variable);
  if (text == nullptr || *text == '\0') return shortDefault;
  const int value = std::atoi(text);
  return value > 0 ? value : shortDefault;
}

// Waits for a child; answers its wait status.
inline int waitForChild(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace vidoduro::reliability
