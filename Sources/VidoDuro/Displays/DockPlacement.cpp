#include "VidoDuro/Displays/DockPlacement.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "VidoDuro/Displays/DockGrid.hpp"
#include "VidoDuro/Displays/Magnification.hpp"

namespace vidoduro {
namespace {

constexpr double endInset = 12;  // points kept free at each end of the edge

double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

// A frame that is not finite has no usable extent: it is taken as an empty frame at its finite
// origin, so nothing derived from it becomes NaN or infinite.
Rect usableFrame(const Rect& r) {
  // Standardizing recomputes the size from the edges, which can move it by a rounding step; a
  // rectangle that is already standard is used exactly as given.
  const Rect s = r.size.width >= 0 && r.size.height >= 0 ? r : r.standardized();
  if (std::isfinite(s.origin.x) && std::isfinite(s.origin.y) && std::isfinite(s.size.width) &&
      std::isfinite(s.size.height) && std::isfinite(s.maxX()) && std::isfinite(s.maxY())) {
    return s;
  }
  return Rect::make(finiteOr(s.origin.x, 0), finiteOr(s.origin.y, 0), 0, 0);
}

// Factors that are not finite would spread infinities (and from them NaN) through every length;
// they count as their neutral values. Finite values are used as they are.
DockMetrics usableTemplate(const DockMetrics& t) {
  DockMetrics m = t;
  m.spacingFactor = finiteOr(t.spacingFactor, 0);
  m.roundness = finiteOr(t.roundness, 0);
  m.iconLengthFactor = finiteOr(t.iconLengthFactor, 1);
  m.edgeMargin = finiteOr(t.edgeMargin, 0);
  if (!std::isfinite(t.layoutScale()) || !(t.layoutScale() > 0)) m = m.withLayoutScale(1);
  return m;
}

std::vector<TileSlot> slotsAt(const std::vector<TileSlot>& slots, const std::vector<std::int64_t>& indices) {
  std::vector<TileSlot> out;
  out.reserve(indices.size());
  for (std::int64_t i : indices) out.push_back(slots[static_cast<std::size_t>(i)]);
  return out;
}

// The tiles kept when unpinned tiles are dropped from the end until the content at the smallest
// icon size fits `available`. Each drop removes the last kept tile that is explicitly unpinned, so
// the n-th state keeps every slot but the first n entries of `order`.
std::vector<std::int64_t> keptTiles(const std::vector<TileSlot>& slots, const std::vector<bool>& pinned,
                                    const DockMetrics& smallest, double available) {
  std::vector<std::int64_t> order;  // droppable indices, last first
  for (std::size_t i = slots.size(); i-- > 0;) {
    if (i < pinned.size() && !pinned[i]) order.push_back(static_cast<std::int64_t>(i));
  }
  std::vector<bool> dropped(slots.size(), false);
  const auto stateAfter = [&](std::size_t drops) {
    std::fill(dropped.begin(), dropped.end(), false);
    for (std::size_t j = 0; j < drops; ++j) dropped[static_cast<std::size_t>(order[j])] = true;
    std::vector<std::int64_t> kept;
    kept.reserve(slots.size() - drops);
    for (std::size_t i = 0; i < slots.size(); ++i) {
      if (!dropped[i]) kept.push_back(static_cast<std::int64_t>(i));
    }
    return kept;
  };
  const auto fitsAfter = [&](std::size_t drops) {
    return DockGeometry::contentLength(slotsAt(slots, stateAfter(drops)), smallest) <= available;
  };
  const auto exactWalk = [&]() {
    std::size_t drops = 0;
    while (drops < order.size() && !fitsAfter(drops)) ++drops;
    return drops;
  };

  std::size_t drops = 0;
  if (smallest.isGrid()) {
    // A grid's content is its longest row, which a drop can change anywhere, so each state is
    // measured afresh. The longest row is at least the mean row, which running sums give at once:
    // states whose mean row is clearly too long cannot fit and are passed over without measuring.
    const double sp = smallest.spacing(), pad = smallest.padding();
    const std::int64_t r = DockGrid::clampedRows(smallest.rows);
    double sum = 0;
    for (TileSlot slot : slots) sum += smallest.length(slot);
    std::int64_t count = static_cast<std::int64_t>(slots.size());
    const auto surelyTooLong = [&]() {
      if (count <= 0) return false;
      const std::int64_t atLeast = count / r + (count % r != 0 ? 1 : 0);
      const std::int64_t per = (r < 2 || !smallest.columns || *smallest.columns < 2)
                                   ? std::max<std::int64_t>(1, atLeast)
                                   : std::max(atLeast, std::min(*smallest.columns, DockGrid::maxColumns));
      const double rows = static_cast<double>(count / per + (count % per != 0 ? 1 : 0));
      const double mean = (sum + (static_cast<double>(count) - rows) * sp) / rows + 2 * pad;
      const double slack = 1e-9 * (std::fabs(sum) + std::fabs(available) + 1);  // rounding of the running sum
      return mean > available + slack;
    };
    while (drops < order.size() && (surelyTooLong() || !fitsAfter(drops))) {
      sum -= smallest.length(slots[static_cast<std::size_t>(order[drops])]);
      --count;
      ++drops;
    }
  } else {
    // A bar's content is a sum: find the state with running sums, then confirm it by measuring
    // that state and the one before it afresh; any disagreement (rounding of fractional lengths)
    // falls back to measuring every state.
    const double sp = smallest.spacing(), pad = smallest.padding();
    double sum = 0;
    for (TileSlot slot : slots) sum += smallest.length(slot);
    const auto content = [&](double total, std::size_t count) {
      if (count == 0) return 2 * pad + smallest.iconSize;
      return total + (count > 1 ? static_cast<double>(count - 1) * sp : 0) + 2 * pad;
    };
    std::size_t count = slots.size();
    while (drops < order.size() && !(content(sum, count) <= available)) {
      sum -= smallest.length(slots[static_cast<std::size_t>(order[drops])]);
      --count;
      ++drops;
    }
    const bool confirmed = (drops == order.size() || fitsAfter(drops)) && (drops == 0 || !fitsAfter(drops - 1));
    if (!confirmed) drops = exactWalk();
  }
  return stateAfter(drops);
}

double alongLower(const Rect& r, DockEdge edge) { return isHorizontal(edge) ? r.minX() : r.minY(); }
double alongUpper(const Rect& r, DockEdge edge) { return isHorizontal(edge) ? r.maxX() : r.maxY(); }
double alongExtent(const Rect& r, DockEdge edge) { return isHorizontal(edge) ? r.width() : r.height(); }

}  // namespace

DockPlacement DockPlacement::compute(const Rect& visibleFrameIn, DockEdge edge, DockAlignment alignment,
                                     const std::vector<TileSlot>& slots, const std::vector<bool>& pinned,
                                     const DockMetrics& templateIn, std::optional<double> magnifiedSize,
                                     std::optional<DockGeometry::TabStripMetrics> tabStrip,
                                     std::optional<DockFloat> floating, std::optional<DockZone> zone) {
  const Rect v = usableFrame(visibleFrameIn);
  const DockMetrics tmpl = usableTemplate(templateIn);
  const bool horizontal = isHorizontal(edge);

  // 1. The tab strip counts only with a finite, positive depth and length.
  double stripDepth = 0, stripLength = 0;
  if (tabStrip && std::isfinite(tabStrip->depth) && tabStrip->depth > 0 && std::isfinite(tabStrip->length) &&
      tabStrip->length > 0) {
    stripDepth = tabStrip->depth;
    stripLength = tabStrip->length;
  }
  const bool hasStrip = stripDepth > 0;

  // 2. The working frame: a zone's rectangle, enlarged to the least a bar needs at icon size 16.
  Rect f = v;
  Rect zoneFrame = v;
  double share = maxDepthShare;
  if (zone) {
    DockMetrics m16 = tmpl.withIconSize(DockGeometry::minimumIconSize);
    m16.edgeMargin = 0;
    const double minLength = std::max(DockGeometry::contentLength(slots, m16) + 24, stripLength);
    const double minDepth = m16.thickness() + stripDepth;
    zoneFrame = usableFrame(zone->frame(v));
    f = Rect::make(zoneFrame.origin.x, zoneFrame.origin.y,
                   std::max(zoneFrame.width(), horizontal ? minLength : minDepth),
                   std::max(zoneFrame.height(), horizontal ? minDepth : minLength));
    f = usableFrame(f);
    share = 1;
  }
  const bool floats = zone.has_value() || floating.has_value();

  // 3.-4. Margin, depth and length of the working frame.
  const double margin = floats ? 0 : tmpl.edgeMargin;
  const double depthAvailable = horizontal ? f.height() : f.width();
  const double axis = horizontal ? f.width() : f.height();
  const double available = std::max(0.0, axis - 2 * endInset);

  // 5. Drop unpinned tiles from the end until the content fits at icon size 16.
  DockMetrics smallest = tmpl.withIconSize(DockGeometry::minimumIconSize);
  smallest.edgeMargin = margin;
  DockPlacement p;
  p.keptIndices = keptTiles(slots, pinned, smallest, available);
  const std::vector<TileSlot> kept = slotsAt(slots, p.keptIndices);

  // 6. Grid and the rows actually used.
  const bool isGrid = tmpl.rows >= 2 || tmpl.keepsGrid;
  const std::int64_t rowsUsed = static_cast<std::int64_t>(
      DockGrid::rowRanges(static_cast<std::int64_t>(kept.size()), tmpl.rows, tmpl.columns).size());

  // 7. The margin never takes more than a tenth of the depth.
  double reserve = std::min(0.1 * depthAvailable, margin);
  if (!(reserve >= 0)) reserve = 0;

  // 8.-9. The icon size that fits along the edge, then across it.
  DockMetrics fitting = tmpl;
  fitting.edgeMargin = reserve;
  fitting.rows = rowsUsed;
  fitting.keepsGrid = isGrid;
  double s = DockGeometry::fittedIconSize(tmpl.iconSize, kept, available, fitting);
  {
    DockMetrics across = tmpl;
    across.rows = rowsUsed;
    const double room = share * depthAvailable;
    s = std::max(DockGeometry::minimumIconSize,
                 DockGeometry::largestFitting(s, DockGeometry::minimumIconSize, [&](double c) {
                   return across.withIconSize(c).thickness() + reserve + stripDepth <= room;
                 }));
  }

  // 10. The final metrics.
  p.metrics = fitting.withIconSize(s);
  const double thickness = p.metrics.thickness();

  // 11. Bar length; a stretched bar fills the edge with its flexible spacers.
  double content = DockGeometry::contentLength(kept, p.metrics);
  const bool stretched =
      std::find(kept.begin(), kept.end(), TileSlot::flexibleSpacer) != kept.end() && !isGrid && rowsUsed < 2;
  if (stretched) content = std::max(content, available);
  const double length = std::min(std::max(1.0, axis), content);

  // 12.-13. Bar frame and the window frame reaching to the working frame's edge.
  p.barFrame = DockGeometry::barFrame(f, edge, alignment, length, p.metrics, endInset);
  const Rect& bar = p.barFrame;
  switch (edge) {
    case DockEdge::bottom: p.windowFrame = Rect::make(bar.origin.x, f.minY(), length, thickness + reserve); break;
    case DockEdge::top:
      p.windowFrame = Rect::make(bar.origin.x, f.maxY() - reserve - thickness, length, thickness + reserve);
      break;
    case DockEdge::left: p.windowFrame = Rect::make(f.minX(), bar.origin.y, thickness + reserve, length); break;
    case DockEdge::right:
      p.windowFrame = Rect::make(f.maxX() - reserve - thickness, bar.origin.y, thickness + reserve, length);
      break;
  }

  // 14. The tab strip beside the bar, on its inner side, centred on it.
  if (hasStrip) {
    const double stripAlong = std::min(std::max(axis, 0.0), stripLength);
    const double stripAcross = std::min(std::max(depthAvailable - reserve - thickness, 0.0), stripDepth);
    if (stripAlong > 0 && stripAcross > 0) {
      Rect strip;
      if (horizontal) {
        const double x = std::min(f.maxX() - stripAlong,
                                  std::max(roundHalfAwayFromZero(bar.midX() - stripAlong / 2), f.minX()));
        const double y = edge == DockEdge::bottom ? bar.maxY() : bar.minY() - stripAcross;
        strip = Rect::make(x, y, stripAlong, stripAcross);
      } else {
        const double y = std::min(f.maxY() - stripAlong,
                                  std::max(roundHalfAwayFromZero(bar.midY() - stripAlong / 2), f.minY()));
        const double x = edge == DockEdge::left ? bar.maxX() : bar.minX() - stripAcross;
        strip = Rect::make(x, y, stripAcross, stripAlong);
      }
      p.tabStripFrame = strip;
      p.windowFrame = p.windowFrame.unionWith(strip);
    }
  }

  // 16. Magnification within the room the display leaves.
  if (magnifiedSize && std::isfinite(*magnifiedSize)) {
    const double wanted = *magnifiedSize;
    const double room = depthAvailable * (zone ? 1.0 : 0.8) + s - reserve - thickness;
    if (stretched) {
      if (s < wanted) {
        const double limit = DockGeometry::flexibleMagnificationLimit(kept, p.metrics, length);
        const double size = std::floor(std::min({wanted, limit, room}));
        if (size > s && std::isfinite(size)) {
          p.magnifiedSize = size;
          p.extraDepth = size - s;
        }
      }
    } else {
      const double k = DockGeometry::magnificationSpread(kept, p.metrics, 2);
      if (wanted > s && k > 0) {
        const double byLength = (axis - length - DockGeometry::magnificationReserve - 1) / k + s;
        double size = std::floor(std::min({wanted, byLength, room}));
        const auto growthFor = [&](double z) { return std::ceil((z - s) * k) + DockGeometry::magnificationReserve; };
        if (std::isfinite(size) && floating && !zone) {
          const double limit = axis + 0.001;
          size = DockGeometry::largestFitting(size, s, [&](double z) {
            DockPlacement trial = p;
            trial.growth = growthFor(z);
            trial.extraDepth = z - s;
            return alongExtent(trial.expandedWindowFrame(edge).unionWith(trial.windowFrame), edge) <= limit;
          });
        }
        if (size > s && std::isfinite(size)) {
          p.magnifiedSize = size;
          p.extraDepth = size - s;
          p.growth = growthFor(size);
          if (!floats) {
            p.growthAtLowerEnd = std::min(std::max(alongLower(bar, edge) - alongLower(f, edge), 0.0), p.growth);
            p.growthAtUpperEnd = std::min(std::max(alongUpper(f, edge) - alongUpper(bar, edge), 0.0), p.growth);
          }
        }
      }
    }
  }

  // 17. A zoned bar is scaled into its zone (and floated within it); a floating bar is moved.
  if (zone) {
    DockPlacement out = fitted(p, zoneFrame, edge);
    if (floating) out = floated(out, *floating, zoneFrame, edge);
    return out;
  }
  if (floating) return floated(p, *floating, v, edge);
  return p;
}

Rect DockPlacement::expandedWindowFrame(DockEdge edge) const {
  const double lo = growthAtLowerEnd.value_or(growth);
  const double up = growthAtUpperEnd.value_or(growth);
  const double e = extraDepth;
  Rect b = windowFrame;
  if (tabStripFrame) {
    const double m = metrics.edgeMargin;
    b = barFrame;
    switch (edge) {
      case DockEdge::bottom: b = Rect::make(b.origin.x, b.origin.y - m, b.size.width, b.size.height + m); break;
      case DockEdge::top: b = Rect::make(b.origin.x, b.origin.y, b.size.width, b.size.height + m); break;
      case DockEdge::left: b = Rect::make(b.origin.x - m, b.origin.y, b.size.width + m, b.size.height); break;
      case DockEdge::right: b = Rect::make(b.origin.x, b.origin.y, b.size.width + m, b.size.height); break;
    }
  }
  if (isHorizontal(edge)) {
    b = Rect::make(b.origin.x - lo, edge == DockEdge::top ? b.origin.y - e : b.origin.y, b.size.width + lo + up,
                   b.size.height + e);
  } else {
    b = Rect::make(edge == DockEdge::right ? b.origin.x - e : b.origin.x, b.origin.y - lo, b.size.width + e,
                   b.size.height + lo + up);
  }
  return tabStripFrame ? b.unionWith(windowFrame) : b;
}

DockPlacement DockPlacement::floated(const DockPlacement& placement, const DockFloat& to, const Rect& visibleFrame,
                                     DockEdge edge) {
  const Rect v = usableFrame(visibleFrame);
  const Rect u = placement.expandedWindowFrame(edge).unionWith(placement.windowFrame);
  const auto shift = [](double uMin, double uMax, double uExtent, double vMin, double vMax, double vExtent,
                        double fraction, double barMid) {
    if (uExtent > vExtent) return vMin - uMin;
    double d = roundHalfAwayFromZero(vMin + fraction * vExtent - barMid);
    if (uMin + d < vMin) d = vMin - uMin;
    if (uMax + d > vMax) d = vMax - uMax;
    return std::isfinite(d) ? d : 0.0;
  };
  const double dx = shift(u.minX(), u.maxX(), u.width(), v.minX(), v.maxX(), v.width(),
                          DockFloat::normalized(to.x), placement.barFrame.midX());
  const double dy = shift(u.minY(), u.maxY(), u.height(), v.minY(), v.maxY(), v.height(),
                          DockFloat::normalized(to.y), placement.barFrame.midY());
  DockPlacement out = placement;
  out.barFrame = placement.barFrame.offsetBy(dx, dy);
  out.windowFrame = placement.windowFrame.offsetBy(dx, dy);
  if (out.tabStripFrame) out.tabStripFrame = out.tabStripFrame->offsetBy(dx, dy);
  out.isFloating = true;
  return out;
}

DockPlacement DockPlacement::fitted(const DockPlacement& placement, const Rect& into, DockEdge edge) {
  const Rect u = placement.expandedWindowFrame(edge).unionWith(placement.windowFrame);
  const double sx = std::max(into.width(), 1e-6) / std::max(u.width(), 1e-6);
  const double sy = std::max(into.height(), 1e-6) / std::max(u.height(), 1e-6);
  double k = std::min({1.0, sx, sy});
  if (!std::isfinite(k) || !(k > 0)) k = 1;
  const Point centre{into.midX(), into.midY()};
  const Point from{u.midX(), u.midY()};
  const auto map = [&](const Rect& r) {
    return Rect::make(centre.x + (r.origin.x - from.x) * k, centre.y + (r.origin.y - from.y) * k, r.size.width * k,
                      r.size.height * k);
  };
  DockPlacement out = placement;
  out.barFrame = map(placement.barFrame);
  out.windowFrame = map(placement.windowFrame);
  if (placement.tabStripFrame) out.tabStripFrame = map(*placement.tabStripFrame);
  DockMetrics m = placement.metrics.withLayoutScale(placement.metrics.layoutScale() * k);
  m.iconSize = placement.metrics.iconSize * k;
  m.edgeMargin = placement.metrics.edgeMargin * k;
  out.metrics = m;
  if (out.magnifiedSize) *out.magnifiedSize *= k;
  out.growth *= k;
  out.extraDepth *= k;
  if (out.growthAtLowerEnd) *out.growthAtLowerEnd *= k;
  if (out.growthAtUpperEnd) *out.growthAtUpperEnd *= k;
  out.isFloating = true;
  return out;
}

}  // namespace vidoduro
