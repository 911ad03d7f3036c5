#pragma once

#include <vector>

#include "VidoDuro/Content/AIUsageWindow.hpp"

namespace vidoduro {

// One reading of an AI coding tool's usage: its windows in the order the reader found them
// (never empty in a reading the readers produce) and the date the reading describes, in seconds
// since 1970-01-01 00:00 UTC.
struct AIUsageReading {
  std::vector<AIUsageWindow> windows;
  double observedAt = 0;

  bool operator==(const AIUsageReading&) const = default;
};

}  // namespace vidoduro
