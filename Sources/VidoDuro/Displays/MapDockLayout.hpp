#pragma once

#include <optional>
#include <vector>

#include "VidoDuro/Content/DockConfig.hpp"
#include "VidoDuro/Content/DockEdge.hpp"
#include "VidoDuro/Displays/ArrangementMap.hpp"
#include "VidoDuro/Displays/DisplayCameraHousing.hpp"
#include "VidoDuro/Displays/DockPlacement.hpp"
#include "VidoDuro/Displays/TileSlot.hpp"
#include "VidoDuro/Support/Geometry.hpp"

namespace vidoduro {

// A dock drawn on the arrangement map as it will look: its real placement on its display, and its
// bar and tiles mapped onto the map, tiny tiles enlarged about the bar's outer side (the side on
// the display edge) so the largest is drawn at least `minimumDrawnIcon` map points.
class MapDockLayout {
 public:
  static constexpr double minimumDrawnIcon = 12;  // map points

  // Maps a computed placement on `edge`. `bounds` (map space), when given, limits the enlarged bar:
  // never longer than it, never more than a third of it across (unless already so), and shifted
  // back into it along the axis.
  MapDockLayout(const ArrangementMap& map, const DockPlacement& placement, DockEdge edge,
                const std::vector<TileSlot>& slots, const std::optional<Rect>& bounds);

  // Rectangles compare as the same area (see sameRect).
  bool operator==(const MapDockLayout& other) const;

  const DockPlacement& placement() const { return placement_; }  // AppKit screen space, unchanged
  const Rect& bar() const { return bar_; }                       // map space
  const std::vector<Rect>& tiles() const { return tiles_; }      // map space, in keptIndices order

 private:
  DockPlacement placement_;
  Rect bar_;
  std::vector<Rect> tiles_;
};

}  // namespace vidoduro
