#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "VidoDuro/Content/DockConfig.hpp"
#include "VidoDuro/Content/DockEdge.hpp"
#include "VidoDuro/Support/Geometry.hpp"
#include "VidoDuro/Windows/AvoidanceZone.hpp"
#include "VidoDuro/Windows/ExternalPlacements.hpp"

// Keeping other apps' windows clear of the docks: a window that reaches into a dock's zone is
// shrunk to end `gap` before the dock's bar, unless the sibling app has just placed it. Pure
// rules; reading and writing window frames is the caller's. Rectangles are in global top-left
// points (a display's bottom edge is its maximum y); minimum and maximum, width and height are
// those of the standardized rectangle. Nothing fails: inputs that do not qualify give none.
namespace vidoduro::WindowAvoidance {

inline constexpr double gap = 4;              // points between a shrunk window and the bar
inline constexpr double tolerance = 2;        // points: how close the window must come to the edge
inline constexpr double minimumExtent = 240;  // points a shrunk window keeps at least

// The avoidance zone of an edge-attached dock; none for a floating or zoned dock.
std::optional<AvoidanceZone> zone(const DockConfig& for_, const Rect& display, const Rect& zone,
                                  const Rect& bar);

// The window's frame shrunk clear of one dock on `edge`, or none when the window does not reach
// the zone's edge (within `tolerance`), does not pass the bar's line, does not overlap the bar
// along the edge, would keep less than `minimumExtent`, or would not change.
std::optional<Rect> adjustedFrame(const Rect& window, const Rect& zone, const Rect& bar,
                                  DockEdge edge, double gap, double tolerance,
                                  double minimumExtent);

struct Plan {
  Rect frame;                   // the frame to write
  std::optional<Rect> display;  // the bounds of the display whose docks moved it

  bool operator==(const Plan& other) const {
    return sameRect(frame, other.frame) && sameRect(display, other.display);
  }
};

// The frame one window of process `pid` should get against all `zones`, or none. A window the
// sibling app just placed (placements.protects, which also expires and confirms announcements) is
// left alone. Every zone whose display holds the window's midpoint shrinks it in turn, so docks on
// several edges of one display each take their part; the reach test uses the window as given.
std::optional<Plan> plan(const Rect& window, std::int32_t pid,
                         const std::vector<AvoidanceZone>& zones, ExternalPlacements& placements,
                         double now);

// Whether a moved window's actual frame sticks out of its display's bounds by more than 1 point.
bool overflowsDisplay(const Rect& actual, const Rect& display);

}  // namespace vidoduro::WindowAvoidance
