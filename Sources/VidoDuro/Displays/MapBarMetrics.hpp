#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "VidoDuro/Content/DockAlignment.hpp"
#include "VidoDuro/Content/DockEdge.hpp"
#include "VidoDuro/Displays/ArrangementMap.hpp"
#include "VidoDuro/Support/Geometry.hpp"

namespace vidoduro {

// The overview bars of the arrangement editor and its add places, sized from a display's map
// rectangle only. Every length is in map points and every rectangle in map space (origin at the
// canvas's top-left corner, y down): on a vertical edge "start" is the top, the smaller y. `isMain`
// says whether the display is the main one, which draws the menu bar along its top.
struct MapBarMetrics {
  double margin = 0;         // wanted gap between a bar and its display edge
  double menuBarHeight = 0;  // height of the main display's drawn menu bar
  double endInset = 0;       // wanted gap between a bar's ends and the display's corners
  double cornerGap = 0;      // gap between a bar's end and a bar on the adjacent edge

  bool operator==(const MapBarMetrics&) const = default;

  struct Ends {
    DockEdge start;
    DockEdge end;
    bool operator==(const Ends&) const = default;
  };
  struct Span {
    double lower = 0;  // map space, along the edge's axis
    double length = 0;
    bool operator==(const Span&) const = default;
  };

  // 17 % of the rectangle's smaller side, between 10 and 16, never more than a quarter of it; 0
  // for a rectangle without area.
  double thickness(const Rect& in) const;
  double menuBar(const Rect& in) const;
  // The gap between a bar on `edge` and the edge; below the menu bar on the main display's top.
  double marginFor(DockEdge edge, const Rect& in, bool isMain) const;
  // How far a bar on the edge reaches into the display rectangle.
  double depth(DockEdge of, const Rect& in, bool isMain) const;
  // The edges at the two ends of an edge: left and right of a horizontal one, top and bottom of a
  // vertical one.
  static Ends ends(DockEdge of);
  // The stretch of an edge a bar may take, kept clear of the corners and of bars on the `blocked`
  // adjacent edges.
  Span span(DockEdge of, const Rect& in, bool isMain, const std::set<DockEdge>& blocked) const;

  // The overview bar of a dock on `edge`: `lengthFraction` of the edge (clamped to 0...1, 0.5 when
  // not finite) but at least 4.4 thicknesses and at most the span. Bottom and top bars give way
  // to the `occupied` side edges.
  Rect barRect(const Rect& in, DockEdge edge, DockAlignment alignment, double lengthFraction,
               bool isMain, const std::set<DockEdge>& occupied) const;
  // The add place on an edge, centred as if both adjacent edges were occupied; absent when the
  // rectangle is too small to hold one.
  std::optional<Rect> addTargetRect(const Rect& in, DockEdge edge, bool isMain) const;
  // The add places of a display (map rectangle `tile`), in the order bottom, top, left, right:
  // none on an edge a bar of this display claims, none that, grown by `clearance`, meets an
  // edge-claiming bar or an earlier place.
  std::vector<MapAddTarget> addTargets(const std::string& displayID, const Rect& tile, bool isMain,
                                       const std::vector<MapBar>& bars, double clearance) const;
};

}  // namespace vidoduro
