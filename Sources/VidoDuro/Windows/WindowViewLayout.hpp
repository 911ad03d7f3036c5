#pragma once

#include <cstdint>

#include "VidoDuro/Content/DockEdge.hpp"
#include "VidoDuro/Displays/DockMetrics.hpp"

namespace vidoduro::WindowViewLayout {

// The length of a window entry along the bar, in multiples of the icon size: 2 to 4, both included.
inline constexpr double entryLengthMinimum = 2;
inline constexpr double entryLengthMaximum = 4;

// The entry length factor that fits `count` entries into `available` points along a bar of these
// `metrics` (after its padding at both ends and its spacing between entries), clamped to
// 2...4. No entries, or no icon size, gives 4; entries that do not fit even at 2 (or a length
// that is not a number) give 2.
double entryLengthFactor(std::int64_t count, const DockMetrics& metrics, double available);

// Whether window entries are laid out wide (title beside the icon): on a one-row bar along the
// bottom or top edge only.
bool usesWideEntries(DockEdge edge, std::int64_t rows);

}  // namespace vidoduro::WindowViewLayout
