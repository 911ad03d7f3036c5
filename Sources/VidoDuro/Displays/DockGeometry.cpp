/*
 * Computes where a dock's tiles and bar lie and which tile or gap a position hits. Tiles are laid
 * out along one axis, the same for all four edges, and axisPoint brings view points into that
 * space for the hit tests. For placement, an icon size is fitted to the available length, the
 * slots are measured and laid out, and barFrame turns the resulting length into a screen
 * rectangle. Grid docks branch off to DockGrid in the measuring and layout functions. The
 * functions share no state.
 */
#include "VidoDuro/Displays/DockGeometry.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "VidoDuro/Displays/DockGrid.hpp"

namespace vidoduro::DockGeometry {

// ---- axis space and hit tests

AxisPoint axisPoint(const Point& p, DockEdge edge, const Size& viewSize) {
  const double w = viewSize.width, h = viewSize.height;
  // Depth grows away from the display edge, and on the side edges the axis runs from top to
  // bottom. In a view 100 wide and 400 high, the point (10, 300) on the right edge becomes axis
  // 100, depth 90.
  switch (edge) {
    case DockEdge::bottom: return {p.x, p.y};
    case DockEdge::top: return {p.x, h - p.y};
    case DockEdge::left: return {h - p.y, p.x};
    case DockEdge::right: return {h - p.y, w - p.x};
  }
  return {p.x, p.y};
}

std::optional<std::int64_t> tileIndex(double at, const std::vector<AxisRect>& rects) {
  for (std::size_t i = 0; i < rects.size(); ++i) {
    if (rects[i].start <= at && at < rects[i].end()) return static_cast<std::int64_t>(i);
  }
  return std::nullopt;
}

std::optional<std::int64_t> hitIndex(double at, const std::vector<AxisRect>& rects, double spacing) {
  const double half = spacing / 2;
  for (std::size_t i = 0; i < rects.size(); ++i) {
    // With a spacing of 8, a tile from 100 to 148 answers from 96 up to but not including 152, so
    // neighbours one spacing apart leave no dead gap between them.
    if (rects[i].start - half <= at && at < rects[i].end() + half) return static_cast<std::int64_t>(i);
  }
  return std::nullopt;
}

std::int64_t insertionIndex(double at, const std::vector<AxisRect>& rects) {
  std::int64_t count = 0;
  for (const AxisRect& r : rects) {
    if (at > r.center()) ++count;
  }
  return count;
}

std::int64_t reorderGap(std::int64_t gap, std::optional<std::int64_t> over, std::optional<std::int64_t> from) {
  // Without a tile under the pointer, or over the dragged tile itself, the caller's gap stands.
  if (!over || !from || *over == *from) return gap;
  // The tile takes the place of the one it is over: dragged from 1 over 3 it goes to gap 4, behind
  // that tile; from 3 over 1 it goes to gap 1, in front of it.
  return *from >= *over ? *over : *over + 1;
}

DropTarget dropTarget(double at, const std::vector<AxisRect>& rects, const std::vector<TileSlot>& slots) {
  if (const auto index = tileIndex(at, rects)) {
    const std::size_t i = static_cast<std::size_t>(*index);
    const AxisRect& r = rects[i];
    // An icon from 100 to 148 takes the drop between 112 and 136, both included; nearer its ends
    // the drop falls into a gap.
    if (i < slots.size() && slots[i] == TileSlot::icon && std::fabs(at - r.center()) <= 0.25 * r.length) {
      return DropTarget::tile(*index);
    }
  }
  return DropTarget::gap(insertionIndex(at, rects));
}

// ---- unmagnified bar layout

double contentLength(const std::vector<TileSlot>& slots, const DockMetrics& metrics) {
  if (metrics.isGrid()) return DockGrid::contentLength(slots, metrics);
  const double pad = metrics.padding();
  // An empty bar keeps room for one icon.
  if (slots.empty()) return 2 * pad + metrics.iconSize;
  // The five slot lengths once, not once per slot.
  const std::array<double, 5> lengths{metrics.length(TileSlot::icon), metrics.length(TileSlot::separator),
                                      metrics.length(TileSlot::smallSpacer), metrics.length(TileSlot::largeSpacer),
                                      metrics.length(TileSlot::flexibleSpacer)};
  double sum = 0;
  // The slot's numeric value is the index, so the array above must list the lengths in the order
  // of the TileSlot values.
  for (TileSlot slot : slots) sum += lengths[static_cast<std::size_t>(slot)];
  // The spacing term is left out for one slot, so an infinite spacing never gives NaN.
  const double gaps = slots.size() > 1 ? static_cast<double>(slots.size() - 1) * metrics.spacing() : 0;
  return sum + gaps + 2 * pad;
}

double length(const std::vector<AxisRect>& of, const DockMetrics& metrics) {
  const double pad = metrics.padding();
  if (of.empty()) return 2 * pad + metrics.iconSize;
  return (of.back().end() - of.front().start) + 2 * pad;
}

std::optional<double> flexibleLength(const std::vector<TileSlot>& slots, const DockMetrics& metrics, double barLength) {
  const auto flexible = std::count(slots.begin(), slots.end(), TileSlot::flexibleSpacer);
  if (flexible == 0 || metrics.isGrid()) return std::nullopt;
  // A bar of a length that is not finite has no room to share out: its spacers keep their minimum.
  const double room = std::isfinite(barLength) ? std::max(0.0, barLength - contentLength(slots, metrics)) : 0.0;
  // The content length already counts each flexible spacer at its minimum, so only the spare room
  // is shared: 100 spare points and two spacers add 50 to each.
  return room / static_cast<double>(flexible) + metrics.smallSpacerLength();
}

std::vector<AxisRect> layout(const std::vector<TileSlot>& slots, const DockMetrics& metrics,
                             const std::optional<std::vector<double>>& scales, double offset,
                             std::optional<double> flexible) {
  if (metrics.isGrid()) return DockGrid::layout(slots, metrics, offset);
  std::vector<AxisRect> rects;
  rects.reserve(slots.size());
  const double s = metrics.iconSize, sp = metrics.spacing(), pad = metrics.padding();
  const double separator = metrics.separatorLength(), small = metrics.smallSpacerLength();
  double x = offset + pad;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    double len = s, thickness = s;
    switch (slots[i]) {
      case TileSlot::icon: {
        // An icon without a scale entry keeps its normal size.
        const double k = scales && i < scales->size() ? (*scales)[i] : 1.0;
        thickness = k * s;
        len = metrics.iconLengthFactor * k * s;
        break;
      }
      case TileSlot::separator: len = separator; break;
      case TileSlot::smallSpacer: len = small; break;
      case TileSlot::largeSpacer: len = s; break;
      case TileSlot::flexibleSpacer: len = flexible.value_or(small); break;
    }
    rects.push_back(AxisRect{x, len, pad, thickness});
    // Each start follows from the actual length before it, so an enlarged icon pushes all later
    // tiles along instead of overlapping them.
    x += sp + len;
  }
  return rects;
}

double fittedIconSize(double desired, const std::vector<TileSlot>& slots, double available,
                      const DockMetrics& template_) {
  const double start = std::isfinite(desired) ? std::floor(desired) : minimumIconSize;
  const double found = largestFitting(start, minimumIconSize, [&](double c) {
    return contentLength(slots, template_.withIconSize(c)) <= available;
  });
  // A desired size below the minimum comes back from the walk unchanged, 12 as 12, and is raised
  // to 16 here. The result can therefore be too long for the available length when even 16 does
  // not fit.
  return std::max(minimumIconSize, found);
}

// ---- on the display

double availableLength(const Rect& visibleFrame, DockEdge edge, double inset) {
  return (isHorizontal(edge) ? visibleFrame.width() : visibleFrame.height()) - 2 * inset;
}

Rect barFrame(const Rect& v, DockEdge edge, DockAlignment alignment, double length, const DockMetrics& metrics,
              double inset) {
  const double m = metrics.edgeMargin, t = metrics.thickness();
  const bool horizontal = isHorizontal(edge);
  double across = 0;
  switch (edge) {
    case DockEdge::bottom: across = v.minY() + m; break;
    // The rectangle is given by its lower left corner, so at the top and right edges the bar's
    // thickness comes off as well as the margin.
    case DockEdge::top: across = v.maxY() - m - t; break;
    case DockEdge::left: across = v.minX() + m; break;
    case DockEdge::right: across = v.maxX() - m - t; break;
  }
  const double lo = horizontal ? v.minX() : v.minY();
  const double hi = horizontal ? v.maxX() : v.maxY();
  double p = 0;
  switch (alignment) {
    // On the side edges start is the top, the upper end of y.
    case DockAlignment::start: p = horizontal ? lo + inset : hi - inset - length; break;
    case DockAlignment::center: p = (hi - lo - length) * 0.5 + lo; break;
    case DockAlignment::end: p = horizontal ? hi - inset - length : lo + inset; break;
  }
  // Keeps the bar on the display. One longer than the display starts at the lower bound and runs
  // over the upper end: 1200 points on a range of 0 to 1000 start at 0.
  p = std::min(std::max(lo, hi - length), std::max(lo, p));
  p = roundHalfAwayFromZero(p);
  return horizontal ? Rect::make(p, across, length, t) : Rect::make(across, p, t, length);
}

Rect barArea(const Rect& frame, const Rect& v) {
  const bool finite = std::isfinite(v.minX()) && std::isfinite(v.maxX()) && std::isfinite(v.minY()) &&
                      std::isfinite(v.maxY());
  // The frame is widened by one point on each side, so a visible frame that sticks out by a small
  // rounding difference still counts as belonging to it.
  if (finite && v.width() > 0 && v.height() > 0 && frame.insetBy(-1, -1).contains(v)) {
    return Rect::make(frame.minX(), frame.minY(), frame.width(), std::min(frame.maxY(), v.maxY()) - frame.minY());
  }
  return frame;
}

std::optional<DockEdge> systemDockEdge(const Rect& frame, const Rect& v) {
  // Insets of up to one point are ignored, and the first edge that exceeds it wins, in the order
  // bottom, left, right.
  if (v.minY() - frame.minY() > 1) return DockEdge::bottom;
  if (v.minX() - frame.minX() > 1) return DockEdge::left;
  if (frame.maxX() - v.maxX() > 1) return DockEdge::right;
  return std::nullopt;
}

Rect clearArea(const Rect& v, const std::vector<Footprint>& footprints) {
  std::array<double, 4> depth{0, 0, 0, 0};
  for (const Footprint& f : footprints) {
    if (!std::isfinite(f.depth)) continue;
    double& d = depth[static_cast<std::size_t>(f.edge)];
    // Docks on the same edge overlap in depth rather than add up: depths of 30 and 50 clear 50
    // points.
    d = std::max(d, std::max(0.0, f.depth));
  }
  // The indices rely on DockEdge numbering its values bottom, top, left, right.
  const double bottom = depth[0], top = depth[1], left = depth[2], right = depth[3];
  // Limiting the offset keeps the corner inside the visible frame when the docks take everything:
  // 700 on the left and 500 on the right of 1000 points give an offset of 700 and a width of 0.
  return Rect::make(v.minX() + std::min(v.width(), left), v.minY() + std::min(v.height(), bottom),
                    std::max(0.0, v.width() - left - right), std::max(0.0, v.height() - bottom - top));
}

}  // namespace vidoduro::DockGeometry
