/*
 * Scans the window list for the first ordinary window sharing real area with the dock, and
 * separately maps the overlap and the user's settings to an opacity. Both functions keep no state;
 * the caller carries the result of one to the other.
 */
#include "VidoDuro/Windows/WindowOverlap.hpp"

#include <cmath>

namespace vidoduro::WindowOverlap {

namespace {

bool usable(const Rect& r) {
  if (r.isInfinite() || r.isNull()) return false;
  // Size is judged on the standardized form, so the sign of a stored width or height does not
  // decide it.
  const Rect s = r.standardized();
  return std::isfinite(s.origin.x) && std::isfinite(s.origin.y) && std::isfinite(s.size.width) &&
         std::isfinite(s.size.height) && s.size.width > 0 && s.size.height > 0;
}

}  // namespace

bool intersects(const Rect& dock, const std::vector<WindowInfo>& windows,
                const std::unordered_set<std::int32_t>& ignoring) {
  if (!usable(dock)) return false;
  for (const WindowInfo& w : windows) {
    if (w.layer != 0 || !std::isfinite(w.alpha) || !(w.alpha > 0) || w.ownerPID <= 0) continue;
    if (ignoring.contains(w.ownerPID) || !usable(w.bounds)) continue;
    const Rect shared = w.bounds.intersection(dock);
    // Windows that merely touch the dock share no area: one starting at x 100 does not overlap a
    // dock ending there.
    if (!shared.isNull() && shared.size.width > 0 && shared.size.height > 0) return true;
  }
  return false;
}

double opacity(bool enabled, bool overlapping, bool interacting, bool reduceTransparency,
               bool increaseContrast) {
  return enabled && overlapping && !interacting && !reduceTransparency && !increaseContrast
             ? overlappedOpacity
             : 1.0;
}

}  // namespace vidoduro::WindowOverlap
