#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "VidoDuro/Content/DockAlignment.hpp"
#include "VidoDuro/Content/DockEdge.hpp"
#include "VidoDuro/Displays/AxisRect.hpp"
#include "VidoDuro/Displays/DockFootprint.hpp"
#include "VidoDuro/Displays/DockMetrics.hpp"
#include "VidoDuro/Displays/DropTarget.hpp"
#include "VidoDuro/Displays/TileSlot.hpp"
#include "VidoDuro/Support/Geometry.hpp"

namespace vidoduro {

// The geometry of one dock bar: hit tests in axis space, the unmagnified bar layout and icon size
// fitting, and the bar's frame and the display areas in AppKit screen space (origin at the
// bottom-left corner of the main display, y up). Magnification is declared in Magnification.hpp,
// the tab strip in TabStripLayout.hpp. Docks whose metrics say isGrid are handed to DockGrid.
namespace DockGeometry {

// The smallest icon size fitting ever returns, in points.
inline constexpr double minimumIconSize = 16;

// ---- axis space and hit tests on one bar (rects in tile order, axis space)

struct AxisPoint {
  double axis = 0;
  double depth = 0;
  bool operator==(const AxisPoint&) const = default;
};
// A point of the dock's view (origin bottom-left, y up, size `viewSize`) in axis space; the
// inverse of AxisRect::viewRect.
AxisPoint axisPoint(const Point& forViewPoint, DockEdge edge, const Size& viewSize);

// The first tile with start <= axis < end.
std::optional<std::int64_t> tileIndex(double at, const std::vector<AxisRect>& rects);
// The first tile whose interval widened by half the spacing on each side holds the position.
std::optional<std::int64_t> hitIndex(double at, const std::vector<AxisRect>& rects, double spacing);
// The number of tiles whose centre lies strictly before the position.
std::int64_t insertionIndex(double at, const std::vector<AxisRect>& rects);
// Where a tile dragged from `from` reorders to while the pointer is over `over`.
std::int64_t reorderGap(std::int64_t gap, std::optional<std::int64_t> over, std::optional<std::int64_t> from);
// Onto an icon when within the middle half of it, otherwise into the nearest gap. `slots` holds
// one entry per rect.
DropTarget dropTarget(double at, const std::vector<AxisRect>& rects, const std::vector<TileSlot>& slots);

// ---- unmagnified bar layout (axis space)

// The bar's length, padding included; flexible spacers at their minimum.
double contentLength(const std::vector<TileSlot>& slots, const DockMetrics& metrics);
// The length laid-out rects (in axis order) span, padding included.
double length(const std::vector<AxisRect>& of, const DockMetrics& metrics);
// Each flexible spacer's length in a bar of `barLength`; absent without flexible spacers or for a grid.
// A bar length that is not finite leaves the spacers at their minimum.
std::optional<double> flexibleLength(const std::vector<TileSlot>& slots, const DockMetrics& metrics, double barLength);
// One rect per slot, in slot order, from the bar's start at `offset`. `scales`, when given, has
// one entry per slot and scales icons only.
std::vector<AxisRect> layout(const std::vector<TileSlot>& slots, const DockMetrics& metrics,
                             const std::optional<std::vector<double>>& scales, double offset,
                             std::optional<double> flexibleLength);

// The largest whole icon size, at most `desired` rounded down and never below minimumIconSize,
// at which the content (measured with `template_`, every other member kept) is at most
// `available`. A desired size that is not finite counts as the minimum.
double fittedIconSize(double desired, const std::vector<TileSlot>& slots, double available,
                      const DockMetrics& template_);

// ---- on the display (AppKit screen space)

double availableLength(const Rect& visibleFrame, DockEdge edge, double inset);
// The bar's frame on an edge of `visibleFrame`, `metrics.edgeMargin` from the edge, placed along
// it by the alignment (12 points of `inset` at the aligned end), clamped and rounded.
Rect barFrame(const Rect& visibleFrame, DockEdge edge, DockAlignment alignment, double length,
              const DockMetrics& metrics, double inset);
// The display less the strip above the visible frame's top (the menu bar), or the whole frame
// when the visible frame does not belong to it.
Rect barArea(const Rect& frame, const Rect& visibleFrame);
// The edge on which the system reserves room for the macOS Dock; the top edge is never reported.
std::optional<DockEdge> systemDockEdge(const Rect& frame, const Rect& visibleFrame);
// The part of the visible frame that the footprints leave clear.
Rect clearArea(const Rect& visibleFrame, const std::vector<Footprint>& footprints);

// The first of start, start - 1, start - 2, ... above minimumValue for which `fits` holds, or
// the first value at or below minimumValue when none does: the answer of the walk that lowers a
// size one point at a time. `fits` must stay true below a size once it holds for it. Beyond 2^52,
// where that walk would stall (c - 1 == c once steps fall below the spacing of doubles), every
// double is whole: a start there that does not fit gives the largest double from 2^52 up that
// fits, or, when even 2^52 does not, the walk's answer from 2^52.
template <typename Fits>
double largestFitting(double start, double minimumValue, Fits fits);

}  // namespace DockGeometry
}  // namespace vidoduro

#include "VidoDuro/Displays/DockGeometryFitting.hpp"
