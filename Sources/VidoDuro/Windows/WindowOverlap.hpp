#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "VidoDuro/Displays/WindowInfo.hpp"
#include "VidoDuro/Support/Geometry.hpp"

// Whether ordinary windows overlap a dock, and how opaque the dock then is.
namespace vidoduro::WindowOverlap {

inline constexpr double overlappedOpacity = 0.35;

// True at the first ordinary window (layer 0, a finite alpha above 0, a pid above 0 and not in
// `ignoring`, usable bounds) that shares an area with the dock. A rectangle is usable when it is
// neither infinite nor null and its x, y, width and height are finite with width and height above
// 0. An unusable dock frame overlaps nothing. Rectangles in global top-left points.
bool intersects(const Rect& dock, const std::vector<WindowInfo>& windows,
                const std::unordered_set<std::int32_t>& ignoring);

// overlappedOpacity while enabled and overlapped, unless the pointer is on the dock or the user
// asked for reduced transparency or increased contrast; 1 otherwise.
double opacity(bool enabled, bool overlapping, bool interacting, bool reduceTransparency,
               bool increaseContrast);

}  // namespace vidoduro::WindowOverlap
