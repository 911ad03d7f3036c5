/*
 * Turns the display layout into a pin decision: which stretches of an edge are exposed, which
 * zones guard them and what state the Dock is in. `plan` picks the state and has `guardZones`
 * build zones from `exposedSegments`. `canHostDock` and `relocationPath` measure the same
 * stretches with the same tolerance and minimum, so they agree on whether a display can take the
 * Dock. `deflection` later judges pointer positions against the zones and names a zone by its
 * index, which is meaningful only for the list it was given. The one state that lasts between
 * calls is the `CornerTimer` its caller holds.
 */
#include "VidoDuro/SystemDock/SystemDockPin.hpp"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace vidoduro {
namespace SystemDockPin {

namespace {

// Displays with another UUID than `uuid`, as rectangles.
std::vector<Rect> boundsOfOthers(std::span<const PinDisplay> displays, std::string_view uuid) {
  std::vector<Rect> out;
  out.reserve(displays.size());
  for (const PinDisplay& d : displays) {
    if (d.uuid != uuid) out.push_back(d.bounds);
  }
  return out;
}

// The result points into the caller's displays, so it lives only as long as they do; null when no
// UUID matches.
const PinDisplay* findDisplay(std::span<const PinDisplay> displays, std::string_view uuid) {
  for (const PinDisplay& d : displays) {
    if (d.uuid == uuid) return &d;
  }
  return nullptr;
}

// The zone over one exposed segment of `display`; `cs` is the corner size and `d` the depth.
PinGuardZone zoneFor(const PinDisplay& display, DockEdge edge, Segment segment, double cs,
                     double d) {
  const Rect& b = display.bounds;
  const double minX = b.minX(), maxX = b.maxX(), minY = b.minY(), maxY = b.maxY();
  const double lo = segment.lower, hi = segment.upper;
  PinGuardZone zone;
  zone.displayUUID = display.uuid;
  zone.edge = edge;
  // A corner square exists only where the strip reaches the display's corner.
  const double start = edge == DockEdge::bottom ? minX : minY;
  const double end = edge == DockEdge::bottom ? maxX : maxY;
  // Half a point of slack: a stretch that starts 0.3 beyond the corner still gets its square, one
  // that starts 20 beyond it does not.
  const bool atStart = std::fabs(lo - start) < 0.5;
  const bool atEnd = std::fabs(hi - end) < 0.5;
  switch (edge) {
    case DockEdge::bottom:
      // With maxY 900 and d 2 the strip covers y 898 to 900 and the lift goes to 897, two points
      // inward of the last row, 899.
      zone.rect = Rect::make(lo, maxY - d, hi - lo, d);
      // The last pixel row lies one point inside maxY.
      zone.liftCoordinate = maxY - d - 1;
      if (atStart) zone.startCorner = Rect::make(minX, maxY - cs, cs, cs);
      if (atEnd) zone.endCorner = Rect::make(maxX - cs, maxY - cs, cs, cs);
      break;
    case DockEdge::left:
      zone.rect = Rect::make(minX, lo, d, hi - lo);
      // The outermost pointer column is minX itself, so no extra point comes off here: minX 0 and
      // d 2 give 2.
      zone.liftCoordinate = minX + d;
      if (atStart) zone.startCorner = Rect::make(minX, minY, cs, cs);
      if (atEnd) zone.endCorner = Rect::make(minX, maxY - cs, cs, cs);
      break;
    case DockEdge::right:
      zone.rect = Rect::make(maxX - d, lo, d, hi - lo);
      zone.liftCoordinate = maxX - d - 1;
      if (atStart) zone.startCorner = Rect::make(maxX - cs, minY, cs, cs);
      if (atEnd) zone.endCorner = Rect::make(maxX - cs, maxY - cs, cs, cs);
      break;
    // `guardZones` returns before it gets here for the top edge; the case only completes the
    // switch.
    case DockEdge::top:
      break;
  }
  return zone;
}

}  // namespace

std::optional<Point> Deflection::liftTarget() const {
  if (const auto* lift = std::get_if<Lift>(&kind)) return lift->to;
  return std::nullopt;
}

bool CornerTimer::shouldLift(bool inCorner, double now, double grace) {
  // Leaving the corner drops the entry time, so only an unbroken stay counts towards the grace.
  if (!inCorner) {
    enteredAt.reset();
    return false;
  }
  if (!enteredAt) {
    enteredAt = now;
    return false;
  }
  // The entry time is kept after a true answer, so the answer stays true until the pointer leaves.
  // Entered at 10.0 with a grace of 0.15: false at 10.1, true at 10.2.
  return now - *enteredAt >= grace;  // NaN compares false
}

std::vector<Segment> exposedSegments(const Rect& frame, std::span<const Rect> others, DockEdge edge,
                                     double tolerance) {
  // Written as a negated comparison so that a width or height that is not a number also ends here.
  if (!(frame.width() > 0) || !(frame.height() > 0) || edge == DockEdge::top) return {};
  const bool alongX = edge == DockEdge::bottom;
  // Starts with the whole edge as one stretch; each adjoining rectangle below cuts its share out
  // of what is left.
  std::vector<Segment> segments{alongX ? Segment{frame.minX(), frame.maxX()}
                                       : Segment{frame.minY(), frame.maxY()}};
  std::vector<Segment> next;
  const Rect self = frame.standardized();
  for (const Rect& o : others) {
    if (o.standardized() == self) continue;
    // Signed distance from the frame's edge to the facing side of the other rectangle: a frame
    // ending at maxY 900 with a neighbour starting at minY 900 gives 0. Overlaps and gaps up to
    // `tolerance` both count as adjoining.
    double gap = 0;
    switch (edge) {
      case DockEdge::bottom:
        gap = o.minY() - frame.maxY();
        break;
      case DockEdge::left:
        gap = o.maxX() - frame.minX();
        break;
      case DockEdge::right:
        gap = o.minX() - frame.maxX();
        break;
      case DockEdge::top:
        break;
    }
    if (!(std::fabs(gap) <= tolerance)) continue;
    const double lo = alongX ? std::max(o.minX(), frame.minX()) : std::max(o.minY(), frame.minY());
    const double hi = alongX ? std::min(o.maxX(), frame.maxX()) : std::min(o.maxY(), frame.maxY());
    // A rectangle that meets the frame only at a corner shares no length of the edge and covers
    // nothing.
    if (!(hi > lo)) continue;
    next.clear();
    for (const Segment& s : segments) {
      // Cutting 500 to 1500 out of 0 to 1920 leaves 0 to 500 and 1500 to 1920. The lower piece is
      // pushed first, which keeps the list in order along the edge. The comparisons are strict, so
      // a stretch that merely touches the cut stays whole.
      if (hi > s.lower && s.upper > lo) {
        if (s.lower < lo) next.push_back(Segment{s.lower, lo});
        if (s.upper > hi) next.push_back(Segment{hi, s.upper});
      } else {
        next.push_back(s);
      }
    }
    // Swapping lets both vectors reuse their storage for the next rectangle.
    segments.swap(next);
  }
  // Drops slivers left by displays that are slightly out of line, such as 0 to 0.4. This waits
  // until all cuts are done, as any cut can leave one.
  std::erase_if(segments, [](const Segment& s) { return !(s.length() > 0.5); });
  return segments;
}

bool canHostDock(const PinDisplay& display, std::span<const PinDisplay> among, DockEdge edge) {
  const std::vector<Rect> others = boundsOfOthers(among, display.uuid);
  const std::vector<Segment> segments = exposedSegments(display.bounds, others, edge, 1);
  // The minimum has to be met by a single stretch: two of 5 points do not add up to a host.
  return std::any_of(segments.begin(), segments.end(),
                     [](const Segment& s) { return s.length() >= minimumHostSegment; });
}

std::vector<PinGuardZone> guardZones(std::span<const PinDisplay> displays,
                                     std::string_view pinnedUUID, DockEdge edge,
                                     const std::set<std::string>& suspended, double depth) {
  std::vector<PinGuardZone> zones;
  if (edge == DockEdge::top) return zones;
  for (const PinDisplay& display : displays) {
    // A display left out here gets no zones of its own, but it still counts as a neighbour that
    // covers the edges of the others.
    if (display.uuid == pinnedUUID || suspended.count(display.uuid) > 0) continue;
    const std::vector<Rect> others = boundsOfOthers(displays, display.uuid);
    const double width = display.bounds.width(), height = display.bounds.height();
    // The quarter limits keep the two corner squares of an edge from meeting: a display 1920 by
    // 1080 gets the full 6, one only 16 wide gets 4.
    const double cs = std::min({width / 4, cornerSize, height / 4});
    const double across = edge == DockEdge::bottom ? height : width;
    // For a `depth` of 2, a display 1080 across gets 2, one 6 across gets 1.5 and one 2 across
    // gets 1. The caller's depth is applied last, so it wins over the minimum of 1.
    const double d = std::min(std::max(across / 4, 1.0), depth);
    for (const Segment& segment : exposedSegments(display.bounds, others, edge, 1)) {
      zones.push_back(zoneFor(display, edge, segment, cs, d));
    }
  }
  return zones;
}

Deflection deflection(Point point, std::span<const PinGuardZone> zones) {
  for (std::size_t index = 0; index < zones.size(); ++index) {
    const PinGuardZone& zone = zones[index];
    double minX = zone.rect.minX(), maxX = zone.rect.maxX(), minY = zone.rect.minY(),
           maxY = zone.rect.maxY();
    // One more point toward the display edge, where the pointer can rest beyond the strip.
    switch (zone.edge) {
      // A bottom strip from 898 to 900 is tested up to 901.
      case DockEdge::bottom:
        maxY += 1;
        break;
      case DockEdge::left:
        minX -= 1;
        break;
      case DockEdge::right:
        maxX += 1;
        break;
      case DockEdge::top:
        break;
    }
    const bool inside = minX <= point.x && point.x <= maxX && minY <= point.y && point.y <= maxY;
    if (!inside) continue;

    // Worked out before the corner tests because a corner answer carries it too, ready for the
    // caller once its timer allows the lift.
    const Point target = zone.lifted(point);
    const auto zoneNumber = static_cast<std::int64_t>(index);
    const bool bottom = zone.edge == DockEdge::bottom;
    const double along = bottom ? point.x : point.y;
    // Only the along coordinate is compared: the point already lies in the zone.
    if (zone.startCorner &&
        along <= (bottom ? zone.startCorner->maxX() : zone.startCorner->maxY())) {
      return Deflection::corner(target, zoneNumber);
    }
    if (zone.endCorner && along >= (bottom ? zone.endCorner->minX() : zone.endCorner->minY())) {
      return Deflection::corner(target, zoneNumber);
    }
    return Deflection::lift(target, zoneNumber);
  }
  return Deflection::none();
}

std::optional<RelocationPath> relocationPath(const PinDisplay& target,
                                             std::span<const PinDisplay> among, DockEdge edge,
                                             double approachDistance) {
  if (edge == DockEdge::top) return std::nullopt;
  const std::vector<Rect> others = boundsOfOthers(among, target.uuid);
  const std::vector<Segment> segments = exposedSegments(target.bounds, others, edge, 1);
  if (segments.empty()) return std::nullopt;
  const Segment* longest = &segments.front();
  for (const Segment& s : segments) {
    // The strict comparison keeps the first of equally long stretches.
    if (s.length() > longest->length()) longest = &s;
  }
  if (longest->length() < minimumHostSegment) return std::nullopt;
  // Aims 60 points into the stretch, or at its middle when it is shorter than 120: 0 to 1920 gives
  // 60, 100 to 140 gives 120. The result is rounded to a whole point.
  const double along =
      roundHalfAwayFromZero(longest->lower + std::min(longest->length() * 0.5, 60.0));
  const Rect& b = target.bounds;
  switch (edge) {
    case DockEdge::bottom: {
      // Capping at half the height keeps the approach point on the target display: 1080 high, a
      // distance of 2000 is cut to 540.
      const double k = std::min(b.height() * 0.5, approachDistance);
      return RelocationPath{Point{along, b.maxY() - k}, Point{along, b.maxY() - 1}};
    }
    case DockEdge::left: {
      const double k = std::min(b.width() * 0.5, approachDistance);
      // The left edge point is minX itself, while the bottom and right ones step back by 1 because
      // maxY and maxX lie just past the last pixel.
      return RelocationPath{Point{b.minX() + k, along}, Point{b.minX(), along}};
    }
    case DockEdge::right: {
      const double k = std::min(b.width() * 0.5, approachDistance);
      return RelocationPath{Point{b.maxX() - k, along}, Point{b.maxX() - 1, along}};
    }
    case DockEdge::top:
      break;
  }
  return std::nullopt;
}

std::optional<std::string> display(const Rect& forDockWindow, std::span<const PinDisplay> displays,
                                   double tolerance) {
  const Rect& frame = forDockWindow;
  for (const PinDisplay& d : displays) {
    const Rect& b = d.bounds;
    // A frame with a coordinate that is not a number fails these comparisons and matches no
    // display.
    if (std::fabs(b.minX() - frame.minX()) <= tolerance &&
        std::fabs(b.minY() - frame.minY()) <= tolerance &&
        std::fabs(b.width() - frame.width()) <= tolerance &&
        std::fabs(b.height() - frame.height()) <= tolerance) {
      return d.uuid;
    }
  }
  return std::nullopt;
}

Plan plan(const Input& input) {
  Plan out;
  // An absent or top orientation falls back to bottom, so the later steps never see the top edge.
  out.edge = input.orientation && *input.orientation != DockEdge::top ? *input.orientation
                                                                      : DockEdge::bottom;
  const std::span<const PinDisplay> displays(input.displays);

  const PinDisplay* main = nullptr;
  for (const PinDisplay& d : displays) {
    if (d.isMain) {
      main = &d;
      break;
    }
  }
  // With no display marked as main the first one stands in. `main` is null only for an empty list,
  // which is why the code after the two-display check can dereference it.
  if (!main && !displays.empty()) main = &displays.front();

  if (!input.enabled) {
    out.state = State::off();
    return out;
  }

  std::optional<std::string> seenOn;  // D: the Dock's display, when it is connected
  if (input.dockDisplayUUID && findDisplay(displays, *input.dockDisplayUUID))
    seenOn = input.dockDisplayUUID;
  // Where the Dock is, else where it goes by default.
  std::optional<std::string> seenOrMain = seenOn;
  // Has a value whenever a display is connected; the substitute state below relies on that.
  if (!seenOrMain && main) seenOrMain = main->uuid;

  // A hidden Dock needs no room kept for it.
  const auto reserve = [&](const std::optional<std::string>& uuid) {
    out.reservedDisplayUUID = input.systemDockHidden ? std::nullopt : uuid;
  };
  const auto guardAllBut = [&](const std::string& pinned, const std::set<std::string>& suspended) {
    out.zones = guardZones(displays, pinned, out.edge, suspended, guardDepth);
  };

  // With one display there is nowhere else for the Dock to go, so no zones are built.
  if (displays.size() < 2) {
    out.state = State::singleDisplay();
    reserve(seenOrMain);
    return out;
  }

  const std::string wanted = input.wantedUUID ? *input.wantedUUID : main->uuid;
  const PinDisplay* wantedDisplay = findDisplay(displays, wanted);

  // The order of these cases matters: shared Spaces decide first, even when the chosen display is
  // not connected, and `canHostDock` needs the display found before it.
  if (!input.separateSpaces) {
    out.state = State::mainDisplayOnly(wanted == main->uuid);
    reserve(seenOrMain);
  } else if (!wantedDisplay) {
    // The Dock is guarded where it already is instead of being drawn elsewhere while the chosen
    // display is away.
    out.state = State::substitute(wanted, *seenOrMain);
    guardAllBut(*seenOrMain, input.fullScreen);
    reserve(seenOrMain);
  } else if (!canHostDock(*wantedDisplay, displays, out.edge)) {
    // No zones here: the other displays stay open to the Dock, and room is kept where it is now.
    out.state = State::cannotHost(wanted);
    reserve(seenOrMain);
  } else if (!seenOn || *seenOn == wanted) {
    // A Dock not seen on a connected display is presumed to be on the chosen one, with `located`
    // false, and room is kept there.
    out.state = State::holding(wanted, seenOn.has_value());
    guardAllBut(wanted, input.fullScreen);
    reserve(wanted);
  } else {
    // With A wanted, the Dock seen on B and a third display C, only C is guarded, and room is kept
    // on B until the Dock is seen on A.
    out.state = State::displaced(wanted, *seenOn);
    // Guarding the display the Dock sits on now would only trap the pointer beside it.
    std::set<std::string> suspended = input.fullScreen;
    suspended.insert(*seenOn);
    guardAllBut(wanted, suspended);
    reserve(seenOn);
  }
  return out;
}

std::ostream& operator<<(std::ostream& out, const Segment& segment) {
  return out << "[" << segment.lower << ", " << segment.upper << "]";
}

std::ostream& operator<<(std::ostream& out, const Deflection& deflection) {
  if (const auto* lift = std::get_if<Deflection::Lift>(&deflection.kind)) {
    return out << "lift(to: " << lift->to << ", zone: " << lift->zone << ")";
  }
  if (const auto* corner = std::get_if<Deflection::Corner>(&deflection.kind)) {
    return out << "corner(to: " << corner->to << ", zone: " << corner->zone << ")";
  }
  return out << "none";
}

std::ostream& operator<<(std::ostream& out, const State& state) {
  // One overload for each alternative of `State::kind`; `std::visit` does not compile if a new one
  // is added without its overload here.
  struct Printer {
    std::ostream& out;
    void operator()(const State::MainDisplayOnly& s) const {
      out << "mainDisplayOnly(wantedIsMain: " << (s.wantedIsMain ? "true" : "false") << ")";
    }
    void operator()(const State::Holding& s) const {
      out << "holding(displayUUID: " << s.displayUUID
          << ", located: " << (s.located ? "true" : "false") << ")";
    }
    void operator()(const State::Displaced& s) const {
      out << "displaced(wanted: " << s.wanted << ", actual: " << s.actual << ")";
    }
    void operator()(const State::Substitute& s) const {
      out << "substitute(wanted: " << s.wanted << ", holding: " << s.holding << ")";
    }
    void operator()(const State::CannotHost& s) const {
      out << "cannotHost(wanted: " << s.wanted << ")";
    }
    void operator()(const State::Off&) const { out << "off"; }
    void operator()(const State::SingleDisplay&) const { out << "singleDisplay"; }
  };
  std::visit(Printer{out}, state.kind);
  return out;
}

}  // namespace SystemDockPin
}  // namespace vidoduro
