#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "Quaymate/HelperSystem.hpp"
#include "VidoDuro/Protocol/HelperFailure.hpp"
#include "VidoDuro/Protocol/HelperProtocol.hpp"
#include "VidoDuro/Support/Dispatch/Scheduler.hpp"

namespace quaymate {

// Collects the window notifications of the apps one connection watches and tells the client,
// at most once each half second and never sooner than 0.15 s after the first change, which of
// them changed: one call of `deliver` with the sorted process ids.
//
// Threads: watch and unwatch come from the connection's queue, notes from the main thread, the
// flush runs where `schedule` puts it (the main queue by default) and end() on the main queue.
// All state is under one lock; `observe`, stop actions, `schedule` and `deliver` are always
// called outside it, so an observation that fires at once or a stop action that waits for the
// main run loop cannot deadlock against the coalescer. The actions handed to `observe` and to
// `schedule` hold the coalescer weakly.
class HelperWindowEvents final : public std::enable_shared_from_this<HelperWindowEvents> {
 public:
  using Deliver = std::function<void(std::vector<std::int32_t>)>;
  using Action = std::function<void()>;
  // Plans `action` to run once after `delay` seconds.
  using Schedule = std::function<void(double delay, Action action)>;
  using Now = std::function<double()>;
  // Starts observing with the action to run on each notification; answers the stop action, or
  // nothing when observing cannot start.
  using Observe = std::function<std::optional<HelperStopAction>(Action fired)>;

  static constexpr std::size_t maxWatched = vidoduro::HelperProtocol::maxWatchedApps;  // processes per connection
  static constexpr double minimumDelay = 0.15;     // seconds from the first change to its flush
  static constexpr double minimumSpacing = 0.5;    // seconds between flushes that deliver

  // Defaults: the main queue with a deadline of now plus the delay, and the process uptime.
  static std::shared_ptr<HelperWindowEvents> make(Schedule schedule = {}, Now now = {});
  // Plans flushes on `scheduler` and reads its clock.
  static std::shared_ptr<HelperWindowEvents> make(const std::shared_ptr<vidoduro::dispatch::Scheduler>& scheduler);

  // Runs every stop action still held.
  ~HelperWindowEvents();
  HelperWindowEvents(const HelperWindowEvents&) = delete;
  HelperWindowEvents& operator=(const HelperWindowEvents&) = delete;

  // Replaces the receiver of flushes (initially one that does nothing).
  void setDeliver(Deliver deliver);

  // Starts watching `pid`. Nothing (done) when it is watched now or already was; targetRefused
  // after end() or with 128 watched; systemRefused when `observe` answers nothing.
  std::optional<vidoduro::HelperFailure> watch(std::int32_t pid, const Observe& observe);
  // Stops watching one process; its pending change is dropped. Never fails.
  void unwatch(std::int32_t pid);
  // Records a change of a watched process; ignored for others and after end().
  void note(std::int32_t pid);
  // Ends every watch for good: later watches are refused, notes ignored and a planned flush
  // delivers nothing.
  void end();

  // The processes watched now, ascending.
  std::vector<std::int32_t> watched() const;
  bool isEnded() const;

 private:
  struct Token {};

 public:
  HelperWindowEvents(Token, Schedule schedule, Now now);

 private:
  void flush();

  Deliver deliver_ = [](std::vector<std::int32_t>) {};
  Schedule schedule_;
  Now now_;
  mutable std::mutex lock_;
  // Guarded by lock_:
  std::map<std::int32_t, HelperStopAction> stops_;
  std::set<std::int32_t> changed_;
  bool flushPlanned_ = false;
  double lastFlush_;
  bool ended_ = false;
};

}  // namespace quaymate
