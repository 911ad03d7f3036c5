#pragma once

#include "VidoDuro/Content/DockEdge.hpp"
#include "VidoDuro/Support/Geometry.hpp"

namespace vidoduro {

// One edge-attached dock as window avoidance and the reserved-area payload see it. All three
// rectangles are in global top-left points. Made by WindowAvoidance::zone.
struct AvoidanceZone {
  Rect display;  // the bounds of the dock's display
  Rect zone;     // the area along the edge that the dock keeps clear of windows
  Rect bar;      // the dock's bar
  DockEdge edge;

  bool operator==(const AvoidanceZone& other) const {
    return sameRect(display, other.display) && sameRect(zone, other.zone) &&
           sameRect(bar, other.bar) && edge == other.edge;
  }
};

}  // namespace vidoduro
