#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "VidoDuro/Content/DockEdge.hpp"
#include "VidoDuro/Support/Geometry.hpp"
#include "VidoDuro/SystemDock/PinGuardZone.hpp"

namespace vidoduro {

// One connected display as the pin planner sees it.
struct PinDisplay {
  std::string uuid;  // the display's UUID text
  Rect bounds;       // global top-left points
  bool isMain = false;

  bool operator==(const PinDisplay&) const = default;
};

// Keeping the macOS Dock on one chosen display when every display has its own Spaces: the Dock
// follows the pointer to any display whose Dock edge the pointer pushes against, so the planner
// finds the stretches of an edge where that can happen, decides the pin state, and builds guard
// zones that the helper's pointer guard keeps the pointer out of.
//
// Every rectangle and point is in global top-left points (origin at the top-left corner of the main
// display, y down): a display's bottom edge is at its maxY. Positions along an edge are x values
// for the bottom edge and y values for the side edges. The top edge has no stretches and no zones.
// All functions are pure and may run on any thread.
namespace SystemDockPin {

// Depth of the guard zones `plan` asks for.
inline constexpr double guardDepth = 2;
// Largest side of a corner square.
inline constexpr double cornerSize = 6;
// Grace time (seconds) a pointer may rest in a corner square before a lift, for `CornerTimer`.
inline constexpr double cornerGrace = 0.15;
// Shortest exposed stretch of an edge that can host the macOS Dock.
inline constexpr double minimumHostSegment = 8;

// A closed range of along-edge coordinates.
struct Segment {
  double lower = 0;
  double upper = 0;
  double length() const { return upper - lower; }
  bool operator==(const Segment&) const = default;
};

// The pointer guard's answer for one pointer position. Only a lift moves the pointer.
struct Deflection {
  // In zone `zone` outside its corner squares: move the pointer to `to`.
  struct Lift {
    Point to;
    std::int64_t zone = 0;
    bool operator==(const Lift&) const = default;
  };
  // In a corner square of zone `zone`: `to` is where a lift would go; the point passes.
  struct Corner {
    Point to;
    std::int64_t zone = 0;
    bool operator==(const Corner&) const = default;
  };
  // In no zone.
  struct None {
    bool operator==(const None&) const = default;
  };

  static Deflection lift(Point to, std::int64_t zone) { return Deflection{Lift{to, zone}}; }
  static Deflection corner(Point to, std::int64_t zone) { return Deflection{Corner{to, zone}}; }
  static Deflection none() { return Deflection{None{}}; }

  std::variant<Lift, Corner, None> kind = None{};

  // Where to move the pointer: the target of a lift, nothing otherwise.
  std::optional<Point> liftTarget() const;

  bool operator==(const Deflection&) const = default;
};

// When the pointer entered a corner square; one per pointer, kept by the caller.
struct CornerTimer {
  std::optional<double> enteredAt;  // seconds on the caller's clock

  // Not in a corner: forget the entry and answer false. Entering one: note `now` and answer false.
  // Staying in one: answer whether at least `grace` seconds passed (false when not a number).
  bool shouldLift(bool inCorner, double now, double grace = cornerGrace);

  bool operator==(const CornerTimer&) const = default;
};

// Two pointer positions that draw the macOS Dock to a display.
struct RelocationPath {
  Point approach;  // inside the target display, away from its Dock edge
  Point edge;      // on the Dock edge itself
  bool operator==(const RelocationPath&) const = default;
};

// What the dock app knows about the displays and the macOS Dock.
struct Input {
  bool enabled = false;                   // the user wants the macOS Dock pinned
  std::optional<std::string> wantedUUID;  // the display chosen for it; absent = the main display
  std::vector<PinDisplay> displays;       // the connected displays in the system's order
  bool separateSpaces = false;            // displays have separate Spaces
  std::optional<DockEdge> orientation;    // the macOS Dock's edge
  std::optional<std::string> dockDisplayUUID;  // the display the macOS Dock is seen on
  std::set<std::string> fullScreen;            // UUIDs of displays showing a full-screen space
  bool systemDockHidden = false;               // the macOS Dock is hidden by the dock

  bool operator==(const Input&) const = default;
};

// The pin state.
struct State {
  // Spaces are shared, so the macOS Dock lives on the main display anyway.
  struct MainDisplayOnly {
    bool wantedIsMain;
    bool operator==(const MainDisplayOnly&) const = default;
  };
  // Held on the chosen display; `located` = it was seen there.
  struct Holding {
    std::string displayUUID;
    bool located;
    bool operator==(const Holding&) const = default;
  };
  // Seen on another display than the chosen one.
  struct Displaced {
    std::string wanted;
    std::string actual;
    bool operator==(const Displaced&) const = default;
  };
  // The chosen display is not connected; the Dock is held where it is (or on the main display).
  struct Substitute {
    std::string wanted;
    std::string holding;
    bool operator==(const Substitute&) const = default;
  };
  // The chosen display has no exposed stretch of at least `minimumHostSegment` on the Dock's edge.
  struct CannotHost {
    std::string wanted;
    bool operator==(const CannotHost&) const = default;
  };
  // Pinning is not wanted.
  struct Off {
    bool operator==(const Off&) const = default;
  };
  // Fewer than two displays.
  struct SingleDisplay {
    bool operator==(const SingleDisplay&) const = default;
  };

  static State mainDisplayOnly(bool wantedIsMain) { return State{MainDisplayOnly{wantedIsMain}}; }
  static State holding(std::string displayUUID, bool located) {
    return State{Holding{std::move(displayUUID), located}};
  }
  static State displaced(std::string wanted, std::string actual) {
    return State{Displaced{std::move(wanted), std::move(actual)}};
  }
  static State substitute(std::string wanted, std::string holding) {
    return State{Substitute{std::move(wanted), std::move(holding)}};
  }
  static State cannotHost(std::string wanted) { return State{CannotHost{std::move(wanted)}}; }
  static State off() { return State{Off{}}; }
  static State singleDisplay() { return State{SingleDisplay{}}; }

  std::variant<MainDisplayOnly, Holding, Displaced, Substitute, CannotHost, Off, SingleDisplay>
      kind;

  bool operator==(const State&) const = default;
};

// The pin plan.
struct Plan {
  State state;
  DockEdge edge = DockEdge::bottom;  // the edge guarded, never top
  std::vector<PinGuardZone> zones;   // the exact list for the pointer guard; empty = guard off
  // The display whose Dock edge the dock app must leave free for the macOS Dock; absent when the
  // macOS Dock is hidden or pinning is off.
  std::optional<std::string> reservedDisplayUUID;

  bool operator==(const Plan&) const = default;
};

// The stretches of `frame`'s `edge` that no rectangle of `others` adjoins (within `tolerance`
// points), in order along the edge, each longer than 0.5. Empty for a frame without area and for
// the top edge. A rectangle equal to `frame` is not an other.
std::vector<Segment> exposedSegments(const Rect& frame, std::span<const Rect> others, DockEdge edge,
                                     double tolerance);

// Whether `display` has an exposed stretch of at least `minimumHostSegment` on `edge`, against the
// other displays of `among` (those with another UUID), with a tolerance of 1.
bool canHostDock(const PinDisplay& display, std::span<const PinDisplay> among, DockEdge edge);

// Guard zones along `edge` of every display but the pinned one and the `suspended` ones, display by
// display in order and within a display in segment order. Each zone is at most `depth` deep (and at
// most a quarter of the display's depth, at least 1), lifts the pointer that far inward of the
// outermost pointer position, and has corner squares where it reaches a corner of its display.
std::vector<PinGuardZone> guardZones(std::span<const PinDisplay> displays,
                                     std::string_view pinnedUUID, DockEdge edge,
                                     const std::set<std::string>& suspended, double depth);

// Judges a pointer position against the zones: the first zone (widened by 1 point toward its
// display edge, bounds included) that contains the point decides. Allocates nothing: it runs on
// every pointer move and drag while the guard is on. A coordinate that is not a number is never
// inside.
Deflection deflection(Point point, std::span<const PinGuardZone> zones);

// An approach point and an edge point on the longest exposed stretch (the first of equally long
// ones) of `target`'s `edge`; absent when there is none of at least `minimumHostSegment`, or for
// the top edge.
std::optional<RelocationPath> relocationPath(const PinDisplay& target,
                                             std::span<const PinDisplay> among, DockEdge edge,
                                             double approachDistance);

// The UUID of the first display whose bounds differ from the Dock window's `frame` by at most
// `tolerance` in each of minX, minY, width and height.
std::optional<std::string> display(const Rect& forDockWindow, std::span<const PinDisplay> displays,
                                   double tolerance);

// Decides the pin state, the guarded edge, the zones and the display to keep free.
Plan plan(const Input& input);

std::ostream& operator<<(std::ostream& out, const Segment& segment);
std::ostream& operator<<(std::ostream& out, const Deflection& deflection);
std::ostream& operator<<(std::ostream& out, const State& state);

}  // namespace SystemDockPin
}  // namespace vidoduro
