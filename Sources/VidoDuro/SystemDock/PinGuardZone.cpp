/*
 * Moves points to a guard zone's lift coordinate, checks a zone against the helper's limits and
 * converts it to and from JSON.
 */
#include "VidoDuro/SystemDock/PinGuardZone.hpp"

#include "VidoDuro/Protocol/HelperRequestRules.hpp"
#include "VidoDuro/Support/Unicode.hpp"

namespace vidoduro {

// One coordinate is replaced and the other kept: a bottom zone with lift coordinate 800 turns
// (120, 830) into (120, 800).
Point PinGuardZone::lifted(Point point) const {
  if (edge == DockEdge::bottom) return Point{point.x, liftCoordinate};
  return Point{liftCoordinate, point.y};
}

bool PinGuardZone::isAcceptable() const {
  namespace rules = HelperRequestRules;
  // A text of at most 64 bytes cannot hold more than 64 characters; only longer ones are counted.
  if (displayUUID.size() > rules::maxDisplayUUIDLength &&
      unicode::graphemeCount(displayUUID) > rules::maxDisplayUUIDLength) {
    return false;
  }
  // An absent corner passes; a present one must meet the same rule as the strip.
  return rules::isAcceptableRect(rect) && rules::isAcceptableCoordinate(liftCoordinate) &&
         (!startCorner || rules::isAcceptableRect(*startCorner)) && (!endCorner || rules::isAcceptableRect(*endCorner));
}

PinGuardZone PinGuardZone::decode(const json::Decoder& in) {
  // The values follow the declaration order of the fields. The two corners share a type, so
  // swapping them would still compile.
  return PinGuardZone{
      in.required<std::string>("displayUUID"), in.required<DockEdge>("edge"),         in.required<Rect>("rect"),
      in.required<double>("liftCoordinate"),   in.optional<Rect>("startCorner"),     in.optional<Rect>("endCorner"),
  };
}

json::Value PinGuardZone::encode() const {
  json::Value out = json::Value::object();
  out.set("displayUUID", displayUUID)
      .set("edge", json::encode(edge))
      .set("rect", json::encode(rect))
      .set("liftCoordinate", liftCoordinate)
      .setIfPresent("startCorner", startCorner)
      .setIfPresent("endCorner", endCorner);
  return out;
}

}  // namespace vidoduro
