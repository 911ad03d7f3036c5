#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include "Platform/EventTap/EventTap.hpp"

namespace platform {

// Pointer taps over injected events. `inject` hands an event to every enabled tap whose mask
// selects its type, in the order the taps were made (each newer tap placed first), on the tap's
// run loop, and waits for its answer as the window server does; a tap that does not answer within
// `answerLimit` seconds is disabled and told so with a tapDisabledByTimeout notice. Thread-safe.
class SimulatedEventTaps final : public EventTaps {
 public:
  std::shared_ptr<EventTapPort> createTap(std::uint64_t mask, TapCallback callback, void* context) override;
  std::shared_ptr<EventTapSource> createSource(const std::shared_ptr<EventTapPort>& port) override;

  // ---- scripting
  // Without permission no tap can be made.
  void setPermitted(bool permitted);
  void setAnswerLimit(double seconds);
  // The event as the system acts on it after the taps; nothing when a tap dropped it.
  std::optional<TapEvent> inject(TapEvent event);
  // Turns every live tap off and delivers the notice to it (timeout or user input).
  void disableTaps(std::uint32_t notice);
  // Taps ever made, and those still live (made and not invalidated).
  int tapsCreated() const;
  int liveTaps() const;
  // Whether the newest live tap is enabled; false without one.
  bool newestTapEnabled() const;

  struct Tap;
  struct Source;

 private:
  mutable std::mutex mutex_;
  bool permitted_ = true;
  double answerLimit_ = 1.0;
  int created_ = 0;
  std::vector<std::shared_ptr<Tap>> taps_;  // newest first
};

}  // namespace platform
