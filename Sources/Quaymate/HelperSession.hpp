#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "VidoDuro/Support/Dispatch/Scheduler.hpp"

namespace quaymate {

// Counts the open client connections of the agent and ends the process `idleDelay` seconds after
// the last one closed (or after start when none ever opens). A connection whose peer is still
// being checked holds the end off too, without counting as open. Whenever the last connection
// closes, and again just before the end, it runs `restoreSystemDock`, undoing what the helper did
// to the system. Touched only on the main thread.
class HelperSession final : public std::enable_shared_from_this<HelperSession> {
 public:
  using Action = std::function<void()>;
  // Runs the action once after the delay in seconds.
  using Schedule = std::function<void(double delay, Action action)>;

  static constexpr double agentIdleDelay = 10;

  // `schedule` defaults to the main queue with a deadline of now plus the delay.
  static std::shared_ptr<HelperSession> make(double idleDelay, Action restoreSystemDock,
                                             Action terminate, Schedule schedule = {});
  // Plans the idle end on `scheduler`.
  static Schedule scheduleOn(std::shared_ptr<vidoduro::dispatch::Scheduler> scheduler);

  // One more accepted connection; voids any idle end already planned.
  void connectionOpened();
  // One accepted connection ended; a close without an open is ignored.
  void connectionClosed();
  // Plans an idle end `idleDelay` ahead; it acts only if nothing opened in between and no check
  // is under way.
  void scheduleIdleEnd();
  // A new connection's peer check began, or ended (after connectionOpened when it was accepted).
  void checkBegan();
  void checkEnded();

  std::int64_t openConnections() const { return openConnections_; }
  std::int64_t checksUnderWay() const { return checks_; }
  std::int64_t idleGeneration() const { return idleGeneration_; }
  double idleDelay() const { return idleDelay_; }

 private:
  struct Token {};

 public:
  HelperSession(Token, double idleDelay, Action restoreSystemDock, Action terminate,
                Schedule schedule);

 private:
  std::int64_t openConnections_ = 0;
  std::int64_t checks_ = 0;
  std::int64_t idleGeneration_ = 0;
  double idleDelay_;
  Action restoreSystemDock_;
  Action terminate_;
  Schedule schedule_;
};

}  // namespace quaymate
