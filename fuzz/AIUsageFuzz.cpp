// Feeds arbitrary bytes to both usage readers and the shown percent of what they read.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "VidoDuro/Content/AIUsage.hpp"

namespace {
// No reading is an accepted outcome. A window's percent has no upper bound here, so 250 passes
// this loop, while shownPercent must still return a value from 0 to 100.
void checkReading(const std::optional<vidoduro::AIUsageReading>& reading) {
  if (!reading) return;
  if (reading->windows.empty()) __builtin_trap();
  for (const auto& window : reading->windows) {
    if (!std::isfinite(window.usedPercent) || window.usedPercent < 0) __builtin_trap();
  }
  // The reading is shown at its own time, at the epoch and far in the future, so its age may be
  // negative or huge.
  for (double now : {reading->observedAt, 0.0, 4e9}) {
    const auto shown = vidoduro::AIUsage::shownPercent(reading, now);
    if (!shown || *shown < 0 || *shown > 100) __builtin_trap();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  checkReading(vidoduro::AIUsage::codexReading(text));
  checkReading(vidoduro::AIUsage::claudeReading(text, 1'700'000'000));
  return 0;
}
