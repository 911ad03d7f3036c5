#pragma once

#include <optional>

#include "VidoDuro/Support/Geometry.hpp"

namespace vidoduro {

// Rectangle equality as the platform's rectangle functions see it: a rectangle with a negative
// width or height is the same rectangle as the one spanning the same edges with positive sizes.
// Rectangles with non-negative sizes compare their four numbers exactly.
inline Rect withPositiveSizes(const Rect& r) {
  Rect out = r;
  if (out.size.width < 0) {
    out.origin.x += out.size.width;
    out.size.width = -out.size.width;
  }
  if (out.size.height < 0) {
    out.origin.y += out.size.height;
    out.size.height = -out.size.height;
  }
  return out;
}

inline bool sameRect(const Rect& a, const Rect& b) { return withPositiveSizes(a) == withPositiveSizes(b); }

inline bool sameRect(const std::optional<Rect>& a, const std::optional<Rect>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || sameRect(*a, *b);
}

}  // namespace vidoduro
