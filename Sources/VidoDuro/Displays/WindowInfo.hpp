#pragma once

#include <cstdint>

#include "VidoDuro/Displays/RectEquality.hpp"
#include "VidoDuro/Support/Geometry.hpp"

namespace vidoduro {

// One entry of the window server's window list, as the caller reads it from the platform.
struct WindowInfo {
  std::int64_t layer = 0;  // window-server layer; 0 for ordinary application windows
  Rect bounds;             // global top-left points (origin at the main display's top-left, y down)
  double alpha = 1;        // opacity, 0 to 1
  std::int32_t ownerPID = 0;

  // Field by field; the bounds compare as the same area (see sameRect), alpha as a number.
  bool operator==(const WindowInfo& other) const {
    return layer == other.layer && sameRect(bounds, other.bounds) && alpha == other.alpha &&
           ownerPID == other.ownerPID;
  }
};

}  // namespace vidoduro
