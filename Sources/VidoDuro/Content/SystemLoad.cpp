/*
 * Reduces processor tick counters and memory page counts to whole percents. Processor load needs
 * two samples, memory load just one, and both give no value when their divisor would be zero.
 */
#include "VidoDuro/Content/SystemLoad.hpp"

#include <cmath>
#include <cstdint>

#include "VidoDuro/Support/Geometry.hpp"

namespace vidoduro::SystemLoad {

std::optional<int> cpuPercent(const CPUTicks& from, const CPUTicks& to) {
  // Unsigned subtraction is the increase modulo 2^32.
  const auto increase = [](std::uint32_t earlier, std::uint32_t later) -> std::uint64_t {
    // A counter that goes from 4294967290 to 5 yields 11. The increases are widened to 64 bits
    // only afterwards, so their sum cannot overflow.
    return static_cast<std::uint32_t>(later - earlier);
  };
  const std::uint64_t busy = increase(from.user, to.user) + increase(from.system, to.system) +
                             increase(from.nice, to.nice);
  const std::uint64_t total = busy + increase(from.idle, to.idle);
  if (total == 0) return std::nullopt;
  // One busy tick out of 8 is 12.5, which gives 13.
  return static_cast<int>(
      roundHalfAwayFromZero(static_cast<double>(busy) / static_cast<double>(total) * 100));
}

std::optional<int> memoryPercent(const MemoryCounts& counts) {
  if (counts.physicalBytes == 0) return std::nullopt;
  const std::uint64_t appPages = counts.internalPages >= counts.purgeablePages
                                     ? counts.internalPages - counts.purgeablePages
                                     : 0;
  // In floating point throughout: page counts from the system cannot overflow a sum here.
  const double usedPages = static_cast<double>(appPages) + static_cast<double>(counts.wiredPages) +
                           static_cast<double>(counts.compressedPages);
  const double percent = roundHalfAwayFromZero(usedPages * static_cast<double>(counts.pageSize) /
                                               static_cast<double>(counts.physicalBytes) * 100);
  // The limit is tested on the double, because casting a value beyond the range of int is
  // undefined.
  return percent >= 100 ? 100 : static_cast<int>(percent);
}

}  // namespace vidoduro::SystemLoad
