#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "VidoDuro/Displays/AxisRect.hpp"
#include "VidoDuro/Displays/DockArrangement.hpp"
#include "VidoDuro/Displays/DockMetrics.hpp"
#include "VidoDuro/Displays/DropTarget.hpp"
#include "VidoDuro/Displays/RowRange.hpp"
#include "VidoDuro/Displays/TileSlot.hpp"

namespace vidoduro {

// The layout of a dock with several rows (or one that keeps the grid form), in axis space: rows
// of tiles stacked away from the display edge at the row pitch, each row running from the bar's
// start. Unmagnified grid icons are squares of the icon size; flexible spacers take their minimum.
namespace DockGrid {

inline constexpr std::int64_t maxRows = 4;
inline constexpr std::int64_t maxColumns = 12;

std::int64_t clampedRows(std::int64_t rows);
std::int64_t clampedColumns(std::int64_t columns);

// The rows of `count` tiles, consecutive and in tile order; one empty row for no tiles. A column
// count of 2 or more is the least number of tiles per row (at most maxColumns).
std::vector<RowRange> rowRanges(std::int64_t count, std::int64_t rows, std::optional<std::int64_t> columns);

// The length of the longest row, padding included (icons at iconSize x iconLengthFactor).
double contentLength(const std::vector<TileSlot>& slots, const DockMetrics& metrics);

// One rect per slot, in slot order; `offset` is the axis position of the bar's start.
std::vector<AxisRect> layout(const std::vector<TileSlot>& slots, const DockMetrics& metrics, double offset);

// The row under a depth, 0 nearest the display edge.
std::int64_t row(double atDepth, const DockMetrics& metrics, std::int64_t rowCount);

std::optional<std::int64_t> hitIndex(double axis, double depth, const std::vector<AxisRect>& rects, double spacing);
std::int64_t insertionIndex(double axis, double depth, const std::vector<AxisRect>& rects,
                            const DockMetrics& metrics);
// `slots` holds one entry per rect.
DropTarget dropTarget(double axis, double depth, const std::vector<AxisRect>& rects,
                      const std::vector<TileSlot>& slots, const DockMetrics& metrics);

// The magnified grid: rows grow in depth around a depth focus and each row magnifies as a bar.
// `cursor` is an axis position from the unmagnified bar's start; `cursorDepth` from the display
// edge (absent: the middle of the nearest row); the result is in the coordinates of `origin`.
DockArrangement arrangement(const std::vector<TileSlot>& slots, const DockMetrics& metrics,
                            std::optional<double> cursor, std::optional<double> cursorDepth, double magnifiedSize,
                            double progress, double origin, double effectWidthFactor);

}  // namespace DockGrid
}  // namespace vidoduro
