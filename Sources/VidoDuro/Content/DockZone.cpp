/*
 * Turns rectangles into zones and zones into display frames. The normalising constructor repairs
 * its input through extent and place, while decode refuses a bad rectangle and passes a good one
 * through stored unchanged, so a zone read from JSON may have sides below minimumExtent.
 */
#include "VidoDuro/Content/DockZone.hpp"

#include <algorithm>
#include <cmath>

namespace vidoduro {

namespace {

// For example -0.5 gives 0.5, 0.01 gives 0.04, 3 gives 1, and NaN or infinity gives 0.04.
double extent(double size) {
  const double magnitude = std::fabs(size);
  if (!std::isfinite(magnitude)) return DockZone::minimumExtent;
  return std::clamp(magnitude, DockZone::minimumExtent, 1.0);
}

double place(double origin, double size) {
  // At or below 0 (-0 included) is the left or bottom edge itself, never a negative zero.
  if (!std::isfinite(origin) || origin <= 0) return 0;
  // Needs a size from extent: being at most 1, it keeps the upper bound from falling below 0. An
  // origin of 0.9 with size 0.3 moves to 0.7.
  return std::clamp(origin, 0.0, 1.0 - size);
}

}  // namespace

DockZone::DockZone(const Rect& r) {
  const double width = extent(r.size.width);
  const double height = extent(r.size.height);
  rect = Rect::make(place(r.origin.x, width), place(r.origin.y, height), width, height);
}

DockZone DockZone::stored(const Rect& r) { return DockZone(Unchecked{}, r); }

Rect DockZone::frame(const Rect& in) const {
  // An x of 0.5 and width of 0.25 in a frame starting at 100 and 1000 wide give x 600 and width
  // 250.
  return Rect::make(in.minX() + rect.origin.x * in.size.width,
                    in.minY() + rect.origin.y * in.size.height, rect.size.width * in.size.width,
                    rect.size.height * in.size.height);
}

DockZone DockZone::decode(const json::Decoder& in) {
  const Rect r = in.required<Rect>("rect");
  const double w = std::fabs(r.size.width), h = std::fabs(r.size.height);
  const bool finite = std::isfinite(r.origin.x) && std::isfinite(r.origin.y) &&
                      std::isfinite(r.size.width) && std::isfinite(r.size.height);
  const bool accepted = finite && w > 0 && h > 0 && r.minX() >= 0 && r.minY() >= 0 &&
                        r.maxX() <= readTolerance && r.maxY() <= readTolerance;
  if (!accepted) {
    CodingPath path = in.codingPath();
    path.emplace_back("rect");
    throw DecodingError(DecodingError::Kind::dataCorrupted, std::move(path),
                        std::string(DockZoneReasons::notNormalized));
  }
  return stored(r);
}

json::Value DockZone::encode() const {
  json::Value out = json::Value::object();
  out.set("rect", json::encode(rect));
  return out;
}

}  // namespace vidoduro
