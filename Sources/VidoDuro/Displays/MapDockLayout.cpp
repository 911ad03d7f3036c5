/*
 * Turns a computed dock placement into a drawing on the arrangement map. The constructor does all
 * the work: it lays the kept slots out in screen space, maps each tile, then enlarges bar and
 * tiles together when the largest tile would be too small. With bounds given, the enlargement is
 * limited first and the result is shifted back inside afterwards. Afterwards the object is only
 * read and compared.
 */
#include "VidoDuro/Displays/MapDockLayout.hpp"

#include <algorithm>
#include <cmath>

#include "VidoDuro/Displays/DockGeometry.hpp"

namespace vidoduro {

namespace {

// Enlargements this close to 1 are left alone.
constexpr double enlargementThreshold = 1.0001;

double along(DockEdge edge, const Rect& r) { return isHorizontal(edge) ? r.width() : r.height(); }
double across(DockEdge edge, const Rect& r) { return isHorizontal(edge) ? r.height() : r.width(); }
double lowerEnd(DockEdge edge, const Rect& r) { return isHorizontal(edge) ? r.minX() : r.minY(); }
double upperEnd(DockEdge edge, const Rect& r) { return isHorizontal(edge) ? r.maxX() : r.maxY(); }

// The middle of the bar's side on the display edge, map space (y down).
Point outerSide(DockEdge edge, const Rect& bar) {
  switch (edge) {
    case DockEdge::bottom:
      return Point{bar.midX(), bar.maxY()};
    case DockEdge::top:
      return Point{bar.midX(), bar.minY()};
    case DockEdge::left:
      return Point{bar.minX(), bar.midY()};
    case DockEdge::right:
      return Point{bar.maxX(), bar.midY()};
  }
  return Point{bar.midX(), bar.maxY()};
}

Rect scaled(const Rect& r, const Point& anchor, double k) {
  return Rect::make((r.minX() - anchor.x) * k + anchor.x, (r.minY() - anchor.y) * k + anchor.y,
                    r.width() * k, r.height() * k);
}

}  // namespace

MapDockLayout::MapDockLayout(const ArrangementMap& map, const DockPlacement& placement,
                             DockEdge edge, const std::vector<TileSlot>& slots,
                             const std::optional<Rect>& bounds)
    : placement_(placement), bar_(map.rect(placement.barFrame)) {
  std::vector<TileSlot> kept;
  kept.reserve(placement.keptIndices.size());
  // Indices outside `slots` are skipped, so there can be fewer tiles than kept indices.
  for (const std::int64_t i : placement.keptIndices) {
    if (i >= 0 && static_cast<std::size_t>(i) < slots.size())
      kept.push_back(slots[static_cast<std::size_t>(i)]);
  }
  const DockMetrics& metrics = placement.metrics;
  const Rect frame = placement.barFrame.standardized();  // AppKit screen space
  std::optional<double> flexible;
  // Only a single row that keeps no grid can have a flexible length; other bars are laid out
  // without one.
  if (metrics.rows < 2 && !metrics.keepsGrid) {
    flexible = DockGeometry::flexibleLength(kept, metrics,
                                            isHorizontal(edge) ? frame.width() : frame.height());
  }
  const Size viewSize{frame.width(), frame.height()};
  double largest = 0;  // the largest tile's smaller side, map points
  for (const AxisRect& axis : DockGeometry::layout(kept, metrics, std::nullopt, 0, flexible)) {
    // Each tile goes from axis position to a rectangle within the bar, then by the frame's origin
    // to screen space, and only then onto the map.
    const Rect inBar = axis.viewRect(edge, viewSize);
    const Rect tile = map.rect(inBar.offsetBy(frame.minX(), frame.minY()));
    const double side = std::min(tile.width(), tile.height());
    if (side > largest) largest = side;
    tiles_.push_back(tile);
  }

  // A largest tile of 8 gives 12 / 8 = 1.5. With no tiles, or a largest of 12 or more, the factor
  // stays 1.
  double k = largest > 0 && minimumDrawnIcon / largest > 1 ? minimumDrawnIcon / largest : 1;
  if (bounds && k > 1) {
    // For a bar 60 long and 8 deep in bounds 90 long and 60 deep, the length allows 1.5 and the
    // depth 60 / 3 / 8 = 2.5, so a wanted 2 becomes 1.5. The last step restores 1 for a bar
    // already longer than the bounds, so it is never shrunk.
    const double length = along(edge, bar_), depth = across(edge, bar_);
    if (length > 0) k = std::min(k, along(edge, *bounds) / length);
    if (depth > 0) k = std::min(k, std::max(1.0, across(edge, *bounds) / 3 / depth));
    k = std::max(1.0, k);
  }
  if (!(k > enlargementThreshold) || !std::isfinite(k)) return;
  const Point anchor = outerSide(edge, bar_);
  bar_ = scaled(bar_, anchor, k);
  // Sharing the bar's anchor and factor keeps the tiles in their places within it.
  for (Rect& tile : tiles_) tile = scaled(tile, anchor, k);
  if (!bounds) return;
  // In bounds from 0 to 90, a bar from 50 to 100 shifts by -10 and one from -10 to 50 by 10. The
  // length limit above keeps the bar no longer than the bounds, so, rounding aside, at most one
  // term is not zero.
  const double shift = std::min(0.0, upperEnd(edge, *bounds) - upperEnd(edge, bar_)) +
                       std::max(0.0, lowerEnd(edge, *bounds) - lowerEnd(edge, bar_));
  const double dx = isHorizontal(edge) ? shift : 0, dy = isHorizontal(edge) ? 0 : shift;
  bar_ = bar_.offsetBy(dx, dy);
  for (Rect& tile : tiles_) tile = tile.offsetBy(dx, dy);
}

bool MapDockLayout::operator==(const MapDockLayout& other) const {
  // The sizes must be compared before std::equal, which reads as many entries from the second list
  // as the first one has.
  return placement_ == other.placement_ && sameRect(bar_, other.bar_) &&
         tiles_.size() == other.tiles_.size() &&
         std::equal(tiles_.begin(), tiles_.end(), other.tiles_.begin(),
                    [](const Rect& a, const Rect& b) { return sameRect(a, b); });
}

}  // namespace vidoduro
