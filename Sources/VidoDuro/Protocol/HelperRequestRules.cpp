/*
 * Yes-or-no tests of single payload values that keep no state; both ends of each range are
 * allowed, and a rectangle passes only when all four of its numbers do.
 */
#include "VidoDuro/Protocol/HelperRequestRules.hpp"

#include <cmath>

namespace vidoduro::HelperRequestRules {

namespace {
bool isAcceptableExtent(double value) { return std::isfinite(value) && value >= minExtent && value <= coordinateLimit; }
}  // namespace

bool isAcceptableCoordinate(double value) {
  return std::isfinite(value) && value >= -coordinateLimit && value <= coordinateLimit;
}

bool isAcceptableRect(const Rect& rect) {
  return isAcceptableCoordinate(rect.origin.x) && isAcceptableCoordinate(rect.origin.y) &&
         isAcceptableExtent(rect.size.width) && isAcceptableExtent(rect.size.height);
}

bool isAcceptableBrightnessStep(float delta) {
  return std::isfinite(delta) && delta != 0.0f && delta >= -1.0f && delta <= 1.0f;
}

bool isAcceptableBundlePath(std::string_view path) {
  if (path.empty() || path.front() != '/' || path.size() > maxBundlePathBytes) return false;
  if (path.find('\0') != std::string_view::npos) return false;
  std::size_t start = 0;
  // Compares whole components, so "/a/../b" is refused when the loop reaches ".." while "/a..b"
  // passes. Doubled slashes give empty components, which match nothing.
  while (start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace vidoduro::HelperRequestRules
