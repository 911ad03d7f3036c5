/*
 * Derives the housing's rectangle from the reported screen areas and fits a dock area around it.
 * make() accepts only input whose edges agree exactly, so applying() can work from a single frame.
 * applying() first limits the height to what lies below the housing, then picks the horizontal
 * span by mode and alignment.
 */
#include "VidoDuro/Displays/DisplayCameraHousing.hpp"

#include <algorithm>
#include <cmath>

namespace vidoduro {
namespace {

// The far edges are tested too, since a finite origin plus a finite size can still overflow to
// infinity.
bool usable(const Rect& r) {
  return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
         std::isfinite(r.size.height) && std::isfinite(r.maxX()) && std::isfinite(r.maxY()) &&
         r.size.width > 0 && r.size.height > 0;
}

}  // namespace

std::optional<DisplayCameraHousing> DisplayCameraHousing::make(const Rect& s, double t,
                                                               const std::optional<Rect>& left,
                                                               const std::optional<Rect>& right) {
  if (!usable(s) || !std::isfinite(t) || !(t > 0) || !(t < s.height())) return std::nullopt;
  if (!left || !right || !usable(*left) || !usable(*right)) return std::nullopt;
  const Rect& lf = *left;
  const Rect& rt = *right;
  if (!s.contains(lf) || !s.contains(rt)) return std::nullopt;
  if (lf.minX() != s.minX() || rt.maxX() != s.maxX() || lf.maxY() != s.maxY() ||
      rt.maxY() != s.maxY()) {
    return std::nullopt;
  }
  // A 1500 by 1000 screen at the origin with t = 30, a left area ending at x = 600 and a right one
  // starting at 900, both from y = 970, gives a housing at (600, 970) sized 300 by 30.
  if (lf.minY() != s.maxY() - t || rt.minY() != lf.minY() || !(lf.maxX() < rt.minX()))
    return std::nullopt;
  return DisplayCameraHousing{Rect::make(lf.maxX(), s.maxY() - t, rt.minX() - lf.maxX(), t)};
}

Rect DisplayCameraHousing::applying(const Rect& a, CameraHousingMode mode,
                                    DockAlignment alignment) const {
  const Rect& h = frame;
  const double y = a.origin.y;
  // The bottom edge stays put; an area starting at or above the housing's lower edge gets height
  // 0.
  const double height = std::max(0.0, std::min(h.minY(), a.maxY()) - a.minY());
  double x = a.origin.x, width = a.size.width;
  if (mode == CameraHousingMode::show) {
    // The nearer side sets the half width: an area from 0 to 1000 with the housing centred at 600
    // gives 400, so x = 200 and width = 800. A centre outside the area leaves the span unchanged.
    const double half = std::min(a.maxX() - h.midX(), h.midX() - a.minX());
    if (half > 0) {
      x = h.midX() - half;
      width = 2 * half;
    }
  } else {
    // Both cut points are clamped into the area, so neither side's width goes negative when the
    // housing lies outside it.
    const double leftEnd = std::min(std::max(a.minX(), h.minX()), a.maxX());
    const double rightStart = std::max(a.minX(), std::min(h.maxX(), a.maxX()));
    const double wl = leftEnd - a.minX(), wr = a.maxX() - rightStart;
    bool useLeft = false;
    switch (alignment) {
      case DockAlignment::start:
        useLeft = wl > 0;
        break;
      case DockAlignment::end:
        useLeft = !(wr > 0) && wl > 0;
        break;
      case DockAlignment::center:
        // The wider side wins and a tie goes left; with no room on either side, the result is the
        // right side with width 0.
        useLeft = !(wl < wr && wr > 0) && wl > 0;
        break;
    }
    if (useLeft) {
      x = a.minX();
      width = wl;
    } else {
      x = rightStart;
      width = wr;
    }
  }
  return Rect::make(x, y, width, height);
}

}  // namespace vidoduro
