#pragma once

#include <cstdint>
#include <optional>

namespace vidoduro {

// One rate-limit window of an AI coding tool: how much of its limit is used, when its count
// starts again and how long it is. Dates are seconds since 1970-01-01 00:00 UTC.
struct AIUsageWindow {
  double usedPercent = 0;                 // never negative: the constructor stores 0 for <= 0
  std::optional<double> resetsAt;         // absent when the source does not give it
  std::optional<std::int64_t> minutes;    // absent when the source does not give it

  AIUsageWindow() = default;
  AIUsageWindow(double usedPercent, std::optional<double> resetsAt, std::optional<std::int64_t> minutes)
      : usedPercent(usedPercent <= 0 ? 0 : usedPercent), resetsAt(resetsAt), minutes(minutes) {}

  bool operator==(const AIUsageWindow&) const = default;
};

}  // namespace vidoduro
