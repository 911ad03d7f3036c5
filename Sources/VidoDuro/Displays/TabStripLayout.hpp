#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "VidoDuro/Content/DockEdge.hpp"
#include "VidoDuro/Support/Geometry.hpp"

namespace vidoduro::DockGeometry {

// The measures of the tab strip's controls, in points.
struct TabStripSizes {
  double controlHeight = 0;    // one tab or the pop-up button
  double spacing = 0;          // between neighbouring tabs
  double padding = 0;          // at both ends and both sides of the strip
  double gap = 0;              // counted once in the depth, between the strip and the bar
  double overflowWidth = 0;    // the overflow control after a cut-down row
  double minimumTabWidth = 0;  // no tab is narrower
  double popUpWidth = 0;       // preferred width of the pop-up button

  bool operator==(const TabStripSizes&) const = default;
};

// The room a tab strip takes: `depth` across the display edge (gap included), `length` along it.
struct TabStripMetrics {
  double depth = 0;
  double length = 0;

  bool operator==(const TabStripMetrics&) const = default;
};

struct TabStripLayout {
  enum class Form { row, column, popUp };

  Form form = Form::row;
  std::vector<std::int64_t> shown;  // indices of the tabs shown, ascending; empty for a pop-up
  std::vector<double> widths;       // one per shown tab; for a pop-up the button's width
  bool overflow = false;            // a cut-down row ending in the overflow control
  TabStripMetrics metrics;

  bool operator==(const TabStripLayout&) const = default;
};

// How the strip looks in its room: a row of tabs (cut down to those that fit, the selected one
// always among them, plus the overflow control) on bottom and top docks; a column of equally wide
// tabs or a single pop-up button on left and right docks. `available` is the room: on bottom and
// top its width runs along the edge; on left and right its width is across the edge and its height
// along it. Absent for fewer than 2 tabs or a selection that names no tab. Values that are not
// finite or are negative count as 0.
std::optional<TabStripLayout> tabStripLayout(const std::vector<double>& widths, std::int64_t selected, DockEdge edge,
                                             const Size& available, const TabStripSizes& sizes);

}  // namespace vidoduro::DockGeometry
