#include "VidoDuro/Windows/WindowPreviewLayout.hpp"

#include <algorithm>
#include <cmath>

namespace vidoduro {

namespace {

using Layout = WindowPreviewLayout;

// How many cells of `cell` points fit in `length` points with the padding on both ends and the
// spacing between them, at most `cap`. The floor is range-checked before it becomes an integer: a
// value below 1 or not a number is 0, and a huge one is `cap`. Capping at maxWindows or maxLines
// changes no result, since no panel holds more than maxWindows cells.
std::int64_t fitting(double length, double cell, std::int64_t cap) {
  const double count =
      std::floor((length - 2 * Layout::padding + Layout::spacing) / (cell + Layout::spacing));
  if (!(count >= 1)) return 0;
  if (count >= static_cast<double>(cap)) return cap;
  return static_cast<std::int64_t>(count);
}

// Lengths of a grid of `count` cells of `cell` points in one direction, padding included.
double gridLength(std::int64_t count, double cell) {
  const double n = static_cast<double>(count);
  return n * cell + (n - 1) * Layout::spacing + 2 * Layout::padding;
}

// `value` kept within [low, high]; `low` when that interval is empty.
double keptWithin(double value, double low, double high) {
  if (high < low) return low;
  return std::clamp(value, low, high);
}

}  // namespace

Size WindowPreviewLayout::cellSize(double thumbnailWidth) {
  return Size{roundHalfAwayFromZero(thumbnailWidth),
              roundHalfAwayFromZero(thumbnailWidth * aspect) + titleHeight};
}

std::optional<WindowPreviewLayout> WindowPreviewLayout::compute(std::int64_t windowCount,
                                                                double thumbnailWidth,
                                                                const Rect& tile, const Rect& bar,
                                                                DockEdge edge, const Rect& screen,
                                                                bool mediaBar) {
  if (windowCount <= 0 || !std::isfinite(thumbnailWidth) || !(thumbnailWidth > 0)) {
    return std::nullopt;
  }
  // Counts computed from an infinite or not-a-number rectangle would not be whole numbers.
  if (!tile.isFinite() || !bar.isFinite() || !screen.isFinite()) return std::nullopt;

  const Size cell = cellSize(thumbnailWidth);
  const double cw = cell.width, ch = cell.height;

  const double areaMinX = screen.minX() + screenInset, areaMinY = screen.minY() + screenInset;
  const double areaWidth = screen.width() - 2 * screenInset;
  const double areaHeight = screen.height() - 2 * screenInset;
  if (!(areaWidth > 0) || !(areaHeight > 0)) return std::nullopt;
  const double areaMaxX = areaMinX + areaWidth, areaMaxY = areaMinY + areaHeight;

  // The anchor is where the panel begins, beyond whichever of tile and bar reaches farther from
  // the display edge; the room runs from it to the far side of the area.
  double anchor = 0, room = 0;
  switch (edge) {
    case DockEdge::bottom:
      anchor = std::max(bar.maxY(), tile.maxY()) + gap;
      room = areaMaxY - anchor;
      break;
    case DockEdge::top:
      anchor = std::min(bar.minY(), tile.minY()) - gap;
      room = anchor - areaMinY;
      break;
    case DockEdge::left:
      anchor = std::max(bar.maxX(), tile.maxX()) + gap;
      room = areaMaxX - anchor;
      break;
    case DockEdge::right:
      anchor = std::min(bar.minX(), tile.minX()) - gap;
      room = anchor - areaMinX;
      break;
  }
  const bool horizontal = isHorizontal(edge);

  // The media strip always takes from the vertical extent.
  const double mediaReserve = mediaBar ? mediaBarHeight + spacing : 0;
  const std::int64_t perLine = horizontal ? fitting(areaWidth, cw, maxWindows)
                                          : fitting(areaHeight - mediaReserve, ch, maxWindows);
  const std::int64_t lines =
      horizontal ? fitting(room - mediaReserve, ch, maxLines) : fitting(room, cw, maxLines);
  if (perLine <= 0 || lines <= 0) return std::nullopt;

  WindowPreviewLayout layout;
  const std::int64_t limit = std::min(perLine * lines, maxWindows);
  std::int64_t cellCount = 0;
  if (windowCount <= limit) {
    layout.shownWindows = windowCount;
    layout.overflow = 0;
    cellCount = windowCount;
  } else {
    layout.shownWindows = limit - 1;
    layout.overflow = windowCount - layout.shownWindows;
    cellCount = limit;  // the last cell is the overflow marker
  }

  const std::int64_t usedLines = (cellCount + perLine - 1) / perLine;
  const std::int64_t usedPerLine = std::min(cellCount, perLine);
  const std::int64_t columns = horizontal ? usedPerLine : usedLines;
  const std::int64_t rows = horizontal ? usedLines : usedPerLine;

  const double gridWidth = gridLength(columns, cw);
  double height = gridLength(rows, ch);
  double width = gridWidth;
  if (mediaBar) {
    height += mediaReserve;
    width = std::max(gridWidth, std::min(areaWidth, mediaBarMinWidth));
    const double heightLimit = horizontal ? room : areaHeight;
    const double widthLimit = horizontal ? areaWidth : room;
    if (height > heightLimit || width > widthLimit) return std::nullopt;
  }

  double x = 0, y = 0;
  if (horizontal) {
    x = keptWithin(tile.midX() - width / 2, areaMinX, areaMaxX - width);
    y = edge == DockEdge::bottom ? anchor : anchor - height;
  } else {
    y = keptWithin(tile.midY() - height / 2, areaMinY, areaMaxY - height);
    x = edge == DockEdge::left ? anchor : anchor - width;
  }
  layout.panelFrame = Rect::make(roundHalfAwayFromZero(x), roundHalfAwayFromZero(y), width, height);
  if (!layout.panelFrame.isFinite()) return std::nullopt;

  // Rows fill first along a horizontal dock, columns along a vertical one; row 0 is the top row.
  const double xOffset = padding + (width - gridWidth) / 2;
  layout.cells.reserve(static_cast<std::size_t>(cellCount));
  for (std::int64_t i = 0; i < cellCount; ++i) {
    const std::int64_t column = horizontal ? i % perLine : i / perLine;
    const std::int64_t row = horizontal ? i / perLine : i % perLine;
    const double c = static_cast<double>(column), r = static_cast<double>(row);
    layout.cells.push_back(Rect::make(xOffset + c * (cw + spacing),
                                      height - padding - (r + 1) * ch - r * spacing, cw, ch));
  }
  if (mediaBar) layout.mediaBar = Rect::make(padding, padding, width - 2 * padding, mediaBarHeight);
  return layout;
}

}  // namespace vidoduro
