#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

namespace vidoduro {

// The readings the app takes from the system for its widget faces.

// Processor tick counters as the system reports them: cumulative, wrapping at 2^32.
struct CPUTicks {
  std::uint32_t user = 0;
  std::uint32_t system = 0;
  std::uint32_t idle = 0;
  std::uint32_t nice = 0;
  bool operator==(const CPUTicks&) const = default;
};

// Memory page counts and the installed memory.
struct MemoryCounts {
  std::uint64_t pageSize = 0;  // bytes per page
  std::uint64_t internalPages = 0;
  std::uint64_t purgeablePages = 0;
  std::uint64_t wiredPages = 0;
  std::uint64_t compressedPages = 0;
  std::uint64_t physicalBytes = 0;  // installed memory in bytes
  bool operator==(const MemoryCounts&) const = default;
};

// The latest processor and memory load, whole percents 0...100 when present.
struct SystemLoadReading {
  std::optional<int> cpuPercent;
  std::optional<int> memoryPercent;

  // Present values are clamped into 0...100.
  SystemLoadReading(std::optional<int> cpuPercent, std::optional<int> memoryPercent)
      : cpuPercent(clamped(cpuPercent)), memoryPercent(clamped(memoryPercent)) {}

  bool operator==(const SystemLoadReading&) const = default;

 private:
  static std::optional<int> clamped(std::optional<int> percent) {
    if (percent) return std::clamp(*percent, 0, 100);
    return std::nullopt;
  }
};

// The battery's charge, a whole percent 0...100, and whether it is charging.
struct BatteryReading {
  int percent;
  bool isCharging;

  // `percent` is clamped into 0...100.
  BatteryReading(int percent, bool isCharging)
      : percent(std::clamp(percent, 0, 100)), isCharging(isCharging) {}

  bool operator==(const BatteryReading&) const = default;
};

}  // namespace vidoduro
