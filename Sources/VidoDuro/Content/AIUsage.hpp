#pragma once

#include <optional>
#include <string_view>

#include "VidoDuro/Content/AIUsageReading.hpp"

namespace vidoduro {

// What the "codex" and "claude" widgets show: readings made from the tools' own usage texts and
// the one whole percent shown for a reading. Pure: text in, values out; the app reads the files
// and polls every `interval` seconds. Dates are seconds since 1970-01-01 00:00 UTC.
namespace AIUsage {

// The pause between two readings of the usage sources, in seconds.
inline constexpr double interval = 60;

// The window that decides what is shown at `now`: a window whose reset time is at or before
// `now` counts as started again (0 %, no reset time); then the highest use, the earliest window
// on a tie. None for a reading without windows.
std::optional<AIUsageWindow> decisiveWindow(const AIUsageReading& reading, double now);

// The whole percent to show, 0...100 (nearest, halves away from zero), or none when there is no
// reading, no decisive window, or its use is not a number.
std::optional<int> shownPercent(const std::optional<AIUsageReading>& reading, double now);

// The newest reading in a Codex log (JSON lines); of lines with the same timestamp the last one.
// Lines that cannot be read are skipped. None when no line yields a reading.
std::optional<AIUsageReading> codexReading(std::string_view log);

// The reading in a Claude rate-limit JSON document, stamped `observedAt`; none when the data is
// not a JSON object or holds no usable window.
std::optional<AIUsageReading> claudeReading(std::string_view data, double observedAt);

}  // namespace AIUsage
}  // namespace vidoduro
