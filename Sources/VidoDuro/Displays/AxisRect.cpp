/*
 * Maps a tile's rectangle from dock axis space into view coordinates, where y points up, so
 * distances from the top or right edge are subtracted from the view size.
 */
#include "VidoDuro/Displays/AxisRect.hpp"

namespace vidoduro {

Rect AxisRect::viewRect(DockEdge edge, const Size& viewSize) const {
  const double w = viewSize.width, h = viewSize.height;
  switch (edge) {
    case DockEdge::bottom: return Rect::make(start, depth, length, thickness);
    case DockEdge::top: return Rect::make(start, h - depth - thickness, length, thickness);
    // With h = 100, start = 10 and length = 20, y is 70: the tile spans 70 to 90, ending 10 below
    // the top.
    case DockEdge::left: return Rect::make(depth, h - start - length, thickness, length);
    case DockEdge::right: return Rect::make(w - depth - thickness, h - start - length, thickness, length);
  }
  return Rect::make(start, depth, length, thickness);
}

}  // namespace vidoduro
