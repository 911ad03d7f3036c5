#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "VidoDuro/Support/Dispatch/Scheduler.hpp"
#include "VidoDuro/Support/OptionSet.hpp"

namespace vidoduro {

// What happened to a watched file object. `write`, `extend` and `attrib` leave the object in
// place; `remove`, `rename` and `revoke` mean the object at the watched path is no longer the one
// being watched (deleted, moved away or replaced by a rename over it, or its file system gone).
struct FileEvents : OptionSet<FileEvents, std::uint8_t> {
  using OptionSet::OptionSet;
  static const FileEvents write, extend, attrib, remove, rename, revoke;
  // remove | rename | revoke.
  static const FileEvents replaced;
};
inline constexpr FileEvents FileEvents::write{std::uint8_t{1}};
inline constexpr FileEvents FileEvents::extend{std::uint8_t{2}};
inline constexpr FileEvents FileEvents::attrib{std::uint8_t{4}};
inline constexpr FileEvents FileEvents::remove{std::uint8_t{8}};
inline constexpr FileEvents FileEvents::rename{std::uint8_t{16}};
inline constexpr FileEvents FileEvents::revoke{std::uint8_t{32}};
inline constexpr FileEvents FileEvents::replaced{std::uint8_t{8 | 16 | 32}};

// One open watch on one file object. Events are posted to the scheduler the watch was opened with,
// never run on the caller's thread. After cancel() (or destruction) no further event is posted;
// events posted before may still run, so their receiver must recognise a cancelled watch itself.
// cancel() is idempotent and may be called from any thread, the delivering scheduler included.
class FileWatch {
 public:
  virtual ~FileWatch() = default;
  virtual void cancel() = 0;
};

// Opens watches on file objects: the event-only open of a path. Thread-safe.
class FileEventSource {
 public:
  using Handler = std::function<void(FileEvents)>;
  virtual ~FileEventSource() = default;

  // Watches the object at `path` now (following symbolic links, as an open does). Each batch of
  // events is posted to `deliverOn` as one call of `handler` with their union. Nothing (errno set)
  // when the path cannot be watched, for example because nothing is there.
  virtual std::unique_ptr<FileWatch> watch(const std::string& path,
                                           std::shared_ptr<dispatch::Scheduler> deliverOn,
                                           Handler handler) = 0;

  // The kernel's form (inotify), shared by the process.
  static const std::shared_ptr<FileEventSource>& system();
};

}  // namespace vidoduro
