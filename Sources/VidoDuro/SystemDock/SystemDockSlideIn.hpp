#pragma once

#include <optional>
#include <vector>

#include "VidoDuro/Content/DockEdge.hpp"
#include "VidoDuro/Support/Geometry.hpp"
#include "VidoDuro/SystemDock/DockPlace.hpp"
#include "VidoDuro/SystemDock/SystemDockLocator.hpp"

namespace vidoduro {

// Which places an auto-hiding macOS Dock occupies, judged from the pointer alone: a place is held
// when the pointer touches its edge, stays held while the pointer remains within the hold depth of
// that edge, and is released one second after the pointer went away. Every mutating call answers
// whether the ordered list of held places changed (a hold whose away time alone changed is no
// change), so the caller rebuilds only then; `releaseDeadline` says when to call `expire`.
//
// Pure: time in seconds on the caller's clock; points and frames in AppKit screen space (origin at
// the bottom-left corner of the main display, y up). A value without locks.
class SystemDockSlideIn {
 public:
  // A closed range of coordinates along an edge: x for bottom and top, y for left and right.
  struct Stretch {
    double lower = 0;
    double upper = 0;
    bool operator==(const Stretch&) const = default;
  };

  // One place where the macOS Dock may appear.
  struct Target {
    DockPlace place;
    Rect
        frame;  // the display's frame, AppKit screen space; its edge named by `place` is the Dock's
    // Where along that edge a touch counts; absent = the whole edge, empty = nowhere.
    std::optional<std::vector<Stretch>> exposed;
    std::vector<Rect> others;  // AppKit screen space; the pointer never counts inside these

    bool operator==(const Target&) const = default;
  };

  struct Hold {
    DockPlace place;
    std::optional<double> awaySince;  // absent while the pointer is near the place

    bool operator==(const Hold&) const = default;
  };

  // The pointer touches an edge when it is at most this far inside it (or up to 1 point beyond).
  static constexpr double touchDepth = 2;
  // The hold depth of the slide-in model proper.
  static constexpr double releaseDepth = 160;
  // A hold is released this many seconds after the pointer went away.
  static constexpr double releaseDelay = 1;

  explicit SystemDockSlideIn(double holdDepth) : holdDepth_(holdDepth) {}

  double holdDepth() const { return holdDepth_; }
  const std::vector<Target>& targets() const { return targets_; }
  const std::vector<Hold>& holds() const { return holds_; }
  // The most recently taken hold's place.
  std::optional<DockPlace> place() const;
  // The held places in hold order.
  std::vector<DockPlace> places() const;
  // The earliest away time plus `releaseDelay` over the holds that are away.
  std::optional<double> releaseDeadline() const;

  // The targets of one display: bottom, left and right when the edge is assumed (never top),
  // else the one edge; whole edges, no other areas.
  static std::vector<Target> targets(const std::string& display, const Rect& frame, DockEdge edge,
                                     bool edgeIsAssumed);

  // How deep inside the target's edge the point is (negative depths count as 0); nothing when it is
  // outside the frame grown by 1 point or inside one of the target's other areas.
  static std::optional<double> distance(const Point& of, const Target& from);

  // Replaces the targets, drops holds of places no longer targeted and re-evaluates the pointer.
  bool setTargets(std::vector<Target> targets, double now);
  bool pointerMoved(const Point& to, double now);
  // Holds a targeted place at once, whatever the pointer does; false for a place not targeted.
  bool arrived(const DockPlace& at, double now);
  // Sets the targets and, when the location shows the Dock just arrived on its slide-in display
  // (the locator's grace entry), holds a place there: the last held place on that display, else
  // the last foretold place there that is a target, else the first target there.
  bool follow(const SystemDockLocator::Location& location, std::vector<Target> targets,
              const std::vector<DockPlace>& foretold, double now);
  // Releases the holds away for at least `releaseDelay`.
  bool expire(double now);

  bool operator==(const SystemDockSlideIn&) const = default;

 private:
  void evaluate(double now);
  void hold(const DockPlace& place);

  double holdDepth_;
  std::vector<Hold> holds_;  // in the order taken; at most one per display
  std::vector<Target> targets_;
  std::optional<Point> pointer_;
};

}  // namespace vidoduro
