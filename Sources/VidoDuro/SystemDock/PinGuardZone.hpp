#pragma once

#include <optional>
#include <string>

#include "VidoDuro/Content/DockEdge.hpp"
#include "VidoDuro/Support/Geometry.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"

namespace vidoduro {

// One strip along one display edge that the pointer must not push into; the edge-clamp
// request carries a list of them to the helper. All rectangles are in global top-left points.
struct PinGuardZone {
  std::string displayUUID;          // the display the strip lies on
  DockEdge edge = DockEdge::bottom;  // the edge it guards (bottom, left or right)
  Rect rect;                         // the strip
  double liftCoordinate = 0;         // where a lifted pointer goes: y for a bottom zone, x otherwise
  std::optional<Rect> startCorner;   // square at the strip's left (bottom) or top (sides) end
  std::optional<Rect> endCorner;     // square at the strip's other end

  bool operator==(const PinGuardZone&) const = default;

  // The point moved across the edge to the lift coordinate.
  Point lifted(Point point) const;

  // Whether the zone may cross to the helper: a display UUID of at most 64 characters (as a
  // reader perceives them), an acceptable strip and corners, and a finite lift coordinate
  // within the coordinate limit. The edge is not looked at.
  bool isAcceptable() const;

  // The corners may be missing or null; the other four keys are required. Nothing further is
  // checked here: validation is `isAcceptable`.
  static PinGuardZone decode(const json::Decoder& in);
  // Corners are written only when present.
  json::Value encode() const;
};

}  // namespace vidoduro
