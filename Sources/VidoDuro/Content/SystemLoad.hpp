#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "VidoDuro/Content/WidgetReadings.hpp"
#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// Processor and memory load from the system's counters, as whole percents.
namespace SystemLoad {

// Seconds between two readings; also the refresh step of the cpu and memory faces.
inline constexpr double interval = 3;

enum class Level { normal, elevated, high };

// The busy share of the ticks between two samples: user, system and nice over all four, each
// counter's increase taken modulo 2^32 so that a counter that wrapped still counts its true
// increase. None when no tick passed. Nearest whole percent, halves away from zero.
std::optional<int> cpuPercent(const CPUTicks& from, const CPUTicks& to);

// Pages in use (app pages, i.e. internal less purgeable and never below 0, plus wired and
// compressed) over the installed memory; none without installed memory; at most 100.
std::optional<int> memoryPercent(const MemoryCounts& counts);

// Below 70 normal, 70 to 89 elevated, 90 and above high.
constexpr Level level(int percent) {
  if (percent < 70) return Level::normal;
  return percent < 90 ? Level::elevated : Level::high;
}

}  // namespace SystemLoad

template <>
struct CaseNames<SystemLoad::Level> {
  static constexpr std::string_view typeName = "SystemLoad.Level";
  static constexpr std::array<std::string_view, 3> names{"normal", "elevated", "high"};
};

}  // namespace vidoduro
