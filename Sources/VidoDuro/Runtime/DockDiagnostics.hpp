#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "VidoDuro/Content/URL.hpp"
#include "VidoDuro/Runtime/DiagnosticsEvent.hpp"
#include "VidoDuro/Runtime/DockDiagnosticsJournal.hpp"
#include "VidoDuro/Support/Dispatch/Clock.hpp"
#include "VidoDuro/Support/Dispatch/Scheduler.hpp"
#include "VidoDuro/Support/Uuid.hpp"

namespace vidoduro {

// The dock's diagnostics history: the app records state transitions from any thread, and the
// recorder writes them in batches to a DockDiagnosticsJournal on its own serial queue.
//
// Recording never disturbs the caller: `record` only appends to a bounded in-memory list under a
// lock (dropping events beyond `capacity` and noting that it did), replaces dock and display
// identifiers by small per-recorder numbers and schedules one drain a second later. The first
// failure of the journal switches recording off for the recorder's life; no error reaches the
// callers. Completions run on the recorder's queue and must not wait for work queued there.
class DockDiagnostics : public std::enable_shared_from_this<DockDiagnostics> {
 public:
  using Kind = diagnostics::Kind;
  using State = diagnostics::State;
  using Reason = diagnostics::Reason;
  using Event = diagnostics::Event;
  using Snapshot = diagnostics::Snapshot;
  // Seconds since 1970.
  using WallClock = std::function<double()>;

  static constexpr const char* queueLabel = "Pelmora.diagnostics";
  static constexpr int defaultCapacity = 256;
  static constexpr double retention = 14400;
  static constexpr std::int64_t maximumBytes = 20971520;
  static constexpr std::int64_t excerptLimit = 16384;
  static constexpr double drainDelay = 1.0;
  static constexpr double shortestExpiryDelay = 0.05;
  static constexpr std::size_t maximumAliases = 256;
  static constexpr std::size_t maximumIdentifierBytes = 256;

  // A recorder for `directory` on a new serial queue "Pelmora.diagnostics" with capacity 256 and
  // the system's wall clock.
  static std::shared_ptr<DockDiagnostics> make(const URL& directory);
  // The same with the caller's serial queue, capacity (clamped to 1 to 512), wall clock and uptime
  // clock; the drain and expiry timers run on the queue's own clock. Never fails: a journal that
  // cannot be opened shows only as recording switched off.
  static std::shared_ptr<DockDiagnostics> make(const URL& directory,
                                               std::shared_ptr<dispatch::Scheduler> queue,
                                               int capacity, WallClock clock,
                                               std::shared_ptr<dispatch::Clock> uptime = nullptr);
  ~DockDiagnostics();
  DockDiagnostics(const DockDiagnostics&) = delete;
  DockDiagnostics& operator=(const DockDiagnostics&) = delete;

  // From any thread; never blocks on disk work.
  void record(Kind kind, State before, State after, Reason reason,
              std::optional<std::string_view> dockID = {},
              std::optional<std::string_view> displayID = {});
  // Writes the pending events on the queue soon.
  void flush();
  // The last `seconds` of the journal, every event recorded so far included; `completion` runs
  // once on the queue, with the empty snapshot without a journal.
  void snapshot(double seconds, std::function<void(Snapshot)> completion);
  // Stops recording now and removes the journal's folder on the queue; `completion`, if given, gets
  // true when nothing is left at the folder's path.
  void stopAndErase(std::function<void(bool)> completion = {});

  int capacity() const { return capacity_; }
  const Uuid& session() const { return session_; }

 private:
  DockDiagnostics(const URL& directory, std::shared_ptr<dispatch::Scheduler> queue, int capacity,
                  WallClock clock, std::shared_ptr<dispatch::Clock> uptime);
  void post(dispatch::Scheduler::Work work);
  void open();
  void drain();
  void armExpiry();
  void disable();
  // Identifier texts to aliases, looked up without copying the caller's text.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
      return std::hash<std::string_view>{}(text);
    }
  };
  using AliasMap = std::unordered_map<std::string, std::int64_t, TextHash, std::equal_to<>>;
  // Under lock_.
  std::int64_t alias(const std::optional<std::string_view>& identifier, AliasMap& map);

  const URL directory_;
  mutable std::mutex lock_;
  const std::shared_ptr<dispatch::Scheduler> queue_;
  const int capacity_;
  const WallClock clock_;
  const std::shared_ptr<dispatch::Clock> uptime_;
  const Uuid session_ = Uuid::random();
  const double started_;

  // Guarded by lock_.
  AliasMap docks_;
  AliasMap displays_;
  std::vector<Event> pending_;
  bool overflow_ = false;
  bool scheduled_ = false;
  bool stopped_ = false;

  // Touched only on the queue.
  std::unique_ptr<DockDiagnosticsJournal> journal_;
  dispatch::Timer expiry_;
};

}  // namespace vidoduro
