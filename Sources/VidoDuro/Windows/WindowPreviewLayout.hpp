#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "VidoDuro/Content/DockEdge.hpp"
#include "VidoDuro/Support/Geometry.hpp"

namespace vidoduro {

// Where the window-preview panel of one dock tile goes and how the window thumbnails sit in it.
//
// Coordinates: the arguments of compute and `panelFrame` are in AppKit screen space (origin at the
// lower-left corner, y grows upwards); the panel sits above a bottom dock, below a top dock, right
// of a left dock and left of a right dock. `cells` and `mediaBar` are relative to the panel's own
// lower-left corner, y growing upwards: the first row of cells is the top row and the media strip
// lies along the bottom. Lengths are points.
struct WindowPreviewLayout {
  Rect panelFrame;                // screen space
  std::vector<Rect> cells;        // one per shown window, then the overflow marker's; panel-local
  std::int64_t shownWindows = 0;  // windows with a cell of their own
  std::int64_t overflow = 0;      // windows left over; 0 when all are shown
  std::optional<Rect> mediaBar;   // the media-control strip, panel-local; only when asked for

  bool operator==(const WindowPreviewLayout&) const = default;

  static constexpr std::int64_t maxWindows =
      12;                                      // most cells in one panel, overflow marker included
  static constexpr std::int64_t maxLines = 3;  // most lines of cells away from the dock
  static constexpr double padding = 12;        // inner margin on every side of the panel
  static constexpr double spacing = 10;      // between cells, and between cells and the media strip
  static constexpr double titleHeight = 22;  // a window's title strip, part of the cell height
  static constexpr double gap = 8;           // from the farther of tile and bar to the panel
  static constexpr double screenInset = 8;   // kept from every side of the screen rectangle
  static constexpr double aspect = 0.62;     // thumbnail height as a share of its width
  static constexpr double mediaBarHeight = 34;
  static constexpr double mediaBarMinWidth =
      240;  // narrowest panel with a media strip (or the area)

  // One cell: the thumbnail width rounded by the thumbnail height (width x aspect, rounded) plus
  // the title strip. Rounding is to the nearest whole point, halves away from zero.
  static Size cellSize(double thumbnailWidth);

  // The panel for `windowCount` windows with thumbnails `thumbnailWidth` wide, over the hovered
  // `tile` of the dock `bar` on the display edge `edge`, kept within `screen` (the whole screen or
  // its visible part: the caller's choice), with a media strip when `mediaBar` is set. None when no
  // panel fits: no windows, a thumbnail width that is not a finite number above 0, a screen too
  // small for its inset, no room for one cell, or no room for the media strip. A rectangle with a
  // component that is not finite also gives none, as does a result that would not be finite.
  static std::optional<WindowPreviewLayout> compute(std::int64_t windowCount, double thumbnailWidth,
                                                    const Rect& tile, const Rect& bar,
                                                    DockEdge edge, const Rect& screen,
                                                    bool mediaBar);
};

}  // namespace vidoduro
