#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vidoduro::DisplayIdentity {

// The key of every display that has no usable UUID text starts with this.
inline constexpr std::string_view fallbackPrefix = "display-";

// What the caller read of one connected display. The origin only orders probes of one call
// against each other: any one coordinate space used for all probes of a call serves.
struct Probe {
  std::optional<std::string> uuid;  // the display's UUID text as the platform gives it
  std::uint32_t vendor = 0;
  std::uint32_t model = 0;
  std::uint32_t serial = 0;     // 0: the display reports none
  std::uint32_t displayID = 0;  // the display number the platform assigns now
  double originX = 0;
  double originY = 0;

  bool operator==(const Probe&) const = default;
};

// The key of one display before repeats are told apart: its UUID text unchanged when that is not
// empty once cleaned and clipped; else "display-v<vendor>-m<model>-s<serial>" for a display with
// a serial number; else "display-<displayID>".
std::string baseName(const Probe& probe);

// One key per probe, in the order of the probes. Displays that share a base key are ordered by
// origin x, origin y and display number (stable for full ties): the first keeps the key, the k-th
// gets "#k" appended.
std::vector<std::string> names(const std::vector<Probe>& probes);

// Whether the key names the same display after a reconnection: not empty, no "#", and either not
// a fallback key or one of the vendor-model-serial form with a serial other than 0 (written
// without leading zeros). The key is tested as it is, not cleaned.
bool isStable(std::string_view key);

}  // namespace vidoduro::DisplayIdentity
