#pragma once

#include <cstdint>
#include <vector>

#include "VidoDuro/Content/DockEdge.hpp"
#include "VidoDuro/Support/Geometry.hpp"

namespace vidoduro {

// Where a stack opens beside its tile: a panel (a rounded box with a notch pointing at the tile) or
// a fan (a column of icons bending away along a large circle, each with its label). Pure functions
// of the tile's frame, the dock's edge and the rectangle the result must stay in; usable from any
// thread.
//
// All rectangles are in AppKit screen space: origin at the bottom-left of the main display, y grows
// upwards, points. `anchor` is the tile's frame, `visible` the rectangle to keep within (normally
// the visible frame of the tile's display), `edge` the display edge the dock sits on: a bottom dock
// opens upwards, a top dock downwards, a left dock to the right, a right dock to the left.
//
// Inputs outside the plane of any real screen are refused rather than computed with: any number
// that is not finite or whose magnitude exceeds `maximumCoordinate` gives the empty answer (the
// zero placement with notch 0, a fan capacity of 0, a fan without rows). A fan never holds more
// than `maximumFanCount` rows, whatever count is asked for.
namespace StackPanelGeometry {

inline constexpr double gap = 8;       // between the tile and the panel or the fan's first row
inline constexpr double margin = 8;    // inset of `visible` on every side
inline constexpr double fanIcon = 48;  // side of a fan icon
inline constexpr double fanRowGap = 10;
inline constexpr double fanRowPitch = fanIcon + fanRowGap;  // 58
inline constexpr double fanLabelGap = 8;                    // between an icon and its label
inline constexpr double fanLabelWidth = 220;                // widest label
inline constexpr double fanMinimumLabelWidth = 90;  // narrowest label; least room a side must offer
inline constexpr double fanRadius = 900;            // of the circle the column bends along
inline constexpr std::int64_t fanMaximumRows = 12;  // most rows fanCapacity reports

// Bounds of the refusal above: far beyond any display arrangement, small enough that no sum of
// inputs overflows.
inline constexpr double maximumCoordinate = 1e9;
inline constexpr std::int64_t maximumFanCount = 1024;

struct Placement {
  Rect frame;    // the panel's frame, whole points
  double notch;  // along the side facing the tile: from the frame's left edge for bottom and top
                 // docks, from its bottom edge for left and right docks
  bool operator==(const Placement&) const = default;
};

struct Fan {
  std::vector<Rect> rows;     // per entry, the box holding icon, gap and label
  std::vector<Rect> icons;    // per entry, the icon
  bool labelsOnLeft = false;  // labels stand left of their icons
  Rect frame;                 // the union of all rows; the zero rectangle without rows
  bool operator==(const Fan&) const = default;
};

// The panel for content of the given size (negative sides count as 0), centred on the tile along
// the edge and pushed back inside `visible` inset by `margin`, `gap` away from the tile across it;
// x, y, width and height rounded to whole points, halves away from zero. The notch follows the
// tile's centre but keeps `cornerRadius` + 10 clear of the panel's ends, or sits in the middle of a
// panel too short for that.
Placement panel(const Rect& anchor, DockEdge edge, const Size& content, const Rect& visible,
                double cornerRadius);

// How many fan rows fit beside the tile, 0 to fanMaximumRows.
std::int64_t fanCapacity(const Rect& anchor, DockEdge edge, const Rect& visible);

// A fan of max(count, 0) rows (at most maximumFanCount). Callers pass at most what fanCapacity
// reports and what StackRules allows; this function does not limit the count to that.
Fan fan(const Rect& anchor, DockEdge edge, std::int64_t count, const Rect& visible);

}  // namespace StackPanelGeometry

}  // namespace vidoduro
