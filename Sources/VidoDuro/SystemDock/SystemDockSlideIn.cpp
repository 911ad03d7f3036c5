/*
 * Tracks the screen edges where the Dock counts as slid in, as a list of holds with the newest
 * last. Pointer moves, new targets and reported arrivals add or refresh holds; `evaluate` notes
 * when the pointer leaves one, and `expire` drops it after `releaseDelay`. There is no timer here:
 * the caller asks `releaseDeadline` and calls `expire`. The mutating calls return whether the list
 * of places changed, so a countdown that starts or stops is not reported.
 */
#include "VidoDuro/SystemDock/SystemDockSlideIn.hpp"

#include <algorithm>

#include "VidoDuro/Support/Unicode.hpp"

namespace vidoduro {
namespace {

bool insideAny(const std::vector<Rect>& areas, const Point& point) {
  return std::any_of(areas.begin(), areas.end(),
                     [&](const Rect& area) { return area.contains(point); });
}

bool withinMargin(const Rect& frame, const Point& point) {
  // The negative inset widens the frame by 1 on each side, so a point just past the edge still
  // counts and can have a depth below zero.
  return frame.insetBy(-1, -1).contains(point);
}

// The depth of the point inside the target's edge, not clamped.
double depthInside(const SystemDockSlideIn::Target& target, const Point& point) {
  // Y grows upwards here: in a frame from 0 to 900, a point at y 3 is 3 deep from the bottom and
  // 897 from the top.
  const Rect& frame = target.frame;
  switch (target.place.edge) {
    case DockEdge::bottom:
      return point.y - frame.minY();
    case DockEdge::top:
      return frame.maxY() - point.y;
    case DockEdge::left:
      return point.x - frame.minX();
    case DockEdge::right:
      break;
  }
  return frame.maxX() - point.x;
}

bool touches(const SystemDockSlideIn::Target& target, const Point& point) {
  if (!withinMargin(target.frame, point) || insideAny(target.others, point)) return false;
  // Written as a negated `<=` so that a NaN depth is refused. A slightly negative depth passes.
  if (!(depthInside(target, point) <= SystemDockSlideIn::touchDepth)) return false;
  // No list means the whole edge can be touched; an empty list means no part of it can.
  if (!target.exposed) return true;
  const double along = isHorizontal(target.place.edge) ? point.x : point.y;
  return std::any_of(target.exposed->begin(), target.exposed->end(),
                     [&](const SystemDockSlideIn::Stretch& stretch) {
                       return stretch.lower <= along && along <= stretch.upper;
                     });
}

bool sameDisplay(const DockPlace& a, const DockPlace& b) {
  return unicode::canonicallyEqual(a.displayUUID, b.displayUUID);
}

}  // namespace

std::optional<DockPlace> SystemDockSlideIn::place() const {
  if (holds_.empty()) return std::nullopt;
  return holds_.back().place;
}

std::vector<DockPlace> SystemDockSlideIn::places() const {
  std::vector<DockPlace> result;
  result.reserve(holds_.size());
  for (const Hold& held : holds_) result.push_back(held.place);
  return result;
}

std::optional<double> SystemDockSlideIn::releaseDeadline() const {
  // The earliest deadline wins: holds left at 10 and 12 give 10 plus the delay. Holds the pointer
  // is still near have none.
  std::optional<double> earliest;
  for (const Hold& held : holds_)
    if (held.awaySince && (!earliest || *held.awaySince + releaseDelay < *earliest))
      earliest = *held.awaySince + releaseDelay;
  return earliest;
}

std::vector<SystemDockSlideIn::Target> SystemDockSlideIn::targets(const std::string& display,
                                                                  const Rect& frame, DockEdge edge,
                                                                  bool edgeIsAssumed) {
  std::vector<Target> result;
  if (edgeIsAssumed) {
    // The passed `edge` is not used when it is only assumed. The order matters, as `evaluate` and
    // `follow` take the first match, so bottom comes before left and right.
    for (const DockEdge each : {DockEdge::bottom, DockEdge::left, DockEdge::right})
      result.push_back(Target{DockPlace(display, each), frame, std::nullopt, {}});
  } else {
    result.push_back(Target{DockPlace(display, edge), frame, std::nullopt, {}});
  }
  return result;
}

std::optional<double> SystemDockSlideIn::distance(const Point& of, const Target& from) {
  if (!withinMargin(from.frame, of) || insideAny(from.others, of)) return std::nullopt;
  // A point up to 1 outside the edge gives 0, while no value means it is not at this target at
  // all.
  return std::max(0.0, depthInside(from, of));
}

void SystemDockSlideIn::hold(const DockPlace& place) {
  for (Hold& held : holds_) {
    if (held.place == place) {
      // A place already held keeps its position in the list, so only its countdown is cancelled
      // and `places` stays the same.
      held.awaySince.reset();
      return;
    }
  }
  // A display has one hold at most: a hold at its left edge replaces one at its bottom, and other
  // displays keep theirs.
  std::erase_if(holds_, [&](const Hold& held) { return sameDisplay(held.place, place); });
  holds_.push_back(Hold{place, std::nullopt});
}

void SystemDockSlideIn::evaluate(double now) {
  if (!pointer_) return;
  for (Hold& held : holds_) {
    const auto target = std::find_if(targets_.begin(), targets_.end(),
                                     [&](const Target& each) { return each.place == held.place; });
    std::optional<double> depth;
    if (target != targets_.end()) depth = distance(*pointer_, *target);
    if (depth && *depth <= holdDepth_) {
      held.awaySince.reset();
    } else if (!held.awaySince) {
      // Only the first moment away is noted. Renewing it on each pointer move would keep pushing
      // the release back.
      held.awaySince = now;
    }
  }
  // Runs after the loop over `holds_` because `hold` may erase and append there.
  for (const Target& target : targets_) {
    if (touches(target, *pointer_)) {
      hold(target.place);
      break;
    }
  }
}

bool SystemDockSlideIn::setTargets(std::vector<Target> targets, double now) {
  const std::vector<DockPlace> before = places();
  targets_ = std::move(targets);
  // Holds without a target go at once, with no delay, so that `holds_` names only places in
  // `targets_`.
  std::erase_if(holds_, [&](const Hold& held) {
    return std::none_of(targets_.begin(), targets_.end(),
                        [&](const Target& target) { return target.place == held.place; });
  });
  evaluate(now);
  return places() != before;
}

bool SystemDockSlideIn::pointerMoved(const Point& to, double now) {
  const std::vector<DockPlace> before = places();
  pointer_ = to;
  evaluate(now);
  return places() != before;
}

bool SystemDockSlideIn::arrived(const DockPlace& at, double /*now*/) {
  const bool targeted = std::any_of(targets_.begin(), targets_.end(),
                                    [&](const Target& target) { return target.place == at; });
  if (!targeted) return false;
  const std::vector<DockPlace> before = places();
  // The pointer is not consulted, so the hold begins without a countdown; the next `evaluate`
  // starts one if the pointer is elsewhere.
  hold(at);
  return places() != before;
}

bool SystemDockSlideIn::follow(const SystemDockLocator::Location& location,
                               std::vector<Target> targets, const std::vector<DockPlace>& foretold,
                               double now) {
  const std::vector<DockPlace> before = places();
  // Its result is dropped because `before` was taken earlier and covers this change and the
  // arrival together.
  setTargets(std::move(targets), now);
  if (!location.slidesInOn || !location.edges.contains(*location.slidesInOn))
    return places() != before;
  const std::string& display = *location.slidesInOn;
  const auto onDisplay = [&](const DockPlace& place) {
    return unicode::canonicallyEqual(place.displayUUID, display);
  };
  const auto first = std::find_if(targets_.begin(), targets_.end(),
                                  [&](const Target& target) { return onDisplay(target.place); });
  if (first == targets_.end()) return places() != before;

  // An existing hold on the display is preferred, then the newest foretold place that is a target,
  // then the first target. With bottom, left and right as targets and left foretold, left is
  // chosen; with nothing foretold or held, bottom.
  std::optional<DockPlace> arrival;
  for (auto held = holds_.rbegin(); held != holds_.rend() && !arrival; ++held)
    if (onDisplay(held->place)) arrival = held->place;
  for (auto place = foretold.rbegin(); place != foretold.rend() && !arrival; ++place) {
    const bool targeted = std::any_of(targets_.begin(), targets_.end(),
                                      [&](const Target& target) { return target.place == *place; });
    if (onDisplay(*place) && targeted) arrival = *place;
  }
  if (!arrival) arrival = first->place;
  arrived(*arrival, now);
  return places() != before;
}

bool SystemDockSlideIn::expire(double now) {
  const std::vector<DockPlace> before = places();
  std::erase_if(holds_, [&](const Hold& held) {
    // The same sum as in `releaseDeadline`, compared inclusively, so a call exactly at the
    // deadline releases the hold.
    return held.awaySince && *held.awaySince + releaseDelay <= now;
  });
  return places() != before;
}

}  // namespace vidoduro
