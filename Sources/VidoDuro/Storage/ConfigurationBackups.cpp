/*
 * Keeps a small ring of configuration backups in one private folder, where a free slot is filled
 * before an older backup gives way. Public calls that touch the disk go through withDirectory,
 * which opens, checks and locks the folder, clears leftover temporaries and then runs a body with
 * the folder's descriptor. Reading goes from readSlot, which vets the file and loads its bytes, to
 * checkBackup, which vets the metadata and digest. Writing first lists the valid backups with
 * entries, and writeBackup relies on that newest-first list, taken under the same lock, to choose
 * the slot, the generation and the carried daily time.
 */
#include "VidoDuro/Storage/ConfigurationBackups.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <fmt/core.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "VidoDuro/Exchange/SettingsExport.hpp"
#include "VidoDuro/Storage/FileURL.hpp"
#include "VidoDuro/Storage/WriteBeside.hpp"
#include "VidoDuro/Support/FilePath.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"
#include "VidoDuro/Support/JsonDecoder.hpp"
#include "VidoDuro/Support/JsonWriter.hpp"
#include "VidoDuro/Support/Sha256.hpp"
#include "VidoDuro/Support/SystemCalls.hpp"

namespace vidoduro {
namespace {

using Failure = ConfigurationBackups::Failure;
using Snapshot = ConfigurationBackups::Snapshot;
using Case = Failure::Case;

// O_NOFOLLOW makes the open fail when the last path component is a symbolic link, and O_DIRECTORY
// when it is not a folder.
constexpr int folderFlags = O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC;
constexpr mode_t folderMode = 0700;
// Given to new slot files and demanded exactly by readSlot, so the two uses must change together.
constexpr mode_t fileMode = 0600;
constexpr std::int64_t maxBytes = 4194304;

// The view borrows the storage of `bytes`, so it must not outlive them.
std::string_view textOf(const Bytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string errnoText(int error) { return std::strerror(error); }

bool isSlot(std::string_view name) {
  return std::find(ConfigurationBackups::slotNames.begin(), ConfigurationBackups::slotNames.end(),
                   name) != ConfigurationBackups::slotNames.end();
}

// Temporary files of writes that a crash interrupted; nobody else writes in this folder.
void removeStaleTemporaries(int folder) {
  // fdopendir takes over the descriptor it is given and closedir closes it, so the listing works
  // on a duplicate. The duplicate shares the lock of `folder`, and closing it does not release
  // that lock.
  const int listing = ::dup(folder);
  if (listing < 0) return;
  DIR* dir = ::fdopendir(listing);
  if (!dir) {
    ::close(listing);
    return;
  }
  // Names are collected first and removed after the listing ends, because readdir need not give a
  // consistent view of a folder that changes meanwhile. Slot names do not start with a dot, so
  // they cannot match.
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.starts_with(".backup-") && name.ends_with(".tmp")) stale.emplace_back(name);
  }
  ::closedir(dir);
  for (const std::string& name : stale)
    (void)SystemCalls::current().unlinkat(folder, name.c_str(), 0);
}

// Opens, proves and locks the backup folder and runs `body` with its descriptor; false when there
// is no folder and `create` is not set.
bool withDirectory(const URL& directory, bool create, const std::function<void(int)>& body) {
  if (!FileURL::isFileURL(directory)) throw Failure(Case::unsafePath);
  SystemCalls& calls = SystemCalls::current();
  const std::string path = FilePath::standardized(FileURL::path(directory));
  const std::string parentPath = FilePath::standardized(FileURL::path(FileURL::folder(directory)));
  const std::string name = FileURL::lastComponent(directory);
  UniqueDescriptor parent(calls.open(parentPath.c_str(), folderFlags));
  // With `create` set, a missing parent is still an error: just the last folder is made here, not
  // the path that leads to it.
  if (!parent) {
    if (!create && errno == ENOENT) return false;
    throw Failure(Case::unsafePath);
  }
  bool created = false;
  if (create) {
    // EEXIST is accepted because the folder usually stands already; whatever holds the name must
    // then pass the open and the ownership and mode checks below.
    if (calls.mkdirat(parent.get(), name.c_str(), folderMode) == 0)
      created = true;
    else if (errno != EEXIST)
      throw Failure(Case::io);
  }
  UniqueDescriptor folder(calls.openat(parent.get(), name.c_str(), folderFlags));
  if (!folder) {
    if (!create && errno == ENOENT) return false;
    throw Failure(Case::unsafePath);
  }
  // A folder made here is private whatever the umask; an existing one must already be.
  if (created && calls.fchmod(folder.get(), folderMode) != 0) throw Failure(Case::io);
  struct stat status {};
  // The mask keeps the permission, set-id and sticky bits, so the mode must be exactly 0700: 0750
  // is refused, and so is 1700.
  if (calls.fstat(folder.get(), &status) != 0 || status.st_uid != calls.geteuid() ||
      (status.st_mode & 0xFFF) != folderMode) {
    throw Failure(Case::unsafePath);
  }
  if (calls.flock(folder.get(), LOCK_EX | LOCK_NB) != 0) throw Failure(Case::io);
  // Declared after `folder`, so it is destroyed first and unlocks while the descriptor is still
  // open, also when `body` throws.
  struct Unlock {
    int fd;
    ~Unlock() { (void)SystemCalls::current().flock(fd, LOCK_UN); }
  } unlock{folder.get()};
  // Runs under the lock, so a temporary that another caller is still writing through withDirectory
  // cannot be removed here.
  removeStaleTemporaries(folder.get());
  body(folder.get());
  return true;
}

// A slot file that fails its checks, with the reason in words for the people who look at it.
struct SlotFailure : Failure {
  // what() gives just the case name, as for any Failure; the wording is in `why`, which verify
  // reads.
  SlotFailure(Case kind, std::string why) : Failure(kind), why(std::move(why)) {}
  std::string why;
};

// The mask drops the file type bits: a regular file with st_mode 0100644 gives "0644".
std::string octal(mode_t mode) { return fmt::format("{:04o}", mode & 0xFFF); }

// Checks are made on the open descriptor rather than on the name, so they describe the same file
// that is then read.
Bytes readSlot(int folder, std::string_view name) {
  SystemCalls& calls = SystemCalls::current();
  // Without O_NONBLOCK, opening a FIFO under a slot name would wait for a writer; with it the open
  // returns and the regular-file check refuses it.
  UniqueDescriptor file(calls.openat(folder, std::string(name).c_str(),
                                     O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (!file) {
    const int error = errno;
    throw SlotFailure(Case::unsafePath, error == ELOOP ? std::string("a symbolic link")
                                                       : "cannot be opened: " + errnoText(error));
  }
  struct stat status {};
  if (calls.fstat(file.get(), &status) != 0)
    throw SlotFailure(Case::unsafePath, "cannot be examined: " + errnoText(errno));
  if (!S_ISREG(status.st_mode)) throw SlotFailure(Case::unsafePath, "not a regular file");
  if (status.st_nlink != 1)
    throw SlotFailure(Case::unsafePath, fmt::format("{} links, not 1", status.st_nlink));
  if (status.st_uid != calls.geteuid())
    throw SlotFailure(Case::unsafePath, fmt::format("owned by user {}", status.st_uid));
  if ((status.st_mode & 0xFFF) != fileMode)
    throw SlotFailure(Case::unsafePath, "mode " + octal(status.st_mode) + ", not 0600");
  if (status.st_size > maxBytes)
    throw SlotFailure(Case::unsafePath,
                      fmt::format("{} bytes, more than {}", status.st_size, maxBytes));
  Bytes bytes;
  Bytes chunk(65536);
  for (;;) {
    const ssize_t n = calls.read(file.get(), chunk.data(), chunk.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw SlotFailure(Case::io, "cannot be read: " + errnoText(errno));
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + n);
    // The size was checked before reading, but the file may grow meanwhile. 64 full chunks of
    // 65536 bytes make exactly 4194304 and pass; one more byte fails.
    if (static_cast<std::int64_t>(bytes.size()) > maxBytes)
      throw SlotFailure(Case::invalidBackup, fmt::format("grew beyond {} bytes", maxBytes));
  }
  return bytes;
}

// The canonical payload: the export document without the backup's own key, compact and sorted.
std::string checkedPayload(const Bytes& bytes) {
  // Decoding serves as validation here. The payload is built from the generic JSON tree below, not
  // from `read`.
  const SettingsExport read = SettingsExport::decode(textOf(bytes));
  if (read.isBareSettingsFile)
    throw SlotFailure(Case::invalidBackup, "a bare settings file, not an export document");
  if (read.droppedItems != 0) {
    throw SlotFailure(Case::invalidBackup,
                      fmt::format("the export document drops {} items", read.droppedItems));
  }
  json::Value object = json::decode<json::Value>(textOf(bytes));
  if (!object.isObject()) throw SlotFailure(Case::invalidBackup, "not a JSON object");
  auto& members = object.asObject();
  // Dropping the backup's own member gives a plain export document and the backup made from it the
  // same payload, so the digest can be recomputed from a slot file. The digest cannot cover the
  // member that holds it.
  std::erase_if(members, [](const json::Value::Member& m) {
    return m.first == ConfigurationBackups::metadataKey;
  });
  return json::write(object, json::WriterOptions::backupPayload);
}

// Metadata faults found here become SlotFailure with a reason, while errors of the JSON and export
// decoders pass through with their own types. Callers that promise a Failure must translate those.
Snapshot checkBackup(const Bytes& bytes, std::string_view name) {
  const json::Document document = json::Document::parse(textOf(bytes));
  const json::Decoder root = document.root();
  if (root.kind() != json::Decoder::Kind::object ||
      !root.contains(ConfigurationBackups::metadataKey)) {
    throw SlotFailure(Case::invalidBackup,
                      "no \"" + std::string(ConfigurationBackups::metadataKey) + "\" member");
  }
  const json::Decoder meta = root.nested(ConfigurationBackups::metadataKey);
  const auto format = meta.required<std::string>("format");
  const auto generation = meta.required<std::int64_t>("generation");
  const auto createdAt = meta.required<double>("createdAt");
  const auto reason = meta.required<ConfigurationBackups::Reason>("reason");
  const auto digest = meta.required<std::string>("digest");
  const auto lastDailyAt = meta.optional<double>("lastDailyAt");
  if (format != ConfigurationBackups::metadataFormat)
    throw SlotFailure(Case::invalidBackup, "format \"" + format + "\" is not known");
  if (generation < 1)
    throw SlotFailure(Case::invalidBackup, fmt::format("generation {} is below 1", generation));
  if (!std::isfinite(createdAt))
    throw SlotFailure(Case::invalidBackup, "its creation time is not a finite number");
  if (Sha256::hexDigest(checkedPayload(bytes)) != digest)
    throw SlotFailure(Case::invalidBackup, "its content does not match its digest");
  return Snapshot{std::string(name), generation, createdAt, reason, digest, lastDailyAt};
}

std::vector<Snapshot> entries(int folder) {
  std::vector<Snapshot> out;
  for (const std::string_view name : ConfigurationBackups::slotNames) {
    try {
      out.push_back(checkBackup(readSlot(folder, name), name));
    } catch (const std::bad_alloc&) {
      // Running out of memory says nothing about the file, so it must not pass for a damaged
      // backup.
      throw;
    } catch (const std::exception&) {
      // Not a usable backup: neither listed nor replaced.
    }
  }
  // Newest first is what lastDaily and writeBackup depend on. Equal generations keep their slot
  // order.
  std::stable_sort(out.begin(), out.end(), [](const Snapshot& a, const Snapshot& b) {
    return a.generation > b.generation;
  });
  return out;
}

// The time of the newest backup's last daily backup: what the daily rule and the next
// beforeChange backup go by, so a clock set back does not leave an older future date in charge.
std::optional<double> lastDaily(const std::vector<Snapshot>& previous) {
  // Backups made before a change carry the daily time forward: after a daily one at 1000 and a
  // beforeChange one at 5000, the newest still says 1000.
  return previous.empty() ? std::nullopt : previous.front().lastDailyAt;
}

void writeBackup(const std::string& payload, ConfigurationBackups::Reason reason, double now,
                 const std::vector<Snapshot>& previous, int folder) {
  using Reason = ConfigurationBackups::Reason;
  SystemCalls& calls = SystemCalls::current();
  // Adding 1 to the largest generation would overflow, and a time that is not finite would fail
  // checkBackup on reading.
  if (!std::isfinite(now) || (!previous.empty() && previous.front().generation >=
                                                       std::numeric_limits<std::int64_t>::max()))
    throw Failure(Case::invalidBackup);

  std::optional<std::string> target;
  for (const std::string_view name : ConfigurationBackups::slotNames) {
    struct stat status {};
    // Just ENOENT makes a slot free. A damaged file, a dangling symbolic link or a failed check
    // counts as taken.
    if (calls.fstatat(folder, std::string(name).c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 &&
        errno == ENOENT) {
      target = std::string(name);
      break;
    }
  }
  const Snapshot* replaced = nullptr;
  if (!target) {
    const Snapshot* protectedDaily = nullptr;
    // The list is newest first, so the first daily entry found is the newest. Older daily backups
    // stay replaceable.
    if (reason == Reason::beforeChange) {
      for (const Snapshot& s : previous)
        if (s.reason == Reason::daily) {
          protectedDaily = &s;
          break;
        }
    }
    // Walks from the oldest. With generations 9, 8, 7, 6 and a sole daily 5, a beforeChange backup
    // replaces 6, while a daily one replaces 5.
    for (auto it = previous.rbegin(); it != previous.rend(); ++it) {
      if (&*it != protectedDaily) {
        replaced = &*it;
        break;
      }
    }
    // Reached when damaged files hold the slots and no valid backup is listed, or the protected
    // daily one is the sole valid one.
    if (!replaced) throw Failure(Case::noAvailableSlot);
    target = replaced->id;
  }
  const std::int64_t generation = previous.empty() ? 1 : previous.front().generation + 1;
  const std::optional<double> lastDailyAt =
      reason == Reason::daily ? std::optional<double>(now) : lastDaily(previous);

  json::Value meta = json::Value::object();
  meta.set("format", std::string(ConfigurationBackups::metadataFormat));
  meta.set("generation", static_cast<long long>(generation));
  meta.set("createdAt", now);
  meta.set("reason", std::string(caseName(reason)));
  meta.set("digest", Sha256::hexDigest(payload));
  meta.setIfPresent("lastDailyAt", lastDailyAt);
  json::Value document = json::decode<json::Value>(payload);
  document.set(ConfigurationBackups::metadataKey, std::move(meta));
  const std::string bytes = json::write(document, json::WriterOptions::backupPayload);
  // The same limit as in readSlot, measured with the metadata included, so a written backup is not
  // later refused for its size.
  if (static_cast<std::int64_t>(bytes.size()) > maxBytes)
    throw SettingsExport::ImportError::tooLarge();

  try {
    SettingsMigration::writeTemporaryIn(
        folder, "backup-" + *target, SettingsMigration::byteSpan(bytes), fileMode, true,
        [&](int fd, const std::string& temporary) {
          // The slot is read again just before the rename, and every snapshot field must still
          // equal the listed one.
          if (replaced) {
            // A backup changed since the listing is not overwritten.
            Snapshot current;
            try {
              current = checkBackup(readSlot(fd, replaced->id), replaced->id);
            } catch (const std::bad_alloc&) {
              throw;
            } catch (const std::exception&) {
              // Whatever made the slot unreadable, the caller gets a plain invalidBackup.
              throw Failure(Case::invalidBackup);
            }
            if (current != *replaced) throw Failure(Case::invalidBackup);
            if (calls.renameat(fd, temporary.c_str(), fd, target->c_str()) != 0)
              throw Failure(Case::io);
          } else if (calls.renameNoReplace(fd, temporary.c_str(), fd, target->c_str()) != 0) {
            // One step, never over a name: no crash leaves a slot with two links.
            throw Failure(Case::io);
          }
          return true;
        });
  } catch (const SettingsFileLock::Failure&) {
    throw Failure(Case::io);
  }
}

}  // namespace

ConfigurationBackups::Failure::Failure(Case kind)
    : Error(std::string(caseName(kind))), kind(kind) {}

ConfigurationBackups::ConfigurationBackups(const URL& applicationDirectory)
    : directory_(FileURL::appending(applicationDirectory, folderName, true)) {}

std::vector<ConfigurationBackups::Snapshot> ConfigurationBackups::snapshots() const {
  std::vector<Snapshot> out;
  // Without a folder the body does not run and the list stays empty.
  withDirectory(directory_, false, [&](int folder) { out = entries(folder); });
  return out;
}

ConfigurationBackups::Snapshot ConfigurationBackups::decodeSlot(const Bytes& bytes,
                                                                std::string_view id) {
  return checkBackup(bytes, id);
}

std::string ConfigurationBackups::canonicalPayload(const Bytes& document) {
  return checkedPayload(document);
}

std::vector<ConfigurationBackups::SlotCheck> ConfigurationBackups::verify() const {
  std::vector<SlotCheck> out;
  withDirectory(directory_, false, [&](int folder) {
    for (const std::string_view name : slotNames) {
      SlotCheck check{std::string(name), true, std::nullopt, {}};
      struct stat status {};
      // Errors other than ENOENT leave the slot marked present, and readSlot then supplies the
      // reason.
      if (SystemCalls::current().fstatat(folder, check.id.c_str(), &status, AT_SYMLINK_NOFOLLOW) !=
              0 &&
          errno == ENOENT) {
        check.present = false;
      } else {
        try {
          check.snapshot = checkBackup(readSlot(folder, name), name);
        } catch (const SlotFailure& failure) {
          check.problem = failure.why;
        } catch (const std::bad_alloc&) {
          throw;
        } catch (const std::exception& error) {
          check.problem = error.what();
        }
      }
      out.push_back(std::move(check));
    }
  });
  return out;
}

Bytes ConfigurationBackups::data(const Snapshot& snapshot) const {
  // The id comes from the caller and becomes a file name, so anything but a known slot name is
  // refused before the folder is opened.
  if (!isSlot(snapshot.id)) throw Failure(Case::invalidBackup);
  Bytes bytes;
  const bool present = withDirectory(directory_, false, [&](int folder) {
    bytes = readSlot(folder, snapshot.id);
    Snapshot current;
    try {
      current = checkBackup(bytes, snapshot.id);
    } catch (const Failure&) {
      throw;
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception&) {
      throw Failure(Case::invalidBackup);
    }
    // A slot reused since the listing holds another generation and digest, so an old snapshot does
    // not return the newer content.
    if (current != snapshot) throw Failure(Case::invalidBackup);
  });
  if (!present) throw Failure(Case::invalidBackup);
  return bytes;
}

void ConfigurationBackups::capture(const Bytes& exportDocument, Reason reason, double now) const {
  // Checked before withDirectory, so a bad document neither creates the folder nor takes the lock.
  const std::string payload = checkedPayload(exportDocument);
  withDirectory(directory_, true,
                [&](int folder) { writeBackup(payload, reason, now, entries(folder), folder); });
}

bool ConfigurationBackups::captureDailyIfNeeded(const std::function<Bytes()>& exportDocument,
                                                double now) const {
  bool written = false;
  withDirectory(directory_, true, [&](int folder) {
    const std::vector<Snapshot> previous = entries(folder);
    const auto last = lastDaily(previous);
    // With a last daily time of 1000, a call at 87399 returns and one at 87400 writes. A `now`
    // before the last time also writes, so a clock set back does not stop daily backups.
    if (last && now >= *last && now - *last < dailyInterval) return;
    // `exportDocument` runs while the lock is held, so it must not use the backups of this folder
    // itself: that call would open the folder anew and fail with io.
    writeBackup(checkedPayload(exportDocument()), Reason::daily, now, previous, folder);
    written = true;
  });
  return written;
}

}  // namespace vidoduro
