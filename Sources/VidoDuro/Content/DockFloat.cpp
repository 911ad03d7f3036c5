/*
 * Keeps a floating bar's centre as fractions of a frame, so it can be stored apart from the
 * frame's size. Values computed in code go through the constructor, where a non-finite number
 * becomes the middle; values read from JSON are refused in that case instead.
 */
#include "VidoDuro/Content/DockFloat.hpp"

#include <cmath>

namespace vidoduro {
namespace {

constexpr std::string_view notFinite = "a floating position is a finite number";

// Limits a finite coordinate read from a document to 0...1.
double limited(double coordinate) {
  // NaN would pass both comparisons unchanged, so callers rule it out first. The first test also
  // turns -0 into 0.
  if (coordinate <= 0) return 0;
  return coordinate > 1 ? 1 : coordinate;
}

}  // namespace

double DockFloat::normalized(double coordinate) {
  if (!std::isfinite(coordinate)) return 0.5;
  return limited(coordinate);
}

DockFloat::DockFloat(double x, double y) : x(normalized(x)), y(normalized(y)) {}

DockFloat DockFloat::start(DockEdge near) {
  switch (near) {
    case DockEdge::bottom:
      return DockFloat(0.5, 0.12);
    case DockEdge::top:
      return DockFloat(0.5, 0.88);
    case DockEdge::left:
      return DockFloat(0.08, 0.5);
    case DockEdge::right:
      return DockFloat(0.92, 0.5);
  }
  return DockFloat(0.5, 0.5);
}

DockFloat DockFloat::position(const Point& ofBarCenter, const Rect& in) {
  // Written as a negated comparison so that a NaN size is caught too.
  if (!(in.width() > 0) || !(in.height() > 0)) return DockFloat(0.5, 0.5);
  // A centre at x 300 in a frame starting at 100 and 800 wide gives 0.25.
  return DockFloat((ofBarCenter.x - in.minX()) / in.width(),
                   (ofBarCenter.y - in.minY()) / in.height());
}

DockFloat DockFloat::decode(const json::Decoder& in) {
  const double x = in.required<double>("x");
  const double y = in.required<double>("y");
  if (!std::isfinite(x) || !std::isfinite(y)) {
    // The error names "x" even when only y is at fault.
    const json::Decoder member = in.nested("x");
    member.dataCorrupted(std::string(notFinite));
  }
  DockFloat out;
  out.x = limited(x);
  out.y = limited(y);
  return out;
}

json::Value DockFloat::encode() const {
  json::Value out = json::Value::object();
  out.set("x", x).set("y", y);
  return out;
}

}  // namespace vidoduro
