/*
 * Simulates pointer taps by running their callbacks on the taps' run loops for injected events. A
 * tap receives events only once it has been created, given a run loop through its source and
 * enabled; an event then visits such taps from newest to oldest, carrying along any change of
 * location. The service lock guards the list and settings, a tap's own lock its changing state.
 * Where both are held the service lock is taken first, and neither is held while a callback runs.
 */
#include <algorithm>
#include <chrono>
#include <future>

#include "Platform/EventTap/SimulatedEventTaps.hpp"
#include "VidoDuro/Support/Dispatch/RunLoop.hpp"

namespace platform {

std::uint64_t eventMask(std::initializer_list<std::uint32_t> types) {
  std::uint64_t mask = 0;
  for (const std::uint32_t type : types) {
    // Shifting a 64-bit value by 64 or more is undefined, so the large notice types must not reach
    // the shift. Types 5 and 6 give 32 | 64 = 96.
    if (type < 64) mask |= std::uint64_t{1} << type;
  }
  return mask;
}

// The lock guards enabled, valid and runLoop; mask, callback and context are set before the tap
// joins the list and then stay fixed, so delivery reads them unlocked.
struct SimulatedEventTaps::Tap final : EventTapPort {
  std::uint64_t mask = 0;
  TapCallback callback = nullptr;
  void* context = nullptr;
  mutable std::mutex mutex;
  bool enabled = false;  // a new tap starts disabled until enabled
  bool valid = true;
  std::shared_ptr<vidoduro::dispatch::RunLoop> runLoop;  // where its source was added

  void setEnabled(bool on) override {
    std::lock_guard lock(mutex);
    if (valid) enabled = on;
  }
  bool isEnabled() const override {
    std::lock_guard lock(mutex);
    return valid && enabled;
  }
  void invalidate() override {
    std::lock_guard lock(mutex);
    valid = false;
    enabled = false;
    runLoop.reset();
  }
};

struct SimulatedEventTaps::Source final : EventTapSource {
  // Added on the tap's thread and invalidated on another: the link to the tap is guarded.
  std::mutex mutex;
  std::weak_ptr<Tap> tap;

  std::shared_ptr<Tap> linked() {
    std::lock_guard lock(mutex);
    return tap.lock();
  }
  void addTo(const std::shared_ptr<vidoduro::dispatch::RunLoop>& runLoop) override {
    if (auto t = linked()) {
      std::lock_guard lock(t->mutex);
      if (t->valid) t->runLoop = runLoop;
    }
  }
  void invalidate() override {
    // The tap is taken out under the source's lock and changed under its own, so the two locks are
    // never nested.
    std::shared_ptr<Tap> t;
    {
      std::lock_guard lock(mutex);
      t = tap.lock();
      tap.reset();
    }
    if (t) {
      std::lock_guard lock(t->mutex);
      t->runLoop.reset();
    }
  }
};

std::shared_ptr<EventTapPort> SimulatedEventTaps::createTap(std::uint64_t mask, TapCallback callback, void* context) {
  std::lock_guard lock(mutex_);
  if (!permitted_ || !callback) return nullptr;
  auto tap = std::make_shared<Tap>();
  tap->mask = mask;
  tap->callback = callback;
  tap->context = context;
  ++created_;
  // Inserting at the front makes delivery start with the newest tap; invalidated taps stay in the
  // list and are skipped by their valid flag.
  taps_.insert(taps_.begin(), tap);
  return tap;
}

std::shared_ptr<EventTapSource> SimulatedEventTaps::createSource(const std::shared_ptr<EventTapPort>& port) {
  std::lock_guard lock(mutex_);
  for (const auto& tap : taps_) {
    if (tap == port) {
      std::lock_guard tapLock(tap->mutex);
      if (!tap->valid) return nullptr;
      auto source = std::make_shared<Source>();
      source->tap = tap;
      return source;
    }
  }
  return nullptr;
}

void SimulatedEventTaps::setPermitted(bool permitted) {
  std::lock_guard lock(mutex_);
  permitted_ = permitted;
}

void SimulatedEventTaps::setAnswerLimit(double seconds) {
  std::lock_guard lock(mutex_);
  answerLimit_ = seconds;
}

namespace {

// Runs the callback on the tap's run loop and waits for it; nothing when it did not answer in time.
std::optional<std::pair<bool, TapEvent>> deliver(const std::shared_ptr<vidoduro::dispatch::RunLoop>& runLoop,
                                                 TapCallback callback, void* context, std::uint32_t type,
                                                 TapEvent event, double limit) {
  // Shared ownership lets a callback that finishes after the wait has ended still set its answer;
  // its changes touch only the posted work's copy of the event.
  auto answer = std::make_shared<std::promise<std::pair<bool, TapEvent>>>();
  auto future = answer->get_future();
  runLoop->post([answer, callback, context, type, event]() mutable {
    const bool passes = callback(type, event, context);
    answer->set_value({passes, event});
  });
  if (future.wait_for(std::chrono::duration<double>(limit)) != std::future_status::ready) return std::nullopt;
  return future.get();
}

}  // namespace

std::optional<TapEvent> SimulatedEventTaps::inject(TapEvent event) {
  std::vector<std::shared_ptr<Tap>> taps;
  double limit = 0;
  {
    std::lock_guard lock(mutex_);
    // Working on a copy lets callbacks run without the service lock; a tap made during delivery
    // does not see this event.
    taps = taps_;
    limit = answerLimit_;
  }
  for (const auto& tap : taps) {
    std::shared_ptr<vidoduro::dispatch::RunLoop> runLoop;
    {
      std::lock_guard lock(tap->mutex);
      if (!tap->valid || !tap->enabled || !tap->runLoop || event.type >= 64 || !(tap->mask & (std::uint64_t{1} << event.type))) {
        continue;
      }
      runLoop = tap->runLoop;
    }
    auto answer = deliver(runLoop, tap->callback, tap->context, event.type, event, limit);
    if (!answer) {
      // Too slow: the system turns the tap off, tells it, and lets the event pass as it was.
      tap->setEnabled(false);
      runLoop->post([tap, type = eventtype::tapDisabledByTimeout]() {
        TapEvent notice{type, {}};
        // The validity check releases the lock before the callback, which may enable its tap again
        // and would otherwise lock the same mutex twice.
        bool valid = false;
        {
          std::lock_guard l(tap->mutex);
          valid = tap->valid;
        }
        if (valid) tap->callback(type, notice, tap->context);
      });
      continue;
    }
    if (!answer->first) return std::nullopt;
    // Only the location carries over; a changed type is ignored. If one tap moves (10, 10) to (12,
    // 10), the next receives (12, 10).
    event.location = answer->second.location;
  }
  return event;
}

void SimulatedEventTaps::disableTaps(std::uint32_t notice) {
  std::vector<std::shared_ptr<Tap>> taps;
  double limit = 0;
  {
    std::lock_guard lock(mutex_);
    taps = taps_;
    limit = answerLimit_;
  }
  for (const auto& tap : taps) {
    std::shared_ptr<vidoduro::dispatch::RunLoop> runLoop;
    {
      std::lock_guard lock(tap->mutex);
      if (!tap->valid || !tap->runLoop) continue;
      // Disabled before the notice goes out, so a callback that enables its tap again is not
      // overruled.
      tap->enabled = false;
      runLoop = tap->runLoop;
    }
    deliver(runLoop, tap->callback, tap->context, notice, TapEvent{notice, {}}, limit);
  }
}

int SimulatedEventTaps::tapsCreated() const {
  std::lock_guard lock(mutex_);
  return created_;
}

int SimulatedEventTaps::liveTaps() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(taps_.begin(), taps_.end(), [](const std::shared_ptr<Tap>& tap) {
    std::lock_guard l(tap->mutex);
    return tap->valid;
  }));
}

bool SimulatedEventTaps::newestTapEnabled() const {
  std::lock_guard lock(mutex_);
  // The list runs newest first, so the first valid tap decides, even when an older one is enabled.
  for (const auto& tap : taps_) {
    std::lock_guard l(tap->mutex);
    if (tap->valid) return tap->enabled;
  }
  return false;
}

}  // namespace platform
