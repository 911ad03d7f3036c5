#pragma once

#include "VidoDuro/Content/DockEdge.hpp"

namespace vidoduro::DockGeometry {

// How deep a dock reaches in from one display edge, in points, measured from the edge of the
// visible frame (AppKit screen space). The placement computes one for each dock; the clear area,
// the full-screen room and the popover geometry combine them.
struct Footprint {
  DockEdge edge = DockEdge::bottom;
  double depth = 0;

  bool operator==(const Footprint&) const = default;
};

}  // namespace vidoduro::DockGeometry
