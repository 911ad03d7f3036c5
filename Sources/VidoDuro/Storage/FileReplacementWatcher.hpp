#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "VidoDuro/Content/URL.hpp"
#include "VidoDuro/Storage/FileEventSource.hpp"
#include "VidoDuro/Support/CaseNames.hpp"
#include "VidoDuro/Support/Dispatch/Scheduler.hpp"

namespace vidoduro {

// Watches one file for changes and survives its replacement. Writers never change the settings
// file in place, they rename a new file over it, so a watch on the old file goes blind at the
// swap; when the watched file is deleted, renamed or revoked the watcher drops its watch, asks
// `resolve` for the path again and reopens it, at once and then after each of `retryDelays` in
// turn, until the file is back (`changed`) or the schedule runs out (`lost`, and the watcher
// stops).
//
// All state lives on `queue`, a serial scheduler the owner hands in; the handler runs there,
// synchronously from the event or retry that caused it. start(), stop() and isWatching may be
// called from any thread: on `queue` (the handler included) they run at once, elsewhere they run on
// `queue` while the caller waits. `queue` must therefore not be waiting for the calling thread.
// Owned through std::shared_ptr; destroying it cancels the watch and any pending reopen.
class FileReplacementWatcher final : public std::enable_shared_from_this<FileReplacementWatcher> {
 public:
  enum class Event {
    changed,  // content or attributes changed, or the file was replaced and is watched again
    lost,     // replaced or removed and not back within the schedule; the watcher has stopped
  };

  // Names the file to watch; called at every open. None: nothing to watch now.
  using Resolve = std::function<std::optional<URL>()>;
  using Handler = std::function<void(Event)>;

  // Starts nothing. `retryDelays` are seconds on `queue`'s clock: the waits before the second,
  // third, ... reopen attempt. `events` is the kernel's watch unless a test hands in another.
  static std::shared_ptr<FileReplacementWatcher> make(
      std::shared_ptr<dispatch::Scheduler> queue, std::vector<double> retryDelays, Resolve resolve,
      Handler handler, std::shared_ptr<FileEventSource> events = FileEventSource::system());

  FileReplacementWatcher(std::shared_ptr<dispatch::Scheduler> queue,
                         std::vector<double> retryDelays, Resolve resolve, Handler handler,
                         std::shared_ptr<FileEventSource> events);
  ~FileReplacementWatcher();
  FileReplacementWatcher(const FileReplacementWatcher&) = delete;
  FileReplacementWatcher& operator=(const FileReplacementWatcher&) = delete;

  // Restarts: ends a running watch or pending reopen, then watches the file `resolve` names. True
  // when the file is now watched; false (and nothing scheduled) when `resolve` gave none or the
  // file could not be watched.
  bool start();
  // Ends the watch and cancels a pending reopen; nothing is reported afterwards.
  void stop();
  // Whether a watch is open now (false while a reopen is pending).
  bool isWatching() const;

 private:
  // Runs `work` on `queue`: at once when already there, else synchronously.
  void onQueue(const std::function<void()>& work) const;
  void stopNow();
  bool open(std::uint64_t generation);
  void reopen(std::size_t attempt, std::uint64_t generation);
  void received(const std::weak_ptr<FileWatch>& from, FileEvents events);

  std::shared_ptr<dispatch::Scheduler> queue_;
  std::vector<double> retryDelays_;
  Resolve resolve_;
  Handler handler_;
  std::shared_ptr<FileEventSource> events_;
  // Touched only on queue_.
  std::shared_ptr<FileWatch> source_;
  dispatch::Timer pendingRetry_;
  // Raised at every stop and start; attempts of an older generation do nothing.
  std::uint64_t generation_ = 0;
};

template <>
struct CaseNames<FileReplacementWatcher::Event> {
  static constexpr std::string_view typeName = "FileReplacementWatcher.Event";
  static constexpr std::array<std::string_view, 2> names{"changed", "lost"};
};

}  // namespace vidoduro
