#pragma once

#include <algorithm>
#include <functional>
#include <optional>

#include "VidoDuro/Support/Dispatch/Clock.hpp"

namespace quaymatekit {

// The time a whole read of another app may take, and the longest single call within it.
struct WindowReadBudget {
  double deadline = 0;  // seconds on `now`'s clock; no call starts at or after it
  double perCall = 0;   // seconds
  std::function<double()> now;  // the process uptime unless given

  WindowReadBudget(double limit, double perCall,
                   std::function<double()> now = [] { return vidoduro::dispatch::UptimeClock::shared().now(); })
      : deadline(now() + limit), perCall(perCall), now(std::move(now)) {}

  // The messaging timeout of the next call: the per-call limit or the time left when less;
  // nothing once the budget is spent.
  std::optional<float> timeout() const {
    const double remaining = deadline - now();
    if (!(remaining > 0)) return std::nullopt;
    return static_cast<float>(std::min(perCall, remaining));
  }
};

}  // namespace quaymatekit
