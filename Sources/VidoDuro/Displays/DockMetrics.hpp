#pragma once

#include <cstdint>
#include <optional>

#include "VidoDuro/Displays/TileSlot.hpp"

namespace vidoduro {

// The size inputs of one dock bar and every length derived from them. Lengths are points.
//
// The derived lengths are computed on every access, rounded (halves away from zero) in units of
// `layoutScale()`. The stored members are plain values: assigning one stores it unclamped (only
// the constructor clamps `rows`).
struct DockMetrics {
  double iconSize = 0;        // edge length of an unmagnified icon tile
 private:
  double layoutScale_ = 1;    // unit in which derived lengths are rounded
 public:
  double edgeMargin = 0;      // distance from the display's visible frame to the bar, across the edge
  double spacingFactor = 0;   // spacing between tiles as a fraction of the icon size
  double roundness = 0;       // corner radius as a fraction of the one-row unmagnified thickness
  std::int64_t rows = 1;      // configured rows
  std::optional<std::int64_t> columns;  // fixed tiles per row of a grid; absent: none
  bool firstRowInside = false;  // in a grid the first row lies farthest from the display edge
  double iconLengthFactor = 1;  // an icon's length along the axis as a multiple of its thickness
  bool keepsGrid = false;       // lay out as a grid even with one row

  // Clamps `rows` to 1...4; layout scale and icon length factor 1, keepsGrid false.
  DockMetrics(double iconSize, double edgeMargin, double spacingFactor, double roundness, std::int64_t rows,
              std::optional<std::int64_t> columns, bool firstRowInside);

  bool operator==(const DockMetrics&) const = default;

  double layoutScale() const { return layoutScale_; }

  double spacing() const;
  double padding() const;
  double separatorLength() const;
  double smallSpacerLength() const;
  // rows x iconSize + (rows - 1) x spacing + 2 x padding; the spacing term is left out for one row,
  // so an infinite spacing never turns a one-row thickness into NaN.
  double thickness() const;
  double rowPitch() const;
  double cornerRadius() const;
  bool isGrid() const { return rows > 1 || keepsGrid; }

  // The unmagnified length of one slot along the axis (a flexible spacer at its minimum).
  double length(TileSlot of) const;

  // A copy with another layout scale. Only the library's own planners set it (scaling a placement
  // into a zone multiplies it); users of the library read it.
  DockMetrics withLayoutScale(double scale) const {
    DockMetrics copy = *this;
    copy.layoutScale_ = scale;
    return copy;
  }
  // A copy with another icon size, every other member kept.
  DockMetrics withIconSize(double size) const {
    DockMetrics copy = *this;
    copy.iconSize = size;
    return copy;
  }

 private:
  double unit() const { return iconSize / layoutScale_; }
  double derived(double minimum, double factor) const;
};

}  // namespace vidoduro
