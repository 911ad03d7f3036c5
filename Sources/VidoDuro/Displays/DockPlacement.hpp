#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "VidoDuro/Content/DockAlignment.hpp"
#include "VidoDuro/Content/DockConfig.hpp"
#include "VidoDuro/Content/DockEdge.hpp"
#include "VidoDuro/Content/DockFloat.hpp"
#include "VidoDuro/Content/DockZone.hpp"
#include "VidoDuro/Displays/DisplayCameraHousing.hpp"
#include "VidoDuro/Displays/DockAreaSettings.hpp"
#include "VidoDuro/Displays/DockGeometry.hpp"
#include "VidoDuro/Displays/DockMetrics.hpp"
#include "VidoDuro/Displays/RectEquality.hpp"
#include "VidoDuro/Displays/TabStripLayout.hpp"
#include "VidoDuro/Displays/TileSlot.hpp"
#include "VidoDuro/Support/Geometry.hpp"
#include "VidoDuro/Support/Uuid.hpp"

namespace vidoduro {

struct DockSettings;

// One dock bar placed on its display: the tiles it keeps, the metrics it is drawn with, its bar
// and window frames, the room its window needs for magnification and its tab strip. Every
// rectangle is in AppKit screen space (origin at the bottom-left corner of the main display, y up);
// along the axis means x on bottom and top docks and y on left and right docks, and a bar's lower
// end is its end with the smaller coordinate.
struct DockPlacement {
  static constexpr double maxDepthShare = 0.4;    // share of a display's depth a docked bar may take
  static constexpr double triggerThickness = 2;   // the strip along the edge that reveals a hidden dock
  static constexpr double cornerGap = 4;          // offered to callers; the placement does not read it

  std::vector<std::int64_t> keptIndices;  // indices into the dock's slots, ascending
  DockMetrics metrics{16, 0, 0, 0, 1, std::nullopt, false};
  Rect barFrame;     // AppKit screen space: the unmagnified bar
  Rect windowFrame;  // AppKit screen space: bar, margin to the display edge and tab strip
  std::optional<double> magnifiedSize;  // absent: no magnification
  double growth = 0;       // how far magnification may lengthen the bar at each end
  double extraDepth = 0;   // how far magnification raises the bar away from the edge
  std::optional<double> growthAtLowerEnd;  // absent: `growth`
  std::optional<double> growthAtUpperEnd;  // absent: `growth`
  std::optional<Rect> tabStripFrame;       // AppKit screen space
  bool isFloating = false;  // floats or sits in a zone; nothing is reserved on the edge for it

  // Member by member; rectangles compare as the same area (see sameRect).
  bool operator==(const DockPlacement& other) const {
    return keptIndices == other.keptIndices && metrics == other.metrics && sameRect(barFrame, other.barFrame) &&
           sameRect(windowFrame, other.windowFrame) && magnifiedSize == other.magnifiedSize &&
           growth == other.growth && extraDepth == other.extraDepth && growthAtLowerEnd == other.growthAtLowerEnd &&
           growthAtUpperEnd == other.growthAtUpperEnd && sameRect(tabStripFrame, other.tabStripFrame) &&
           isFloating == other.isFloating;
  }

  // Places one dock. `visibleFrame` is the area the dock may use (normally `area`); `pinned` says
  // per slot whether the tile must never be dropped (a slot without an entry is pinned);
  // `template_` carries the wanted metrics; `floating` is the bar centre as fractions of the frame
  // and `zone` the dock's free area as fractions of `visibleFrame`. Never fails; a frame or size
  // that is not finite never makes a result NaN.
  static DockPlacement compute(const Rect& visibleFrame, DockEdge edge, DockAlignment alignment,
                               const std::vector<TileSlot>& slots, const std::vector<bool>& pinned,
                               const DockMetrics& template_, std::optional<double> magnifiedSize,
                               std::optional<DockGeometry::TabStripMetrics> tabStrip,
                               std::optional<DockFloat> floating, std::optional<DockZone> zone);

  // The window frame with room for magnification, growing away from the display edge.
  Rect expandedWindowFrame(DockEdge edge) const;

  // The placement moved so its bar centre lands on the float point of `visibleFrame`, unless that
  // would push the expanded window out of it.
  static DockPlacement floated(const DockPlacement& placement, const DockFloat& to, const Rect& visibleFrame,
                               DockEdge edge);

  // ---- frames derived from a computed placement; `edge` is the edge it was computed for

  // The bar frame extended across by the edge margin towards the display edge.
  Rect restingBarWindowFrame(DockEdge edge) const;
  // A copy without the tab strip (its window then the resting bar window frame).
  DockPlacement reservingNoTabStrip(DockEdge edge) const;
  // The regions in which the pointer keeps a shown dock shown.
  std::vector<Rect> restingPointerRegions(DockEdge edge) const;
  // How deep the dock reaches in from its edge; 0 for a floating dock.
  DockGeometry::Footprint footprint(DockEdge edge) const;

  // The thin window a hidden dock keeps along its edge to notice the pointer.
  static Rect parkedWindowFrame(const Rect& visibleFrame, DockEdge edge, double extra);

  // The part of its display a dock may use: the display less the menu bar strip, narrowed for a
  // bottom or top dock by the side docks it must keep clear of when flexible spacers are involved,
  // and fitted around a camera housing for a top dock. `tabStripDepth` answers, for a dock's id,
  // the depth its tab strip takes (absent: 0 for every dock).
  static Rect area(const Rect& screenFrame, const Rect& visibleFrame, const DockConfig& config,
                   const DockAreaSettings& settings,
                   const std::function<double(const Uuid&)>& tabStripDepth = nullptr,
                   const std::optional<DisplayCameraHousing>& cameraHousing = std::nullopt);

  // The same over the settings document: its docks with their effective appearance and the lists
  // they show, and its camera housing mode.
  static Rect area(const Rect& screenFrame, const Rect& visibleFrame, const DockConfig& config,
                   const DockSettings& settings,
                   const std::function<double(const Uuid&)>& tabStripDepth = nullptr,
                   const std::optional<DisplayCameraHousing>& cameraHousing = std::nullopt);

  // The alignment a dock is laid out with: centred for a standing top dock on a display with a
  // housing in `show` mode, else its own.
  static DockAlignment alignment(const DockConfig& config, CameraHousingMode mode,
                                 const std::optional<DisplayCameraHousing>& cameraHousing);
  // The same with the mode the settings hold.
  static DockAlignment alignment(const DockConfig& config, const DockAreaSettings& settings,
                                 const std::optional<DisplayCameraHousing>& cameraHousing);
  static DockAlignment alignment(const DockConfig& config, const DockSettings& settings,
                                 const std::optional<DisplayCameraHousing>& cameraHousing);

  // Moves a floating dock by a drag of `by` (points): a zoned dock drags its zone along within
  // `in` and keeps its bar's place within the zone; every dock gets a new floating position.
  static void moveFloating(DockConfig& config, const Rect& barFrame, const Point& by, const Rect& in);

 private:
  // The placement scaled (never enlarged, aspect kept) and centred into `into`.
  static DockPlacement fitted(const DockPlacement& placement, const Rect& into, DockEdge edge);
};

}  // namespace vidoduro
