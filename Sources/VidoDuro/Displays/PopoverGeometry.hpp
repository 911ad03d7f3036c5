#pragma once

#include <vector>

#include "VidoDuro/Displays/DockFootprint.hpp"
#include "VidoDuro/Support/Geometry.hpp"

namespace vidoduro::PopoverGeometry {

// The region of a display a dock's popover may use: the part of `visibleFrame` the other bars
// leave clear, not rounded. AppKit screen space (origin at the main display's bottom-left, y up).
Rect region(const Rect& visibleFrame, const std::vector<DockGeometry::Footprint>& otherBars);

}  // namespace vidoduro::PopoverGeometry
