/*
 * Finds the application that fills a display by comparing window frames. A first pass keeps the
 * windows that span the display's width and have an accepted layer and owner. A second walks them
 * in the given order and takes the first that reaches the bottom and either starts level with the
 * top or has a strip of its owner over its start. The yes-or-no and per-display functions rest on
 * this one search, so their answers agree.
 */
#include "VidoDuro/Displays/FullScreenDetector.hpp"

#include <cmath>

namespace vidoduro::FullScreenDetector {

namespace {

constexpr double slack = 1;          // points of rounding the window server leaves in frames
constexpr double maxStripGap = 220;  // how far below the display's top a stripped window may start
constexpr double maxStripOffset = 60;  // how far below the display's top a strip may start
constexpr double maxStripHeight = 160;

bool near(double a, double b) { return std::fabs(a - b) < slack; }

// Bottom edge and alpha are left to later checks, because strips pass through this filter too and
// need not reach the display's bottom.
bool isCandidate(const WindowInfo& w, const Rect& display,
                 const std::set<std::int32_t>& applicationPIDs,
                 const std::set<std::int32_t>& ignoring, std::int64_t popUpMenuLevel) {
  const bool layerCounts = w.layer == 0 || (w.layer > 0 && w.layer <= popUpMenuLevel &&
                                            applicationPIDs.count(w.ownerPID) != 0);
  return layerCounts && ignoring.count(w.ownerPID) == 0 && near(w.bounds.minX(), display.minX()) &&
         near(w.bounds.width(), display.width());
}

// Whether `s` is a strip of the same owner over the top of `c`, a layer-0 window that starts
// below the display's top.
bool isStripOver(const WindowInfo& s, const WindowInfo& c, const Rect& display) {
  if (s.layer != 0 || s.ownerPID != c.ownerPID) return false;
  // `c` is itself in the list searched for strips, so it meets itself here.
  if (sameRect(s.bounds, c.bounds) && s.alpha == c.alpha) return false;
  const double offset = s.bounds.minY() - display.minY();
  if (!(offset >= slack && offset <= maxStripOffset)) return false;
  const double top = c.bounds.minY();
  // The window must start within the strip or less than a point beyond its ends: a strip from 30
  // to 80 fits a window starting at 80, not one at 82. The half-height test keeps two windows of
  // similar size from passing as strip and content.
  return s.bounds.minY() - slack < top && top < s.bounds.maxY() + slack &&
         s.bounds.height() <= maxStripHeight && s.bounds.height() < c.bounds.height() * 0.5;
}

}  // namespace

std::optional<std::int32_t> fullScreenOwner(const Rect& display,
                                            const std::vector<WindowInfo>& windows,
                                            const std::set<std::int32_t>& applicationPIDs,
                                            const std::set<std::int32_t>& ignoring,
                                            std::int64_t popUpMenuLevel) {
  std::vector<const WindowInfo*> candidates;
  for (const WindowInfo& w : windows) {
    if (isCandidate(w, display, applicationPIDs, ignoring, popUpMenuLevel))
      candidates.push_back(&w);
  }
  for (const WindowInfo* c : candidates) {
    if (!(c->alpha > 0) || !near(c->bounds.maxY(), display.maxY())) continue;
    const double below =
        c->bounds.minY() - display.minY();  // how far c's top lies below the display's top
    // Rejects a top that lies a point or more above the display's, and NaN.
    if (!(below > -slack)) continue;
    if (below < slack) return c->ownerPID;
    if (below > maxStripGap || c->layer != 0) continue;
    // The strip may stand before or after `c` in the list.
    for (const WindowInfo* s : candidates) {
      if (isStripOver(*s, *c, display)) return c->ownerPID;
    }
  }
  return std::nullopt;
}

bool isFullScreen(const Rect& displayBounds, const std::vector<WindowInfo>& windows,
                  const std::set<std::int32_t>& applicationPIDs,
                  const std::set<std::int32_t>& ignoring, std::int64_t popUpMenuLevel) {
  return fullScreenOwner(displayBounds, windows, applicationPIDs, ignoring, popUpMenuLevel)
      .has_value();
}

std::set<std::string> fullScreenDisplays(const std::map<std::string, Rect>& displayBounds,
                                         const std::vector<WindowInfo>& windows,
                                         const std::set<std::int32_t>& applicationPIDs,
                                         const std::set<std::int32_t>& ignoring,
                                         std::int64_t popUpMenuLevel) {
  std::set<std::string> keys;
  for (const auto& [key, bounds] : displayBounds) {
    if (isFullScreen(bounds, windows, applicationPIDs, ignoring, popUpMenuLevel)) keys.insert(key);
  }
  return keys;
}

}  // namespace vidoduro::FullScreenDetector
