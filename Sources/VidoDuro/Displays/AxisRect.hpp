#pragma once

#include "VidoDuro/Content/DockEdge.hpp"
#include "VidoDuro/Support/Geometry.hpp"

namespace vidoduro {

// One tile's rectangle in axis space: `start` and `length` along the dock (left to right on
// bottom and top docks, top to bottom on left and right docks), `depth` and `thickness` across it,
// the depth measured from the display edge inwards. A tile covers the half-open axis interval
// [start, end).
struct AxisRect {
  double start = 0;
  double length = 0;
  double depth = 0;
  double thickness = 0;

  bool operator==(const AxisRect&) const = default;

  double center() const { return start + 0.5 * length; }
  double end() const { return start + length; }

  // The rectangle in the coordinates of the dock's own view (origin at the view's bottom-left
  // corner, y up, size `viewSize`), the display edge being the view's side of the same name.
  Rect viewRect(DockEdge edge, const Size& viewSize) const;
};

}  // namespace vidoduro
