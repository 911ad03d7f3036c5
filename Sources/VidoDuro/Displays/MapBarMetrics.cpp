/*
 * Lays out the bars and add places of one display from its map rectangle. The rectangle's smaller
 * side sets the thickness and caps the margins, and the span is what an edge has left once insets,
 * the menu bar and blocking neighbours are taken off. barRect and addTargetRect choose a length
 * within that span, then onEdge turns position and length into a rectangle for either axis.
 * addTargets builds on addTargetRect, dropping places that collide. Nothing is stored between
 * calls, so they may come in any order.
 */
#include "VidoDuro/Displays/MapBarMetrics.hpp"

#include <algorithm>
#include <cmath>

namespace vidoduro {

namespace {

constexpr DockEdge allEdges[] = {DockEdge::bottom, DockEdge::top, DockEdge::left, DockEdge::right};

// The rectangle's smaller side; 0 when it has no area (or is not a number).
double smallerSide(const Rect& r) {
  const double m = std::min(r.width(), r.height());
  return m > 0 ? m : 0;
}

// `wanted`, at most `share` of the smaller side (at most 0 without area).
double limited(double wanted, double share, const Rect& r) {
  return std::min(wanted, share * smallerSide(r));
}

// Where a bar of thickness `t` sits across an edge of `r`, `gap` in from it.
double across(DockEdge edge, const Rect& r, double gap, double t) {
  // Map space has y pointing down, so the bottom edge is maxY. On the bottom and right edges the
  // thickness comes off as well, because the result is the bar's smaller coordinate.
  switch (edge) {
    case DockEdge::top:
      return r.minY() + gap;
    case DockEdge::bottom:
      return r.maxY() - gap - t;
    case DockEdge::left:
      return r.minX() + gap;
    case DockEdge::right:
      return r.maxX() - gap - t;
  }
  return r.maxY() - gap - t;
}

Rect onEdge(DockEdge edge, const Rect& r, double gap, double along, double length, double t) {
  const double a = across(edge, r, gap, t);
  return isHorizontal(edge) ? Rect::make(along, a, length, t) : Rect::make(a, along, t, length);
}

double extentAlong(DockEdge edge, const Rect& r) {
  return isHorizontal(edge) ? r.width() : r.height();
}

}  // namespace

double MapBarMetrics::thickness(const Rect& r) const {
  const double m = smallerSide(r);
  if (m <= 0) return 0;
  // The quarter cap is outermost, so it beats the minimum of 10 once the smaller side drops below
  // 40. A side of 80 gives 13.6, while a side of 30 gives 7.5 instead of 10.
  return std::min(0.25 * m, std::min(16.0, std::max(10.0, 0.17 * m)));
}

double MapBarMetrics::menuBar(const Rect& r) const { return limited(menuBarHeight, 0.125, r); }

double MapBarMetrics::marginFor(DockEdge edge, const Rect& r, bool isMain) const {
  const double gap = limited(margin, 0.125, r);
  return edge == DockEdge::top && isMain ? gap + menuBar(r) : gap;
}

double MapBarMetrics::depth(DockEdge edge, const Rect& r, bool isMain) const {
  return marginFor(edge, r, isMain) + thickness(r);
}

MapBarMetrics::Ends MapBarMetrics::ends(DockEdge edge) {
  return isHorizontal(edge) ? Ends{DockEdge::left, DockEdge::right}
                            : Ends{DockEdge::top, DockEdge::bottom};
}

MapBarMetrics::Span MapBarMetrics::span(DockEdge edge, const Rect& r, bool isMain,
                                        const std::set<DockEdge>& blocked) const {
  const double lo = isHorizontal(edge) ? r.minX() : r.minY();
  const double extent = extentAlong(edge, r);
  const double inset = limited(endInset, 1.0 / 6.0, r);
  const Ends e = ends(edge);
  double a = inset;
  if (!isHorizontal(edge) && isMain) a += menuBar(r);  // the top end keeps clear of the menu bar
  // The neighbour's depth is measured from the same edge as the inset, so the larger one counts,
  // not their sum. For a top bar on the main display that depth already includes the menu bar,
  // which adding would count twice.
  if (blocked.count(e.start)) a = std::max(a, depth(e.start, r, isMain) + cornerGap);
  double b = inset;
  if (blocked.count(e.end)) b = std::max(b, cornerGap + depth(e.end, r, isMain));
  // When the two ends use up the edge, the length stops at 0 instead of going negative.
  return Span{lo + a, std::max(0.0, extent - a - b)};
}

Rect MapBarMetrics::barRect(const Rect& r, DockEdge edge, DockAlignment alignment, double fraction,
                            bool isMain, const std::set<DockEdge>& occupied) const {
  // Only bottom and top bars give way to bars on the side edges.
  std::set<DockEdge> blocked;
  // Left and right bars ignore `occupied`, so at a shared corner the side bar keeps its length and
  // the horizontal one shortens.
  if (isHorizontal(edge)) {
    for (DockEdge side : {DockEdge::left, DockEdge::right}) {
      if (occupied.count(side)) blocked.insert(side);
    }
  }
  const Span s = span(edge, r, isMain, blocked);
  const double t = thickness(r);
  const double f = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.5;
  // The fraction is of the whole edge, not of the span. With t 10, an edge of 120 and a span of
  // 100, a fraction of 0.2 asks for 24 and gets 44, and 1 asks for 120 and gets 100. The inner
  // minimum keeps the floor of 4.4 t from exceeding a short span.
  const double length =
      std::min(s.length, std::max(std::min(s.length, 4.4 * t), f * extentAlong(edge, r)));
  double along = s.lower;
  switch (alignment) {
    case DockAlignment::start:
      break;
    case DockAlignment::center:
      along = s.lower + (s.length - length) / 2;
      break;
    case DockAlignment::end:
      along = s.lower + s.length - length;
      break;
  }
  return onEdge(edge, r, marginFor(edge, r, isMain), along, length, t);
}

std::optional<Rect> MapBarMetrics::addTargetRect(const Rect& r, DockEdge edge, bool isMain) const {
  const Ends e = ends(edge);
  const Span s = span(edge, r, isMain, {e.start, e.end});
  const double t = thickness(r);
  // A thickness below 6 means a smaller side below 24, where the quarter cap applies.
  if (!(smallerSide(r) > 0) || t < 6 || s.length < 1.6 * t) return std::nullopt;
  // A span shorter than 3 t is filled completely.
  const double length = std::min(s.length, std::max(0.42 * extentAlong(edge, r), 3 * t));
  return onEdge(edge, r, marginFor(edge, r, isMain), s.lower + (s.length - length) / 2, length, t);
}

std::vector<MapAddTarget> MapBarMetrics::addTargets(const std::string& displayID, const Rect& tile,
                                                    bool isMain, const std::vector<MapBar>& bars,
                                                    double clearance) const {
  std::set<DockEdge> occupied;
  for (const MapBar& bar : bars) {
    // The compared slot borrows the bar's own edge, so only the display decides whether it
    // matches.
    if (bar.occupiesEdge && bar.slot == MapSlot{displayID, bar.slot.edge})
      occupied.insert(bar.slot.edge);
  }
  std::vector<MapAddTarget> targets;
  for (DockEdge edge : allEdges) {
    if (occupied.count(edge)) continue;
    const std::optional<Rect> rect = addTargetRect(tile, edge, isMain);
    if (!rect) continue;
    const Rect grown = rect->insetBy(-clearance, -clearance);
    // Bars of every display are tested here, so one on a neighbouring display can also rule a
    // place out. Earlier places win, which favours bottom and top over the sides.
    const bool blocked =
        std::any_of(bars.begin(), bars.end(),
                    [&](const MapBar& b) { return b.occupiesEdge && grown.intersects(b.rect); }) ||
        std::any_of(targets.begin(), targets.end(),
                    [&](const MapAddTarget& t) { return grown.intersects(t.rect); });
    if (!blocked) targets.push_back(MapAddTarget{MapSlot{displayID, edge}, *rect});
  }
  return targets;
}

}  // namespace vidoduro
