#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "VidoDuro/Support/Geometry.hpp"

// The limits a request's payload must keep before the helper acts on it. They bound what an
// untrusted client can make the helper do (how far a window is moved, how large a picture is
// taken, which paths are opened), so they are checked on every request.
namespace vidoduro::HelperRequestRules {

// Coordinates in global top-left points lie within -coordinateLimit...coordinateLimit.
inline constexpr double coordinateLimit = 100000;
// Widths and heights lie within minExtent...coordinateLimit.
inline constexpr double minExtent = 1;
inline constexpr std::int64_t minPictureSize = 16;
inline constexpr std::int64_t maxPictureSize = 4096;
inline constexpr std::size_t maxZones = 16;
inline constexpr std::size_t maxDisplayUUIDLength = 64;  // characters as a reader perceives them
inline constexpr std::size_t maxBundlePathBytes = 1024;

// Finite, with x and y within the coordinate limit and width and height within
// minExtent...coordinateLimit.
bool isAcceptableRect(const Rect& rect);
// Finite and within the coordinate limit.
bool isAcceptableCoordinate(double value);
// Finite, not zero (either sign) and within -1...1.
bool isAcceptableBrightnessStep(float delta);
// Absolute ("/" first), at most maxBundlePathBytes, no NUL, and no ".." among the non-empty
// components between slashes.
bool isAcceptableBundlePath(std::string_view path);

}  // namespace vidoduro::HelperRequestRules
