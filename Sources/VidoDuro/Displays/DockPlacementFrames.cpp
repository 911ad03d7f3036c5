// The frames the dock app derives from a computed placement, and moving a floating dock.
#include <algorithm>
#include <cmath>

#include "VidoDuro/Displays/DockPlacement.hpp"

namespace vidoduro {

// With y up, a rectangle's origin is its lower left corner. A bottom or left dock therefore
// reaches its display edge by moving the origin back and growing by the margin, while a top or
// right dock only grows. A bottom bar at y 8, 60 high, with a margin of 8 becomes y 0, height 68.
Rect DockPlacement::restingBarWindowFrame(DockEdge edge) const {
  const Rect& b = barFrame;
  const double m = metrics.edgeMargin;
  switch (edge) {
    case DockEdge::bottom: return Rect::make(b.origin.x, b.origin.y - m, b.size.width, b.size.height + m);
    case DockEdge::top: return Rect::make(b.origin.x, b.origin.y, b.size.width, b.size.height + m);
    case DockEdge::left: return Rect::make(b.origin.x - m, b.origin.y, b.size.width + m, b.size.height);
    case DockEdge::right: return Rect::make(b.origin.x, b.origin.y, b.size.width + m, b.size.height);
  }
  return b;
}

DockPlacement DockPlacement::reservingNoTabStrip(DockEdge edge) const {
  DockPlacement out = *this;
  if (tabStripFrame) out.windowFrame = restingBarWindowFrame(edge);
  out.tabStripFrame.reset();
  return out;
}

std::vector<Rect> DockPlacement::restingPointerRegions(DockEdge edge) const {
  if (!tabStripFrame) return {windowFrame};
  // Two regions instead of the window frame, so window area beside the strip does not keep the
  // dock shown.
  return {restingBarWindowFrame(edge), *tabStripFrame};
}

DockGeometry::Footprint DockPlacement::footprint(DockEdge edge) const {
  if (isFloating) return DockGeometry::Footprint{edge, 0};
  // Measured on the window, so the edge margin and a tab strip count as well as the bar.
  return DockGeometry::Footprint{edge, isHorizontal(edge) ? windowFrame.height() : windowFrame.width()};
}

Rect DockPlacement::parkedWindowFrame(const Rect& v, DockEdge edge, double extra) {
  const double depth = isHorizontal(edge) ? v.height() : v.width();
  const double more = std::isfinite(extra) ? std::max(extra, 0.0) : 0.0;
  // The thickness is capped at half the depth, and the cap itself is at least one point: with
  // `extra` 3, a depth of 1000 gives 5 and a depth of 6 gives 3. A NaN depth comes through both
  // calls and is replaced on the next line.
  double thickness = std::min(std::max(0.5 * depth, 1.0), triggerThickness + more);
  if (!std::isfinite(thickness)) thickness = triggerThickness;
  switch (edge) {
    case DockEdge::bottom: return Rect::make(v.minX(), v.minY(), v.width(), thickness);
    case DockEdge::top: return Rect::make(v.minX(), v.maxY() - thickness, v.width(), thickness);
    case DockEdge::left: return Rect::make(v.minX(), v.minY(), thickness, v.height());
    case DockEdge::right: return Rect::make(v.maxX() - thickness, v.minY(), thickness, v.height());
  }
  return v;
}

DockAlignment DockPlacement::alignment(const DockConfig& config, CameraHousingMode mode,
                                       const std::optional<DisplayCameraHousing>& cameraHousing) {
  if (config.edge == DockEdge::top && !config.floating && !config.zone && cameraHousing &&
      mode == CameraHousingMode::show) {
    return DockAlignment::center;
  }
  return config.alignment;
}

DockAlignment DockPlacement::alignment(const DockConfig& config, const DockAreaSettings& settings,
                                       const std::optional<DisplayCameraHousing>& cameraHousing) {
  return alignment(config, settings.cameraHousingMode, cameraHousing);
}

void DockPlacement::moveFloating(DockConfig& config, const Rect& bar, const Point& by, const Rect& in) {
  const Point centre{bar.midX() + by.x, bar.midY() + by.y};
  Rect reference = in;
  if (config.zone) {
    const Rect z = config.zone->rect;
    // The drag becomes a fraction of `in`, held so that the zone's far side stays within 1: a zone
    // 0.4 wide at x 0.5, dragged 200 points in an area 1000 wide, asks for 0.7 and gets 0.6.
    const double x = std::min(1 - z.width(), std::max(0.0, z.minX() + by.x / in.width()));
    const double y = std::min(1 - z.height(), std::max(0.0, z.minY() + by.y / in.height()));
    config.zone = DockZone(Rect::make(x, y, z.width(), z.height()));
    const Rect& r = config.zone->rect;
    // The bar centre is measured against the moved zone. While the zone takes the full drag, both
    // shift alike and the fraction stays the same.
    reference = Rect::make(in.minX() + r.origin.x * in.width(), in.minY() + r.origin.y * in.height(),
                           r.size.width * in.width(), r.size.height * in.height());
  }
  config.floating = DockFloat::position(centre, reference);
}

}  // namespace vidoduro
