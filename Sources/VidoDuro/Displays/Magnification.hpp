#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "VidoDuro/Displays/AxisRect.hpp"
#include "VidoDuro/Displays/DockArrangement.hpp"
#include "VidoDuro/Displays/DockGeometry.hpp"
#include "VidoDuro/Displays/DockMetrics.hpp"
#include "VidoDuro/Displays/TileSlot.hpp"

namespace vidoduro::DockGeometry {

// Magnification of a bar under the pointer, in axis space. `cursor` and `pointer` are axis
// positions from the start of the unmagnified bar (the coordinates of layout(..., offset: 0));
// `origin` is where the unmagnified bar starts in the caller's axis coordinates, and every
// DockArrangement (its rects and barStart) and `availableLength` are in those coordinates.
// `progress` runs from 0 (off) to 1 (full); more counts as 1. A cursor that is not a number counts
// as absent, and a magnified size that is not finite switches magnification off, so no result is
// ever NaN.

// Reach of the magnification on either side of the pointer, in icon sizes.
inline constexpr double effectWidthFactor = 2;
// Added to every growth bound, in points.
inline constexpr double magnificationReserve = 4;

// One scale per slot (icons only; everything else 1).
std::vector<double> scales(const std::vector<TileSlot>& slots, const DockMetrics& metrics, std::optional<double> cursor,
                           double magnifiedSize, double progress, double effectWidthFactor);
// The same over rects the caller laid out; as many entries as the shorter of slots and base, or
// one per slot when there is no magnification (every scale 1).
std::vector<double> scales(const std::vector<TileSlot>& slots, const std::vector<AxisRect>& base,
                           const DockMetrics& metrics, double cursor, double magnifiedSize, double progress,
                           double effectWidthFactor);

// How many icon sizes of growth a bar can gain at most.
double magnificationSpread(const std::vector<TileSlot>& slots, const DockMetrics& metrics, double effectWidthFactor);
double magnificationSpread(const std::vector<TileSlot>& slots, const std::vector<AxisRect>& base,
                           const DockMetrics& metrics, double effectWidthFactor);
// The most a bar can lengthen under magnification, reserve included; 0 without magnification.
double maxMagnificationGrowth(const std::vector<TileSlot>& slots, const DockMetrics& metrics, double magnifiedSize,
                              double effectWidthFactor);
// The largest magnified size whose growth the flexible spacers of a bar of `barLength` absorb.
double flexibleMagnificationLimit(const std::vector<TileSlot>& slots, const DockMetrics& metrics, double barLength);

// Where a point of the unmagnified bar lands in the magnified one (base and scaled lay out the
// same slots).
double mapped(double position, const std::vector<AxisRect>& base, const std::vector<AxisRect>& scaled);

// The entry point for any dock: grids, stretched bars (barLength with flexible spacers) and plain
// bars, the content under the cursor kept under it; with an available length the bar is kept
// within 0...availableLength when it fits.
DockArrangement arrangement(const std::vector<TileSlot>& slots, const DockMetrics& metrics, std::optional<double> cursor,
                            double magnifiedSize, double progress, double origin, std::optional<double> barLength,
                            double effectWidthFactor, std::optional<double> cursorDepth,
                            std::optional<double> availableLength);

// A bar that keeps `barLength`: the growth comes out of the flexible spacers, and the point under
// the pointer is found by bisection.
DockArrangement flexibleArrangement(const std::vector<TileSlot>& slots, const DockMetrics& metrics, double barLength,
                                    std::optional<double> pointer, double magnifiedSize, double progress,
                                    double origin, double effectWidthFactor);

// The bisection of flexibleArrangement for a caller that animates a flexible bar itself: the focus
// and the function that maps a focus to its position in the bar laid out for that focus. The
// function holds its own copies of everything it uses.
struct FlexibleFocus {
  double focus = 0;
  std::function<double(double)> image;
};
FlexibleFocus flexibleFocus(const std::vector<TileSlot>& slots, const DockMetrics& metrics, double barLength,
                            double pointer, double magnifiedSize, double progress);

}  // namespace vidoduro::DockGeometry
