/*
 * Splits a dock's tiles into rows, places them as rectangles along and away from the display edge,
 * and turns pointer positions back into tiles, gaps or rows. Everything rests on rowRanges:
 * measuring, placing and finding an insertion point each recompute the same split, so rects must
 * be queried with the metrics that produced them. layout emits rects in slot order whatever the
 * row direction, which lets an index into the rects serve as a slot index. No state is kept
 * between calls.
 */
#include "VidoDuro/Displays/DockGrid.hpp"

#include <algorithm>
#include <cmath>

namespace vidoduro::DockGrid {

std::int64_t clampedRows(std::int64_t rows) { return std::clamp<std::int64_t>(rows, 1, maxRows); }
std::int64_t clampedColumns(std::int64_t columns) { return std::clamp<std::int64_t>(columns, 1, maxColumns); }

std::vector<RowRange> rowRanges(std::int64_t count, std::int64_t rows, std::optional<std::int64_t> columns) {
  const std::int64_t r = clampedRows(rows);
  // One empty range rather than none, so callers can rely on a first row existing.
  if (count <= 0) return {RowRange{0, 0}};
  // Division rounded up, so at most r rows result: 10 tiles in 3 rows give 4 per row, split 0-4,
  // 4-8, 8-10.
  const std::int64_t perRowAtLeast = count / r + (count % r != 0 ? 1 : 0);
  std::int64_t per;
  if (r < 2 || !columns || *columns < 2) {
    per = std::max<std::int64_t>(1, perRowAtLeast);
  } else {
    // The column count can only widen rows: 10 tiles, 3 rows and 6 columns give 0-6 and 6-10, two
    // rows instead of three.
    per = std::max(perRowAtLeast, std::min(*columns, maxColumns));
  }
  std::vector<RowRange> out;
  for (std::int64_t lower = 0; lower < count; lower += per) {
    out.push_back(RowRange{lower, std::min(count, lower + per)});
    if (count - lower <= per) break;  // the last row; avoids stepping past the largest index
  }
  return out;
}

double contentLength(const std::vector<TileSlot>& slots, const DockMetrics& metrics) {
  const double s = metrics.iconSize, sp = metrics.spacing(), pad = metrics.padding();
  double longest = 0;
  bool first = true;
  for (const RowRange& range : rowRanges(static_cast<std::int64_t>(slots.size()), metrics.rows, metrics.columns)) {
    double length;
    if (range.isEmpty()) {
      // An empty row still measures as one icon, so an empty dock keeps a visible length.
      length = 2 * pad + s;
    } else {
      length = 0;
      for (std::int64_t i = range.lowerBound; i < range.upperBound; ++i) length += metrics.length(slots[i]);
      length += (range.count() > 1 ? static_cast<double>(range.count() - 1) * sp : 0) + 2 * pad;
    }
    longest = first ? length : std::max(longest, length);
    first = false;
  }
  return longest;
}

namespace {

// The unmagnified grid length of a slot: icons are squares of the icon size.
double gridLength(TileSlot slot, const DockMetrics& metrics) {
  switch (slot) {
    case TileSlot::icon:
    case TileSlot::largeSpacer: return metrics.iconSize;
    case TileSlot::separator: return metrics.separatorLength();
    case TileSlot::smallSpacer:
    case TileSlot::flexibleSpacer: return metrics.smallSpacerLength();
  }
  return metrics.iconSize;
}

}  // namespace

std::vector<AxisRect> layout(const std::vector<TileSlot>& slots, const DockMetrics& metrics, double offset) {
  std::vector<AxisRect> rects;
  if (slots.empty()) return rects;
  rects.reserve(slots.size());
  const double s = metrics.iconSize, sp = metrics.spacing(), pad = metrics.padding();
  const std::vector<RowRange> ranges = rowRanges(static_cast<std::int64_t>(slots.size()), metrics.rows, metrics.columns);
  const std::int64_t n = static_cast<std::int64_t>(ranges.size());
  for (std::int64_t i = 0; i < n; ++i) {
    // With firstRowInside the first range gets the greatest depth; only depth flips, not the order
    // of the rects.
    const std::int64_t k = metrics.firstRowInside ? n - 1 - i : i;
    // The row at the edge sits at the padding; written out so an infinite pitch never gives 0 x inf.
    const double depth = k == 0 ? pad : static_cast<double>(k) * (s + sp) + pad;
    double x = offset + pad;
    for (std::int64_t j = ranges[i].lowerBound; j < ranges[i].upperBound; ++j) {
      const double length = gridLength(slots[j], metrics);
      rects.push_back(AxisRect{x, length, depth, s});
      x += length + sp;
    }
  }
  return rects;
}

std::int64_t row(double atDepth, const DockMetrics& metrics, std::int64_t rowCount) {
  if (rowCount < 2 || !std::isfinite(atDepth)) return 0;
  const double sp = metrics.spacing();
  // Half the spacing is added so the boundary falls mid-gap. With icon 40, spacing 4 and padding
  // 6, row 0 ends at 46, row 1 starts at 50, and depth 48 gives (48 - 6 + 2) / 44 = 1.
  const double r = std::floor(((atDepth - metrics.padding()) + sp / 2) / (metrics.iconSize + sp));
  // Written negated so that NaN also lands in row 0.
  if (!(r > 0)) return 0;
  // Compared as doubles before the cast, since converting an out-of-range double to an integer is
  // undefined.
  if (r >= static_cast<double>(rowCount - 1)) return rowCount - 1;
  return static_cast<std::int64_t>(r);
}

std::optional<std::int64_t> hitIndex(double axis, double depth, const std::vector<AxisRect>& rects, double spacing) {
  // Each rect grows by half the spacing on every side, so neighbours share the gap; the half-open
  // tests give its midpoint to the later tile.
  const double half = spacing / 2;
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const AxisRect& r = rects[i];
    if (r.start - half <= axis && axis < r.end() + half && r.depth - half <= depth &&
        depth < r.depth + r.thickness + half) {
      return static_cast<std::int64_t>(i);
    }
  }
  return std::nullopt;
}

std::int64_t insertionIndex(double axis, double depth, const std::vector<AxisRect>& rects,
                            const DockMetrics& metrics) {
  std::vector<RowRange> ranges = rowRanges(static_cast<std::int64_t>(rects.size()), metrics.rows, metrics.columns);
  const auto firstDepth = [&](const RowRange& range) { return range.isEmpty() ? 0.0 : rects[range.lowerBound].depth; };
  // Ordered from the display edge outward, because with firstRowInside tile order runs the other
  // way.
  std::stable_sort(ranges.begin(), ranges.end(),
                   [&](const RowRange& a, const RowRange& b) { return firstDepth(a) < firstDepth(b); });
  // A depth beyond every boundary falls to the row farthest from the edge.
  std::size_t chosen = ranges.size() - 1;
  for (std::size_t i = 0; i + 1 < ranges.size(); ++i) {
    const RowRange& current = ranges[i];
    double outer = metrics.padding();
    if (!current.isEmpty()) {
      outer = rects[current.lowerBound].depth + rects[current.lowerBound].thickness;
      for (std::int64_t j = current.lowerBound + 1; j < current.upperBound; ++j) {
        outer = std::max(outer, rects[j].depth + rects[j].thickness);
      }
    }
    const RowRange& next = ranges[i + 1];
    const double inner = next.isEmpty() ? outer : rects[next.lowerBound].depth;
    if ((outer + inner) / 2 > depth) {
      chosen = i;
      break;
    }
  }
  const RowRange& range = ranges[chosen];
  std::int64_t before = 0;
  for (std::int64_t j = range.lowerBound; j < range.upperBound; ++j) {
    // Strict, so a pointer exactly on a centre inserts before that tile.
    if (axis > rects[j].center()) ++before;
  }
  return range.lowerBound + before;
}

DropTarget dropTarget(double axis, double depth, const std::vector<AxisRect>& rects,
                      const std::vector<TileSlot>& slots, const DockMetrics& metrics) {
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const AxisRect& r = rects[i];
    if (r.start <= axis && axis < r.end() && r.depth <= depth && depth < r.depth + r.thickness) {
      // Only the middle half of an icon takes the drop: one spanning 6 to 46 accepts 16 to 36, and
      // its outer quarters count as gaps.
      if (i < slots.size() && slots[i] == TileSlot::icon && std::fabs(axis - r.center()) <= 0.25 * r.length) {
        return DropTarget::tile(static_cast<std::int64_t>(i));
      }
      break;
    }
  }
  return DropTarget::gap(insertionIndex(axis, depth, rects, metrics));
}

}  // namespace vidoduro::DockGrid
