#include "Quaymate/WindowEventCoalescer.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "VidoDuro/Support/Dispatch/Clock.hpp"
#include "VidoDuro/Support/Dispatch/RunLoop.hpp"

namespace quaymate {

using vidoduro::HelperFailure;

std::shared_ptr<HelperWindowEvents> HelperWindowEvents::make(Schedule schedule, Now now) {
  if (!schedule) {
    schedule = [](double delay, Action action) {
      vidoduro::dispatch::RunLoop::main()->postAfter(delay, std::move(action));
    };
  }
  if (!now) now = [] { return vidoduro::dispatch::UptimeClock::shared().now(); };
  return std::make_shared<HelperWindowEvents>(Token{}, std::move(schedule), std::move(now));
}

std::shared_ptr<HelperWindowEvents> HelperWindowEvents::make(
    const std::shared_ptr<vidoduro::dispatch::Scheduler>& scheduler) {
  return make([scheduler](double delay, Action action) { scheduler->postAfter(delay, std::move(action)); },
              [scheduler] { return scheduler->now(); });
}

HelperWindowEvents::HelperWindowEvents(Token, Schedule schedule, Now now)
    : schedule_(std::move(schedule)), now_(std::move(now)), lastFlush_(-std::numeric_limits<double>::infinity()) {}

HelperWindowEvents::~HelperWindowEvents() {
  // No other owner exists any more, so the lock is not needed; the actions still run outside it.
  auto stops = std::move(stops_);
  for (auto& [pid, stop] : stops) {
    if (stop) stop();
  }
}

void HelperWindowEvents::setDeliver(Deliver deliver) {
  std::lock_guard guard(lock_);
  deliver_ = deliver ? std::move(deliver) : Deliver([](std::vector<std::int32_t>) {});
}

std::optional<HelperFailure> HelperWindowEvents::watch(std::int32_t pid, const Observe& observe) {
  {
    std::lock_guard guard(lock_);
    // An app already watched is done even at the limit: the client asked for what it has.
    if (stops_.count(pid) != 0) return std::nullopt;
    if (ended_ || stops_.size() >= maxWatched) return HelperFailure::targetRefused;
  }

  std::optional<HelperStopAction> stop;
  if (observe) {
    std::weak_ptr<HelperWindowEvents> weak = weak_from_this();
    stop = observe([weak, pid] {
      if (auto self = weak.lock()) self->note(pid);
    });
  }
  if (!stop) return HelperFailure::systemRefused;

  std::optional<HelperFailure> outcome;
  bool stored = false;
  {
    std::lock_guard guard(lock_);
    // Another watch of the same app or end() may have come in while observing started; the
    // newcomer then gives way and the request still succeeds. Watches of other apps that filled
    // the table meanwhile make this one a watch beyond the limit.
    if (!ended_ && stops_.count(pid) == 0) {
      if (stops_.size() < maxWatched) {
        stops_.emplace(pid, *stop);
        stored = true;
      } else {
        outcome = HelperFailure::targetRefused;
      }
    }
  }
  if (!stored && *stop) (*stop)();
  return outcome;
}

void HelperWindowEvents::unwatch(std::int32_t pid) {
  HelperStopAction stop;
  {
    std::lock_guard guard(lock_);
    changed_.erase(pid);
    auto found = stops_.find(pid);
    if (found != stops_.end()) {
      stop = std::move(found->second);
      stops_.erase(found);
    }
  }
  if (stop) stop();
}

void HelperWindowEvents::note(std::int32_t pid) {
  double delay = 0;
  {
    std::lock_guard guard(lock_);
    if (ended_ || stops_.count(pid) == 0) return;
    changed_.insert(pid);
    if (flushPlanned_) return;  // the planned flush carries it
    flushPlanned_ = true;
    delay = std::max(lastFlush_ + minimumSpacing - now_(), minimumDelay);
  }
  std::weak_ptr<HelperWindowEvents> weak = weak_from_this();
  schedule_(delay, [weak] {
    if (auto self = weak.lock()) self->flush();
  });
}

void HelperWindowEvents::flush() {
  std::vector<std::int32_t> pids;
  Deliver deliver;
  {
    std::lock_guard guard(lock_);
    flushPlanned_ = false;
    if (!ended_) {
      for (std::int32_t pid : changed_) {  // a std::set: already ascending
        if (stops_.count(pid) != 0) pids.push_back(pid);
      }
    }
    changed_.clear();
    if (pids.empty()) return;
    lastFlush_ = now_();
    deliver = deliver_;
  }
  deliver(std::move(pids));
}

void HelperWindowEvents::end() {
  std::map<std::int32_t, HelperStopAction> stops;
  {
    std::lock_guard guard(lock_);
    ended_ = true;
    changed_.clear();
    stops.swap(stops_);
  }
  for (auto& [pid, stop] : stops) {
    if (stop) stop();
  }
}

std::vector<std::int32_t> HelperWindowEvents::watched() const {
  std::lock_guard guard(lock_);
  std::vector<std::int32_t> out;
  out.reserve(stops_.size());
  for (const auto& entry : stops_) out.push_back(entry.first);
  return out;
}

bool HelperWindowEvents::isEnded() const {
  std::lock_guard guard(lock_);
  return ended_;
}

}  // namespace quaymate
