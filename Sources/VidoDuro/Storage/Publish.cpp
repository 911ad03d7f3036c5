/*
 * Puts new settings bytes where an earlier read looked, or fails with a conflict when the disk no
 * longer matches that read. The read's outcome is first turned into expectations about the target
 * and the older source; then the folders involved are locked and the remaining work runs under
 * those locks. The checks are repeated around the kept copy and handed to the writing steps as a
 * callback, since folder locks hold back only writers that also take them. Afterwards the file is
 * read back and evaluated before the checkpoint is refreshed.
 */
#include "VidoDuro/Storage/Publish.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <string>
#include <variant>

#include "VidoDuro/Storage/FileURL.hpp"
#include "VidoDuro/Storage/KeptCopies.hpp"
#include "VidoDuro/Storage/SettingsFileLock.hpp"
#include "VidoDuro/Storage/SettingsReadError.hpp"
#include "VidoDuro/Storage/SettingsStore.hpp"
#include "VidoDuro/Storage/TargetEvaluation.hpp"
#include "VidoDuro/Support/JsonDecoder.hpp"
#include "VidoDuro/Support/SystemCalls.hpp"

namespace vidoduro::SettingsMigration {

namespace {

using StoreError = SettingsStore::StoreError;
using Outcome = SettingsRead::Outcome;
constexpr std::string_view tabName = "General";

// What the publication requires of the older source file.
struct Unbound {};
struct AbsentSource {
  URL url;
};
struct FileSource {
  URL logical, resolved;
  Bytes bytes;
};
using SourceBinding = std::variant<Unbound, AbsentSource, FileSource>;

std::string pathOf(const URL& url) { return FileURL::path(url); }

// Gives nullopt when the top level is not an object. The keys are copied into strings of their own
// because the parsed document ends with this function.
std::optional<std::set<std::string>> topLevelKeys(const Bytes& bytes) {
  const auto document = json::Document::parse(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  const json::Decoder root = document.root();
  if (root.kind() != json::Decoder::Kind::object) return std::nullopt;
  std::set<std::string> keys;
  for (const auto key : root.keys()) keys.emplace(key);
  return keys;
}

// Carries out one publication. It keeps references to the bytes, the read and the hooks, so these
// must outlive the object, and the steps pass their results on through its fields.
class Publication {
 public:
  Publication(const Bytes& bytes, const SettingsRead& read, double timeout, const IO& io,
              WhenTargetAppeared whenTargetAppeared, bool recovering)
      : bytes_(bytes),
        read_(read),
        timeout_(timeout),
        io_(io),
        when_(whenTargetAppeared),
        recovering_(recovering),
        location_(read.location) {}

  SettingsRead run() {
    decideExpectations();
    const URL targetFolder = FileURL::folder(target_);
    // The target's folder goes in first. The writing steps later take locked_.front() as the lock
    // of that folder, so this order must stay.
    folders_.push_back(targetFolder);
    if (const auto* absent = std::get_if<AbsentSource>(&source_))
      folders_.push_back(FileURL::folder(absent->url));
    if (const auto* file = std::get_if<FileSource>(&source_)) {
      // A source folder that has already vanished is reported as a conflict here, before it could
      // surface as a failure to lock.
      if (!SettingsReader::fileIsPresent(FileURL::folder(file->resolved)))
        throw StoreError::conflict();
      folders_.push_back(FileURL::folder(file->resolved));
    }
    // Folders are created just for a read that found no settings at all. In the other cases
    // something was read before, so a missing target folder means that the disk has changed.
    if (read_.outcome.is<Outcome::Missing>()) {
      SettingsFileLock::createFolders(pathOf(targetFolder));
    } else {
      struct stat status {};
      if (SystemCalls::current().stat(pathOf(targetFolder).c_str(), &status) != 0 ||
          !S_ISDIR(status.st_mode)) {
        throw StoreError::conflict();
      }
    }
    return SettingsFileLock::withExclusiveAccessToFolders(
        folders_, false, timeout_, [&](const std::vector<SettingsFileLock::LockedFolder>& locked) {
          locked_ = locked;
          return underLock();
        });
  }

 private:
  // Translates the outcome into expected_ and source_. A filled expected_ means the target must
  // still hold exactly those bytes and will be replaced; an empty one means no target may exist.
  void decideExpectations() {
    const Outcome& outcome = read_.outcome;
    const bool damaged = outcome.is<Outcome::RecoveryRequired>();
    if (outcome.is<Outcome::UnsupportedSchema>() || outcome.is<Outcome::CapacityExceeded>() ||
        (damaged && !recovering_)) {
      read_.requireWritableSettings();
      throw StoreError::conflict();  // not reached: those outcomes always fail above
    }
    if (damaged) {
      // In a recovery the damaged bytes are themselves the expectation, so a file that someone
      // repaired in the meantime is not overwritten.
      if (!read_.effectiveBytes || !read_.targetBinding) throw StoreError::conflict();
      expected_ = read_.effectiveBytes;
    } else if (outcome.is<Outcome::Ready>() || outcome.is<Outcome::UpgradePending>()) {
      if (!read_.effectiveBytes) {
        throw SettingsReadError::recoveryRequired("No bytes of " + pathOf(location_.effectiveURL) +
                                                  " were read.");
      }
      // expected_ must never be set without a binding, because the choice of target_ at the end
      // dereferences the binding whenever expected_ has a value.
      if (!read_.targetBinding) throw StoreError::conflict();
      expected_ = read_.effectiveBytes;
    } else if (outcome.is<Outcome::Missing>()) {
      if (location_.legacySourceURL) source_ = AbsentSource{*location_.legacySourceURL};
    } else {  // migrationPending
      if (!location_.legacySourceURL || !location_.resolvedLegacySourceURL || !read_.legacyBytes) {
        throw SettingsReadError::recoveryRequired("No bytes of the older settings file were read.");
      }
      source_ = FileSource{*location_.legacySourceURL, *location_.resolvedLegacySourceURL,
                           *read_.legacyBytes};
    }
    // A linked settings file is replaced where it lives, so the link stays a link.
    target_ = expected_ ? read_.targetBinding->resolvedURL : location_.effectiveURL;
  }

  // Compares what each path names now with the device and inode that were locked. If a folder was
  // moved away and a new one made under its name, the lock is held on the old folder and no longer
  // guards the path.
  void folderCheck() const {
    SystemCalls& calls = SystemCalls::current();
    for (std::size_t i = 0; i < folders_.size(); ++i) {
      struct stat status {};
      if (i >= locked_.size() || calls.stat(pathOf(folders_[i]).c_str(), &status) != 0 ||
          static_cast<std::uint64_t>(status.st_dev) != locked_[i].device ||
          static_cast<std::uint64_t>(status.st_ino) != locked_[i].inode) {
        throw StoreError::conflict();
      }
    }
  }

  void targetCheck() const {
    if (!expected_) {
      // A separate exception type rather than a conflict, so that underLock can choose between
      // failing and reading the file that turned up.
      if (SettingsReader::fileIsPresent(location_.effectiveURL)) throw TargetAppeared();
      return;
    }
    std::optional<SettingsStore::BoundBytes> now;
    try {
      now = SettingsStore::readWithBinding(location_.effectiveURL);
    } catch (const StoreError&) {
      throw StoreError::conflict();
    }
    // The binding is compared as well as the bytes: another file with identical content, or a link
    // now leading elsewhere, still counts as a change.
    if (!read_.targetBinding || now->binding != *read_.targetBinding || now->bytes != *expected_) {
      throw StoreError::conflict();
    }
  }

  void sourceCheck() const {
    if (const auto* absent = std::get_if<AbsentSource>(&source_)) {
      if (SettingsReader::fileIsPresent(absent->url)) throw StoreError::conflict();
    } else if (const auto* file = std::get_if<FileSource>(&source_)) {
      // The older source must be reached through the same links as before, even if the file at the
      // new place has equal content.
      if (pathOf(SettingsStore::resolvingLinks(file->logical)) != pathOf(file->resolved))
        throw StoreError::conflict();
      try {
        if (SettingsStore::read(file->logical) != file->bytes) throw StoreError::conflict();
      } catch (const StoreError&) {
        throw StoreError::conflict();
      }
    }
  }

  void checks() const {
    folderCheck();
    targetCheck();
    sourceCheck();
  }

  // The callback for the writing steps. The two flags limit it to copies that already stand: while
  // the first checkpoint is being written checkpointed_ is still false, so its content is not
  // demanded too early.
  void finalCheck() const {
    checks();
    if (preserved_) verifyOriginalBackup(read_);
    if (checkpointed_) {
      try {
        if (recoveryBytes(checkpointURL(target_)) != *expected_) throw StoreError::conflict();
      } catch (const StoreError&) {
        throw StoreError::conflict();
      }
    }
  }

  bool wantsKeptCopy() const {
    const Outcome& outcome = read_.outcome;
    // What a recovery or a restoration replaces is kept, whatever it was.
    if ((recovering_ && (read_.effectiveBytes || read_.legacyBytes)) ||
        outcome.is<Outcome::RecoveryRequired>() || outcome.is<Outcome::MigrationPending>() ||
        outcome.is<Outcome::UpgradePending>()) {
      return true;
    }
    return addsStoredFields(bytes_, read_);
  }

  SettingsRead underLock() {
    if (io_.afterLocking) io_.afterLocking();
    const FinalCheck check = [this] { finalCheck(); };
    std::vector<SettingsReadIssue> notes;
    try {
      checks();
      // Tested after the checks, so the bytes are known to be on disk at this point. Nothing is
      // written, and neither a kept copy nor a checkpoint is made.
      if (expected_ && *expected_ == bytes_) return read_;
      if (wantsKeptCopy()) {
        if (io_.beforePreserving) io_.beforePreserving();
        preserveOriginalExclusively(read_, folders_, locked_);
        preserved_ = true;
        // Making the copy takes time in which the disk can change, so the expectations are proved
        // again before anything is replaced.
        checks();
        verifyOriginalBackup(read_);
      }
      if (expected_) {
        // Damaged bytes are not made into a checkpoint, because recovery relies on the checkpoint
        // as its first source.
        if (!read_.outcome.is<Outcome::RecoveryRequired>()) {
          checkpoint(read_, target_, locked_.front(), check, notes);
          checkpointed_ = true;
        }
        replaceAtomically(bytes_, target_, locked_.front(), check, io_);
      } else {
        publishExclusive(bytes_, target_, locked_.front(), check, io_);
      }
    } catch (const TargetAppeared&) {
      // targetCheck raises this when no file was expected. With readTarget the other writer's file
      // wins and the new bytes are dropped.
      if (when_ == WhenTargetAppeared::readTarget)
        return SettingsReader::readPresentTarget(location_, tabName);
      throw StoreError::conflict();
    }
    if (io_.afterPublishing) io_.afterPublishing();

    std::optional<SettingsStore::BoundBytes> back;
    try {
      // Reads through the settings path, links included, as a later reader would, and then
      // compares both the place reached and the content.
      back = SettingsStore::readWithBinding(location_.effectiveURL);
    } catch (const StoreError&) {
      throw StoreError::conflict();
    }
    if (pathOf(back->binding.resolvedURL) != pathOf(target_) || back->bytes != bytes_)
      throw StoreError::conflict();
    SettingsRead result =
        SettingsReader::evaluateTarget(back->bytes, location_, tabName, back->binding);
    // By now the new file stands. This failure reports that it is not usable but does not put the
    // earlier content back.
    if (!result.outcome.is<Outcome::Ready>()) {
      throw SettingsReadError::recoveryRequired("The settings written to " +
                                                pathOf(location_.effectiveURL) +
                                                " do not read back as valid settings.");
    }
    // Recovery restores the checkpoint first: let it hold the commit just verified.
    try {
      // No check is passed here: finalCheck still expects the replaced bytes in the target and
      // would fail now that the new ones are there.
      checkpoint(result, target_, locked_.front(), {}, notes);
    } catch (const std::bad_alloc&) {
      // Running out of memory is passed on; without this handler the next one would turn it into a
      // mere audit note.
      throw;
    } catch (const std::exception& error) {
      notes.push_back(SettingsReadIssue{
          FileURL::lastComponent(checkpointURL(target_)),
          std::string("the checkpoint copy could not be refreshed: ") + error.what(), 0});
    }
    result.audit.insert(result.audit.end(), notes.begin(), notes.end());
    return result;
  }

  const Bytes& bytes_;
  const SettingsRead& read_;
  double timeout_;
  const IO& io_;
  WhenTargetAppeared when_;
  bool recovering_;
  SettingsLocation location_;
  URL target_;
  std::optional<Bytes> expected_;
  SourceBinding source_;
  // Runs parallel to locked_: entry i of one describes the same folder as entry i of the other.
  std::vector<URL> folders_;
  std::vector<SettingsFileLock::LockedFolder> locked_;
  bool preserved_ = false;
  bool checkpointed_ = false;
};

}  // namespace

bool addsStoredFields(const Bytes& bytes, const SettingsRead& read) {
  if (!read.effectiveBytes) return false;
  const auto before = topLevelKeys(*read.effectiveBytes);
  if (!before) return false;
  const auto after = topLevelKeys(bytes);
  if (!after) return false;
  // std::includes needs sorted ranges, which std::set provides. Old keys {a, b} with new keys {a,
  // b, c} give true; new keys {a} give false, since removing members adds nothing.
  return !std::includes(before->begin(), before->end(), after->begin(), after->end());
}

SettingsRead publish(const Bytes& bytes, const SettingsRead& read, double timeout,
                     WhenTargetAppeared whenTargetAppeared, bool recovering) {
  return testing::publish(bytes, read, timeout, IO{}, whenTargetAppeared, recovering);
}

SettingsRead testing::publish(const Bytes& bytes, const SettingsRead& read, double timeout,
                              const IO& io, WhenTargetAppeared whenTargetAppeared,
                              bool recovering) {
  return Publication(bytes, read, timeout, io, whenTargetAppeared, recovering).run();
}

}  // namespace vidoduro::SettingsMigration
