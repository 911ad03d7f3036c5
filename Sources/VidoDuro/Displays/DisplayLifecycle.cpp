/*
 * Debounces display and power events into one delayed reconcile. Each event handled by receive()
 * cancels the pending action, starts a new generation and updates the awake and session flags; a
 * new action is scheduled only if all three flags allow it. fire() then checks the generation
 * before marking the lifecycle ready and calling reconcile.
 */
#include "VidoDuro/Displays/DisplayLifecycle.hpp"

#include <utility>

#include "VidoDuro/Support/Dispatch/Scheduler.hpp"

namespace vidoduro {

std::shared_ptr<DisplayLifecycle> DisplayLifecycle::make(Now now, Schedule schedule) {
  return std::make_shared<DisplayLifecycle>(Token{}, std::move(now), std::move(schedule));
}

std::shared_ptr<DisplayLifecycle> DisplayLifecycle::make(
    const std::shared_ptr<dispatch::Scheduler>& scheduler) {
  // Both closures share ownership of the scheduler, so it lives at least as long as the lifecycle
  // that stores them.
  return make([scheduler] { return scheduler->now(); },
              [scheduler](double delay, Action action) -> Action {
                const dispatch::Timer timer = scheduler->postAfter(delay, std::move(action));
                return [timer] { timer.cancel(); };
              });
}

DisplayLifecycle::DisplayLifecycle(Token, Now now, Schedule schedule)
    : now_(std::move(now)), schedule_(std::move(schedule)) {}

DisplayLifecycle::~DisplayLifecycle() {
  if (cancel_) (*cancel_)();
}

void DisplayLifecycle::receive(Event event) {
  if (stopped_) return;
  if (cancel_) {
    // Taken out before the call, so a cancel action that reaches back into the lifecycle finds
    // nothing left to cancel.
    const Action cancel = std::move(*cancel_);
    cancel_.reset();
    cancel();
  }
  // Cancelling may come too late or be unavailable; the new number makes fire() ignore an older
  // action that still runs.
  ++generation_;
  ready_ = false;
  switch (event) {
    case Event::screensChanged:
      break;
    case Event::systemSleep:
      systemAwake_ = false;
      break;
    case Event::systemWake:
      systemAwake_ = true;
      quietUntil_ = now_() + wakeQuietPeriod;
      break;
    case Event::screensSleep:
      screensAwake_ = false;
      break;
    case Event::screensWake:
      screensAwake_ = true;
      quietUntil_ = now_() + wakeQuietPeriod;
      break;
    case Event::sessionResigned:
      sessionActive_ = false;
      break;
    case Event::sessionActive:
      sessionActive_ = true;
      quietUntil_ = now_() + wakeQuietPeriod;
      break;
    case Event::terminate:
      stopped_ = true;
      return;
  }
  // While anything is asleep or the session is inactive, nothing is scheduled and the lifecycle
  // stays not ready until a later event finds all three flags set.
  if (!systemAwake_ || !screensAwake_ || !sessionActive_) return;
  // With the default periods, a wake at 100 sets quietUntil_ to 105. A screen change at 101 waits
  // the remaining 4 seconds; one at 104 waits 2, running at 106.
  const double untilQuiet = quietUntil_ - now_();
  const double delay = untilQuiet > quietPeriod ? untilQuiet : quietPeriod;
  const std::uint64_t generation = generation_;
  std::weak_ptr<DisplayLifecycle> weak = weak_from_this();
  Action cancel = schedule_(delay, [weak = std::move(weak), generation] {
    if (const std::shared_ptr<DisplayLifecycle> self = weak.lock()) self->fire(generation);
  });
  // An empty cancel function is not stored, because calling an empty std::function throws.
  if (cancel) cancel_ = std::move(cancel);
}

void DisplayLifecycle::fire(std::uint64_t generation) {
  if (stopped_ || generation != generation_) return;
  // Cleared before reconcile runs, so an event received from within it does not cancel the action
  // already running.
  cancel_.reset();
  ready_ = true;
  // A copy, so a reconcile that replaces itself keeps running to its end.
  const Action action = reconcile;
  if (action) action();
}

}  // namespace vidoduro
