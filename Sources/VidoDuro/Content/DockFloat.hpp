#pragma once

#include <cstddef>
#include <functional>

#include "VidoDuro/Content/DockEdge.hpp"
#include "VidoDuro/Support/Geometry.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"

namespace vidoduro {

// The position of a floating bar: its centre as fractions of its display's visible frame, `x`
// from the left and `y` from the bottom.
//
// Every position made by the constructor, `start`, `position` or read from JSON lies in 0...1;
// the members themselves store whatever is assigned to them.
struct DockFloat {
  double x = 0.5;
  double y = 0.5;

  DockFloat() = default;
  // Normalises each coordinate: not finite gives 0.5, at or below 0 gives 0, above 1 gives 1.
  DockFloat(double x, double y);

  bool operator==(const DockFloat&) const = default;

  // One coordinate brought into 0...1 as the constructor does it.
  static double normalized(double coordinate);

  // Where a bar floating near `edge` starts.
  static DockFloat start(DockEdge near);
  // The position of a bar whose centre is `barCenter`, both it and `visibleFrame` in AppKit
  // screen space; (0.5, 0.5) for a frame without width or height.
  static DockFloat position(const Point& ofBarCenter, const Rect& in);

  // {"x": ..., "y": ...}, both required numbers. Finite values are limited to 0...1; a
  // coordinate that is not finite fails at "x" with "a floating position is a finite number".
  static DockFloat decode(const json::Decoder& in);
  json::Value encode() const;
};

}  // namespace vidoduro

template <>
struct std::hash<vidoduro::DockFloat> {
  // x and then y; -0 hashes like 0, as they compare equal.
  std::size_t operator()(const vidoduro::DockFloat& value) const noexcept {
    const std::hash<double> h;
    const std::size_t hx = h(value.x == 0 ? 0.0 : value.x);
    const std::size_t hy = h(value.y == 0 ? 0.0 : value.y);
    return hx ^ (hy + 0x9e3779b97f4a7c15ULL + (hx << 6) + (hx >> 2));
  }
};
