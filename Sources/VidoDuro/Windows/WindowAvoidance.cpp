/*
 * Works out how far a window must shrink to end a gap short of a dock's bar. One shared rule
 * handles a single dock edge; adjustedFrame applies it once, while plan applies it zone after
 * zone, feeding each result into the next. The far side of the window stays where it is, so a
 * window is cut and not shifted. No state is kept here; plan's only outside effect comes through
 * the placements object it consults first.
 */
#include "VidoDuro/Windows/WindowAvoidance.hpp"

namespace vidoduro::WindowAvoidance {

namespace {

// One dock's rule: `reach` decides whether the window comes to the zone's edge, `current` is
// the frame the further tests and the new frame work on.
std::optional<Rect> shrink(const Rect& reach, const Rect& current, const Rect& zoneRect,
                           const Rect& bar, DockEdge edge, double gap, double tolerance,
                           double minimumExtent) {
  const Rect w = current.standardized();
  // Strict comparisons: a window that merely touches the bar's end does not overlap it.
  const bool acrossX = w.minX() < bar.maxX() && w.maxX() > bar.minX();
  const bool acrossY = w.minY() < bar.maxY() && w.maxY() > bar.minY();
  std::optional<Rect> out;
  switch (edge) {
    case DockEdge::bottom: {
      const double line = bar.minY() - gap;
      // With a bar top of 1000 and a gap of 4 the line is 996. A window from y 100 to 1080 in a
      // zone ending at 1080 reaches the edge and keeps 896 points, above the 240 minimum, so its
      // height becomes 896.
      if (reach.maxY() >= zoneRect.maxY() - tolerance && w.maxY() > line && acrossX &&
          line - w.minY() >= minimumExtent) {
        out = Rect::make(w.minX(), w.minY(), w.width(), line - w.minY());
      }
      break;
    }
    case DockEdge::top: {
      const double line = bar.maxY() + gap;
      if (reach.minY() <= zoneRect.minY() + tolerance && w.minY() < line && acrossX &&
          w.maxY() - line >= minimumExtent) {
        out = Rect::make(w.minX(), line, w.width(), w.maxY() - line);
      }
      break;
    }
    case DockEdge::left: {
      const double line = bar.maxX() + gap;
      if (reach.minX() <= zoneRect.minX() + tolerance && w.minX() < line && acrossY &&
          w.maxX() - line >= minimumExtent) {
        out = Rect::make(line, w.minY(), w.maxX() - line, w.height());
      }
      break;
    }
    case DockEdge::right: {
      const double line = bar.minX() - gap;
      if (reach.maxX() >= zoneRect.maxX() - tolerance && w.maxX() > line && acrossY &&
          line - w.minX() >= minimumExtent) {
        out = Rect::make(w.minX(), w.minY(), line - w.minX(), w.height());
      }
      break;
    }
  }
  if (out && sameRect(*out, current)) return std::nullopt;
  return out;
}

}  // namespace

std::optional<AvoidanceZone> zone(const DockConfig& config, const Rect& display,
                                  const Rect& zoneRect, const Rect& bar) {
  if (config.floating || config.zone) return std::nullopt;
  return AvoidanceZone{display, zoneRect, bar, config.edge};
}

std::optional<Rect> adjustedFrame(const Rect& window, const Rect& zoneRect, const Rect& bar,
                                  DockEdge edge, double gap, double tolerance,
                                  double minimumExtent) {
  return shrink(window.standardized(), window, zoneRect, bar, edge, gap, tolerance, minimumExtent);
}

std::optional<Plan> plan(const Rect& window, std::int32_t pid,
                         const std::vector<AvoidanceZone>& zones, ExternalPlacements& placements,
                         double now) {
  if (placements.protects(pid, window, now)) return std::nullopt;
  const Point middle{window.midX(), window.midY()};
  // Taken once, before any cut. With two bottom bars at 1000 and 980, the first cut ends the
  // window at 996, away from the zone's edge; the original reach still lets the second cut it to
  // 976.
  const Rect reach = window.standardized();
  Rect current = window;
  std::optional<Rect> display;
  // Whether a rule moved the window. Comparing the result with the window instead would answer a
  // frame holding a NaN (which equals nothing) with a plan to write that same frame.
  bool moved = false;
  for (const AvoidanceZone& z : zones) {
    if (!z.display.contains(middle)) continue;
    display = z.display;
    // The minimum extent is tested on the already cut frame, so a later dock that would leave too
    // little is skipped while earlier cuts stay.
    if (auto next = shrink(reach, current, z.zone, z.bar, z.edge, gap, tolerance, minimumExtent)) {
      current = *next;
      moved = true;
    }
  }
  if (!moved || sameRect(current, window)) return std::nullopt;
  return Plan{current, display};
}

bool overflowsDisplay(const Rect& actual, const Rect& display) {
  // The negative inset grows the display by 1 point per side, which absorbs small rounding
  // differences.
  return !display.insetBy(-1, -1).contains(actual);
}

}  // namespace vidoduro::WindowAvoidance
