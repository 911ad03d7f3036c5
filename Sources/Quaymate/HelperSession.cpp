/*
 * Decides when the helper may end: after an idle delay with no open connection and no running peer
 * check. HelperListener posts its calls to the main queue, where the default schedule also runs
 * the idle end, so the two take turns.
 */
#include "Quaymate/HelperSession.hpp"

#include "VidoDuro/Support/Dispatch/RunLoop.hpp"

namespace quaymate {

HelperSession::Schedule HelperSession::scheduleOn(
    std::shared_ptr<vidoduro::dispatch::Scheduler> scheduler) {
  return [scheduler = std::move(scheduler)](double delay, Action action) {
    scheduler->postAfter(delay, std::move(action));
  };
}

std::shared_ptr<HelperSession> HelperSession::make(double idleDelay, Action restoreSystemDock,
                                                   Action terminate, Schedule schedule) {
  if (!schedule) schedule = scheduleOn(vidoduro::dispatch::RunLoop::main());
  return std::make_shared<HelperSession>(Token{}, idleDelay, std::move(restoreSystemDock),
                                         std::move(terminate), std::move(schedule));
}

HelperSession::HelperSession(Token, double idleDelay, Action restoreSystemDock, Action terminate,
                             Schedule schedule)
    : idleDelay_(idleDelay),
      restoreSystemDock_(std::move(restoreSystemDock)),
      terminate_(std::move(terminate)),
      schedule_(std::move(schedule)) {}

void HelperSession::connectionOpened() {
  ++openConnections_;
  // Voids an idle end that is already planned.
  ++idleGeneration_;
}

void HelperSession::connectionClosed() {
  // A surplus close is ignored, so the count never drops below zero.
  if (openConnections_ < 1) return;
  --openConnections_;
  if (openConnections_ > 0) return;
  // The Dock comes back as soon as the last client leaves, not after the delay.
  if (restoreSystemDock_) restoreSystemDock_();
  scheduleIdleEnd();
}

void HelperSession::checkBegan() { ++checks_; }

void HelperSession::checkEnded() {
  if (checks_ < 1) return;
  --checks_;
  // An idle end that came due during the check passed over it: plan it again.
  if (checks_ == 0 && openConnections_ == 0) scheduleIdleEnd();
}

void HelperSession::scheduleIdleEnd() {
  // Only the newest plan counts. With a delay of 60 s, plans made at 0 s and 10 s come due at 60 s
  // and 70 s; the first finds a newer generation and does nothing.
  const std::int64_t generation = ++idleGeneration_;
  std::weak_ptr<HelperSession> weak = weak_from_this();
  schedule_(idleDelay_, [weak, generation] {
    const auto session = weak.lock();
    if (!session) return;
    if (session->openConnections_ != 0 || session->checks_ != 0 ||
        session->idleGeneration_ != generation)
      return;
    if (session->restoreSystemDock_) session->restoreSystemDock_();
    if (session->terminate_) session->terminate_();
  });
}

}  // namespace quaymate
