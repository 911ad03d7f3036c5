/*
 * Loads, rescues and replaces the settings file on disk. Loading first tries a plain read without
 * the lock; only when that fails does it take the lock, try again, and move a damaged file aside
 * if it may. Both writes resolve links first and then share one locked replacement, which can run
 * a caller's check and keep an undecodable tabs document before overwriting it. Copies are placed
 * under names that are not overwritten, unless replacing is asked for.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <new>
#include <string>

#include "VidoDuro/Storage/FileURL.hpp"
#include "VidoDuro/Storage/KeptCopies.hpp"
#include "VidoDuro/Storage/SettingsFileLock.hpp"
#include "VidoDuro/Storage/SettingsLocation.hpp"
#include "VidoDuro/Storage/SettingsStore.hpp"
#include "VidoDuro/Storage/WriteBeside.hpp"
#include "VidoDuro/Support/FilePath.hpp"
#include "VidoDuro/Support/JsonDecoder.hpp"
#include "VidoDuro/Support/Sha256.hpp"
#include "VidoDuro/Support/SystemCalls.hpp"

namespace vidoduro {
namespace {

using Failure = SettingsFileLock::Failure;

std::string_view textOf(const Bytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

double systemNow() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The status of a path without following a final link; errno is kept on failure.
bool lookUp(const URL& url, struct stat& status) {
  return SystemCalls::current().lstat(FileURL::path(url).c_str(), &status) == 0;
}

// On Linux the main thread's thread id equals the process id.
bool isProcessMainThread() { return ::gettid() == ::getpid(); }

// "<stem>-<sha256>.json" for "<stem>.json", else "<name>-<sha256>".
std::string digestNamed(std::string_view name, const Bytes& bytes) {
  const std::string digest = Sha256::hexDigest(bytes);
  constexpr std::string_view suffix = ".json";
  // The digest goes before the extension, so "settings.json" becomes "settings-<digest>.json". A
  // name that is just ".json" has no stem and gets the digest at its end.
  if (name.size() > suffix.size() && name.ends_with(suffix))
    return std::string(name.substr(0, name.size() - suffix.size())) + "-" + digest +
           std::string(suffix);
  return std::string(name) + "-" + digest;
}

enum class Placed { proved, taken };

// Links the bytes exclusively under `url`, or finds them already there. `taken`: the name holds
// something else.
Placed placeExclusively(const Bytes& bytes, const URL& url) {
  if (!SettingsReader::fileIsPresent(url)) {
    try {
      SettingsMigration::publishExclusive(bytes, url, std::nullopt, {});
    } catch (const SettingsMigration::TargetAppeared&) {
      // Another writer made it meanwhile: it counts only once proved.
    }
  }
  // The proof runs on every path, whether the name was already there, was just published or
  // appeared meanwhile, so success always rests on what the name now holds.
  return SettingsMigration::holdsKeptCopy(url, bytes) ? Placed::proved : Placed::taken;
}

// The copy of `bytes` under `name` in `folder`, or under its digest-named sibling when the name
// holds other content; throws StoreError::conflict when neither can be proved.
URL keepExclusively(const Bytes& bytes, const URL& folder, std::string_view name) {
  const URL first = FileURL::appending(folder, name);
  if (placeExclusively(bytes, first) == Placed::proved) return first;
  // The second name depends on the content, so keeping the same bytes again leads to the same name
  // instead of piling up copies.
  const URL second = FileURL::appending(folder, digestNamed(name, bytes));
  if (placeExclusively(bytes, second) == Placed::proved) return second;
  throw SettingsStore::StoreError::conflict();
}

}  // namespace

// An empty clock function is replaced by the system clock, so now_ can be called without a check.
SettingsStore::SettingsStore(URL url, std::function<double()> now)
    : url_(std::move(url)), now_(now ? std::move(now) : std::function<double()>(systemNow)) {}

std::string SettingsStore::timeText() const {
  // Fractions of a second are cut off: 1700000000.9 gives "1700000000". Two calls within one
  // second therefore give the same text.
  return std::to_string(static_cast<long long>(std::trunc(now_())));
}

std::optional<URL> SettingsStore::keepCopy(const Bytes& bytes, std::string_view name,
                                           bool replacing) {
  // Copies go beside the file the link chain ends at, not beside the link itself.
  const URL folder = FileURL::folder(resolvingLinks(url_));
  try {
    if (replacing) {
      const URL destination = FileURL::appending(folder, name);
      SettingsMigration::replaceAtomically(bytes, destination, std::nullopt, {});
      return destination;
    }
    return keepExclusively(bytes, folder, name);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    // A copy that cannot be kept is reported as none, so a failed rescue does not make the load
    // fail.
    return std::nullopt;
  }
}

std::optional<URL> SettingsStore::keepBefore10CopyIfNeeded(const Bytes& bytes) {
  bool before10 = true;
  try {
    const json::Document document = json::Document::parse(textOf(bytes));
    const json::Decoder root = document.root();
    if (root.kind() == json::Decoder::Kind::object) {
      const auto version = root.optional<std::int64_t>("version");
      // A copy is kept when "version" is absent or below 3, so 2 leads to a copy and 3 does not.
      // Bytes that fail to parse count as needing one too.
      before10 = !version || *version < 3;
    }
  } catch (const Error&) {
    before10 = true;
  }
  return before10 ? keepCopy(bytes, before10Name, false) : std::nullopt;
}

std::optional<SettingsStore::LoadReport> SettingsStore::loadedReport(const Bytes& bytes) {
  Decoded decoded;
  try {
    decoded = decode(textOf(bytes));
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    // No value means the bytes do not decode, which sends the caller on to recovery; errors of
    // reading the file arise before this call and reach the caller as exceptions.
    return std::nullopt;
  }
  LoadReport report{LoadResult::loaded(std::move(decoded.settings)), decoded.dropped};
  if (decoded.dropped >= 1)
    report.unreadCopy = keepCopy(bytes, "settings.unread-" + timeText() + ".json", false);
  // Both copies are made from the original bytes, not from a new encoding, so entries the decoder
  // left out survive in them.
  report.before10Copy = keepBefore10CopyIfNeeded(bytes);
  report.bytes = bytes;
  return report;
}

SettingsStore::LoadReport SettingsStore::loadReporting() {
  struct stat status {};
  // stat follows links, so a link whose destination is gone counts as missing. Any other failure
  // goes on to the read and, if that fails too, to recovery.
  if (SystemCalls::current().stat(FileURL::path(url_).c_str(), &status) != 0 && errno == ENOENT)
    return LoadReport{LoadResult::missing()};
  try {
    if (auto report = loadedReport(readWithBinding(url_).bytes)) return std::move(*report);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    // Unreadable: recovered below.
  }
  // The callback runs before the lock is requested, so it is called even when the lock cannot be
  // had and nothing is moved.
  if (willRecoverUnreadable) willRecoverUnreadable();
  try {
    return SettingsFileLock::withExclusiveAccess(url_, 0, [&] { return recover(); });
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    // When the lock or the recovery fails, the file is reported as corrupt with no location for a
    // moved copy.
    return LoadReport{LoadResult::corrupt(std::nullopt)};
  }
}

SettingsStore::LoadReport SettingsStore::recover() {
  const URL resolved = resolvingLinks(url_);
  struct stat status {};
  // errno is examined directly after the failed lookup, before another call can change it.
  if (!lookUp(resolved, status) && errno == ENOENT) return LoadReport{LoadResult::missing()};
  try {
    // The file is read again under the lock because another writer may have replaced it since the
    // first attempt; a good file found now is loaded, not moved.
    if (auto report = loadedReport(readWithBinding(resolved).bytes)) return std::move(*report);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
  }
  const LoadReport stays{LoadResult::corrupt(std::nullopt)};
  // Only a regular file may be moved aside; a folder or device at this path stays where it is.
  if (!lookUp(resolved, status) || !S_ISREG(status.st_mode)) return stays;
  try {
    // A document that names the tabs schema stays in place even though it does not decode, since
    // it may come from a later version. If this read throws, the schema is unknown and the move
    // goes ahead.
    if (SettingsReader::hasTabsSchemaName(readWithBinding(resolved).bytes)) return stays;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
  }
  // Moved aside, never over an existing name: a second damaged file in the same second stays.
  SystemCalls& calls = SystemCalls::current();
  const URL folder = FileURL::folder(resolved);
  UniqueDescriptor descriptor(calls.open(FilePath::standardized(FileURL::path(folder)).c_str(),
                                         O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!descriptor) return stays;
  const std::string aside = "settings.corrupt-" + timeText() + ".json";
  const std::string name = FileURL::lastComponent(resolved);
  // Both names are taken relative to the one open folder, so the move cannot leave it even if the
  // folder's path changes meanwhile. The fsync afterwards makes the rename durable; its result is
  // ignored because the move has already happened.
  if (calls.renameNoReplace(descriptor.get(), name.c_str(), descriptor.get(), aside.c_str()) != 0)
    return stays;
  (void)calls.fsync(descriptor.get());
  return LoadReport{LoadResult::corrupt(FileURL::appending(folder, aside))};
}

void SettingsStore::replace(const Bytes& bytes, const URL& resolved, double timeout,
                            const std::function<void()>& check) {
  SettingsFileLock::withExclusiveAccessToFolders(
      {FileURL::folder(resolved)}, true, timeout,
      [&](const std::vector<SettingsFileLock::LockedFolder>& locked) {
        // The check runs with the folder lock held, so no other writer that respects the lock can
        // change the file between the check and the replacement. An exception from it leaves the
        // file untouched.
        if (check) check();
        // A file left in place because it names the tabs schema but does not decode is kept
        // before anything replaces it.
        struct stat status {};
        if (lookUp(resolved, status) && S_ISREG(status.st_mode)) {
          std::optional<Bytes> current;
          try {
            current = readWithBinding(resolved).bytes;
          } catch (const StoreError&) {
          }
          // Identical bytes need no copy, because the replacement stores the same content again.
          if (current && *current != bytes && SettingsReader::hasTabsSchemaName(*current)) {
            bool decodes = true;
            try {
              (void)decode(textOf(*current));
            } catch (const std::bad_alloc&) {
              throw;
            } catch (const std::exception&) {
              decodes = false;
            }
            // If neither name can be proved to hold the copy, keepExclusively throws and the
            // replacement below is not reached, so the old content is not lost.
            if (!decodes)
              (void)keepExclusively(*current, FileURL::folder(resolved),
                                    FileURL::lastComponent(resolved) + ".before-tabs-v5-" +
                                        Sha256::hexDigest(*current) + ".json");
          }
        }
        SettingsMigration::replaceAtomically(bytes, resolved, locked.front(), {});
      });
}

void SettingsStore::write(const Bytes& bytes) {
  const auto size = static_cast<std::int64_t>(bytes.size());
  if (size > DockSettings::maxFileSize) throw StoreError::tooLarge(size);
  // The main thread passes a timeout of 0 so that it is not held up waiting for the lock; other
  // threads may wait for backgroundWriteTimeout.
  replace(bytes, resolvingLinks(url_), isProcessMainThread() ? 0 : backgroundWriteTimeout, {});
}

void SettingsStore::write(const Bytes& bytes, const std::optional<Bytes>& replacing,
                          double timeout) {
  const auto size = static_cast<std::int64_t>(bytes.size());
  if (size > DockSettings::maxFileSize) throw StoreError::tooLarge(size);
  // The path is resolved once and shared by the check and the replacement, so both concern the
  // same file even if the link is changed in between.
  const URL resolved = resolvingLinks(url_);
  replace(bytes, resolved, timeout, [&] {
    std::optional<Bytes> current;
    struct stat status {};
    if (!lookUp(resolved, status)) {
      if (errno != ENOENT) throw StoreError::fileRead(StoreError::fileReadNoPermission, errno);
    } else {
      current = readWithBinding(resolved).bytes;
    }
    // No value in replacing means that no file may exist yet. An existing empty file is a value
    // with zero bytes, so it differs from that and gives a conflict.
    if (current != replacing) throw StoreError::conflict();
  });
}

}  // namespace vidoduro
