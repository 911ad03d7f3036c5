/*
 * Provides real time from the steady clock and manual time from a number guarded by a mutex.
 */
#include "VidoDuro/Support/Dispatch/Clock.hpp"

#include <chrono>
#include <thread>

namespace vidoduro::dispatch {

double UptimeClock::now() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void UptimeClock::sleepFor(double seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

UptimeClock& UptimeClock::shared() {
  static UptimeClock clock;
  return clock;
}

double ManualClock::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

void ManualClock::advance(double seconds) {
  // Written this way so that NaN is refused along with zero and negative steps.
  if (!(seconds > 0)) return;
  std::lock_guard lock(mutex_);
  now_ += seconds;
}

// Takes the value as given, so unlike advance it can move time backwards.
void ManualClock::set(double seconds) {
  std::lock_guard lock(mutex_);
  now_ = seconds;
}

}  // namespace vidoduro::dispatch
