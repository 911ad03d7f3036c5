#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "VidoDuro/Content/URL.hpp"
#include "VidoDuro/Support/Error.hpp"

// The cross-process lock every change of a settings file takes: an advisory flock on a descriptor
// of each folder involved (no lock file), taken in one global order so that two operations over
// overlapping folders never wait for each other in a cycle. Polls every 10 ms until a deadline; a
// timeout of 0 is a single try. Runs on the caller's thread, the body too.
//
// Every call opens descriptors of its own, so the lock also excludes other threads and nested
// calls of this process: a body that locks one of its own folders again fails with `busy`.
namespace vidoduro::SettingsFileLock {

inline constexpr std::uint32_t pollMicroseconds = 10000;
// Folders the lock creates are private to the user.
inline constexpr unsigned createdFolderMode = 0700;

// A folder held by the lock, as the body sees it.
struct LockedFolder {
  std::string path;      // the folder's real path
  std::uint64_t device;  // st_dev of the open folder
  std::uint64_t inode;
  std::int64_t rank;  // place in the lock order, from 0

  bool operator==(const LockedFolder&) const = default;
};

// Why a lock, or a storage step needing the file system, could not be had.
struct Failure : Error {
  enum class Case { unavailable, busy };
  Case kind;
  int code = 0;  // unavailable: the errno
  // unavailable after the new name was already made visible (the folder could not be flushed):
  // the caller must read the file again to learn what stands. Not part of equality.
  bool afterPublication = false;

  static Failure unavailable(int code, bool afterPublication = false);
  static Failure busy();
  bool operator==(const Failure& other) const { return kind == other.kind && code == other.code; }

 private:
  Failure(Case kind, int code, bool afterPublication);
};

// Creates `path` and its missing parents with mode 0700 (an existing folder is no error); throws
// Failure::unavailable with the errno of the step that failed.
void createFolders(const std::string& path);

// Locks the given folders (real paths are taken with realpath; missing ones are created first when
// `creatingMissing`), runs `body` with one LockedFolder per given folder in the given order, and
// releases everything however the body ends. A folder reached by two names is locked once and
// listed twice. Fails with Failure (busy when the deadline passes under contention or the timeout
// is not finite), or with whatever the body throws.
void runLocked(const std::vector<URL>& folders, bool creatingMissing, double timeout,
               const std::function<void(const std::vector<LockedFolder>&)>& body);

template <typename Body>
auto withExclusiveAccessToFolders(const std::vector<URL>& folders, bool creatingMissing,
                                  double timeout, Body&& body)
    -> std::invoke_result_t<Body&, const std::vector<LockedFolder>&> {
  using Result = std::invoke_result_t<Body&, const std::vector<LockedFolder>&>;
  if constexpr (std::is_void_v<Result>) {
    runLocked(folders, creatingMissing, timeout, body);
  } else {
    std::optional<Result> result;
    runLocked(folders, creatingMissing, timeout,
              [&](const std::vector<LockedFolder>& locked) { result.emplace(body(locked)); });
    return std::move(*result);
  }
}

// The folders holding the given files after following their links.
std::vector<URL> foldersOfFiles(const std::vector<URL>& files);

// The store's forms: lock the folders holding the given files and run `body()`.
template <typename Body>
auto withExclusiveAccess(const std::vector<URL>& files, double timeout, Body&& body)
    -> std::invoke_result_t<Body&> {
  return withExclusiveAccessToFolders(foldersOfFiles(files), true, timeout,
                                      [&](const std::vector<LockedFolder>&) { return body(); });
}

template <typename Body>
auto withExclusiveAccess(const URL& file, double timeout, Body&& body)
    -> std::invoke_result_t<Body&> {
  return withExclusiveAccess(std::vector<URL>{file}, timeout, std::forward<Body>(body));
}

}  // namespace vidoduro::SettingsFileLock
