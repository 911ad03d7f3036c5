/*
 * Locks a set of folders with flock on their open descriptors, runs a callback while the locks are
 * held, and creates missing folders on request. Paths are resolved and reduced to distinct
 * folders, locked in an order that is the same for all callers, and then listed again in the order
 * the caller gave. The time limit covers the whole set, and leaving the function in any way
 * releases what was taken.
 */
#include "VidoDuro/Storage/SettingsFileLock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>

#include "VidoDuro/Storage/FileURL.hpp"
#include "VidoDuro/Storage/SettingsStore.hpp"
#include "VidoDuro/Support/FilePath.hpp"
#include "VidoDuro/Support/SystemCalls.hpp"

namespace vidoduro::SettingsFileLock {

namespace {

std::string failureText(Failure::Case kind, int code, bool afterPublication) {
  if (kind == Failure::Case::busy) return "the settings folder is locked by another writer";
  std::string text =
      "the settings folder is unavailable (" + std::string(std::strerror(code)) + ")";
  if (afterPublication) text += "; the new file may already stand, read it again";
  return text;
}

struct Entry {
  std::string path;
  std::uint64_t device;
  std::uint64_t inode;
  int descriptor;
};

// Unlocks in the order of locking and closes every descriptor.
struct Held {
  // Holds the open descriptors, locked or not; the second list names just those whose lock was
  // obtained, so a failure halfway unlocks no more than was locked.
  std::vector<Entry> entries;
  std::vector<int> locked;
  ~Held() {
    SystemCalls& calls = SystemCalls::current();
    for (const int descriptor : locked) calls.flock(descriptor, LOCK_UN);
    for (const Entry& entry : entries) calls.close(entry.descriptor);
  }
};

}  // namespace

Failure::Failure(Case kind, int code, bool afterPublication)
    : Error(failureText(kind, code, afterPublication)),
      kind(kind),
      code(code),
      afterPublication(afterPublication) {}

Failure Failure::unavailable(int code, bool afterPublication) {
  return Failure(Case::unavailable, code, afterPublication);
}

Failure Failure::busy() { return Failure(Case::busy, 0, false); }

void createFolders(const std::string& path) {
  SystemCalls& calls = SystemCalls::current();
  const std::string standard = FilePath::standardized(path);
  struct stat status {};
  if (calls.stat(standard.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) return;
    throw Failure::unavailable(ENOTDIR);
  }
  // Walk down from the root, making what is missing; a name made meanwhile by another process
  // is as good as our own.
  std::size_t position = 0;
  // Each round handles a prefix one segment longer: /a/b is tried as /a and then as /a/b.
  while (position < standard.size()) {
    const std::size_t next = standard.find('/', position + 1);
    const std::string prefix = standard.substr(0, next);
    position = next == std::string::npos ? standard.size() : next;
    if (calls.mkdirat(AT_FDCWD, prefix.c_str(), createdFolderMode) == 0) continue;
    const int error = errno;
    // EEXIST is the usual answer for the upper folders. The stat that follows accepts a link to a
    // folder but rejects a plain file of that name.
    if (error != EEXIST) throw Failure::unavailable(error);
    if (calls.stat(prefix.c_str(), &status) != 0) throw Failure::unavailable(errno);
    if (!S_ISDIR(status.st_mode)) throw Failure::unavailable(ENOTDIR);
  }
}

std::vector<URL> foldersOfFiles(const std::vector<URL>& files) {
  std::vector<URL> folders;
  folders.reserve(files.size());
  for (const URL& file : files)
    folders.push_back(FileURL::folder(SettingsStore::resolvingLinks(file)));
  return folders;
}

void runLocked(const std::vector<URL>& folders, bool creatingMissing, double timeout,
               const std::function<void(const std::vector<LockedFolder>&)>& body) {
  SystemCalls& calls = SystemCalls::current();
  std::vector<std::string> realPaths;
  realPaths.reserve(folders.size());
  for (const URL& folder : folders) {
    const std::string path = FileURL::path(folder);
    if (creatingMissing) createFolders(path);
    auto real = calls.realpath(path.c_str());
    if (!real) throw Failure::unavailable(errno);
    // Keeps one entry per requested folder, duplicates included, because the final list is built
    // from it.
    realPaths.push_back(std::move(*real));
  }

  std::vector<std::string> distinct = realPaths;
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());

  Held held;
  std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> identities;
  for (const std::string& path : distinct) {
    const int descriptor = calls.open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) throw Failure::unavailable(errno);
    struct stat status {};
    if (calls.fstat(descriptor, &status) != 0) {
      const int error = errno;
      calls.close(descriptor);
      throw Failure::unavailable(error);
    }
    const auto device = static_cast<std::uint64_t>(status.st_dev);
    const auto inode = static_cast<std::uint64_t>(status.st_ino);
    identities[path] = {device, inode};
    // Two different real paths can still name one directory, for instance through a bind mount. A
    // second descriptor on it would have a lock of its own and would wait for the first until the
    // time ran out.
    const bool seen = std::any_of(
        held.entries.begin(), held.entries.end(),
        [&](const Entry& entry) { return entry.device == device && entry.inode == inode; });
    if (seen) {
      calls.close(descriptor);
    } else {
      held.entries.push_back(Entry{path, device, inode, descriptor});
    }
  }
  // A common order prevents deadlock. If one process wants inodes 7 and 3 and another 3 and 7,
  // both start with 3, so neither can hold one folder while waiting for the other.
  std::stable_sort(held.entries.begin(), held.entries.end(), [](const Entry& a, const Entry& b) {
    return a.device != b.device ? a.device < b.device : a.inode < b.inode;
  });
  std::vector<LockedFolder> order;
  order.reserve(held.entries.size());
  for (const Entry& entry : held.entries) {
    order.push_back(LockedFolder{entry.path, entry.device, entry.inode,
                                 static_cast<std::int64_t>(order.size())});
  }

  // Infinite and NaN limits are refused before any lock is tried, so waiting always has an end.
  if (!std::isfinite(timeout)) throw Failure::busy();
  // One deadline for all folders together. A negative limit counts as zero, which still allows one
  // attempt, so free folders are locked even then.
  const double deadline = calls.monotonicNow() + std::max(timeout, 0.0);
  for (const Entry& entry : held.entries) {
    while (true) {
      // flock has no time limit of its own, so it is asked without blocking and repeated after a
      // short sleep.
      if (calls.flock(entry.descriptor, LOCK_EX | LOCK_NB) == 0) {
        held.locked.push_back(entry.descriptor);
        break;
      }
      const int error = errno;
      if (error != EWOULDBLOCK && error != EINTR) throw Failure::unavailable(error);
      if (!(calls.monotonicNow() < deadline)) throw Failure::busy();
      calls.sleepMicroseconds(pollMicroseconds);
    }
  }

  std::vector<LockedFolder> listed;
  listed.reserve(realPaths.size());
  // Returns to the caller's order: for folders b, a, b the list has three entries, the first and
  // last describing the same lock. Publishing depends on this when it pairs folders with locks by
  // index.
  for (const std::string& path : realPaths) {
    const auto identity = identities.find(path);
    if (identity == identities.end()) throw Failure::unavailable(ENOENT);
    const auto folder = std::find_if(order.begin(), order.end(), [&](const LockedFolder& locked) {
      return locked.device == identity->second.first && locked.inode == identity->second.second;
    });
    if (folder == order.end()) throw Failure::unavailable(ENOENT);
    listed.push_back(*folder);
  }
  // Runs while held is still in scope; its destructor unlocks after the callback returns or
  // throws.
  body(listed);
}

}  // namespace vidoduro::SettingsFileLock
