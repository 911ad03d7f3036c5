#pragma once

#include <optional>
#include <string>
#include <vector>

#include "VidoDuro/Content/DockEdge.hpp"
#include "VidoDuro/Support/Geometry.hpp"
#include "VidoDuro/SystemDock/Coexistence.hpp"
#include "VidoDuro/SystemDock/SystemDockPlan.hpp"

namespace vidoduro {

// Works out from what the dock app observes of the macOS Dock on which display it lives (its home),
// on which display edges own docks must reckon with it and, when it auto-hides, where it slides in.
// It remembers the home and since when, the display its window was last found on and the edge it
// was last seen on, to bridge the moments just after the Dock moves to another display.
//
// Pure: the caller passes the displays, one sighting and the time in seconds on its own clock.
// A value without locks; it belongs to its caller's thread.
class SystemDockLocator {
 public:
  // One display as the locator sees it.
  struct Display {
    std::string uuid;
    Rect bounds;                           // global top-left points, the space of the Dock's window
    std::optional<DockEdge> reservedEdge;  // where the macOS Dock reserves space on it, if anywhere

    bool operator==(const Display&) const = default;
  };

  // What the caller sees of the macOS Dock at one moment.
  struct Sighting {
    std::optional<Rect> windowBounds;     // the Dock's window, global top-left points; none found
    std::optional<DockEdge> orientation;  // the edge its preferences name
    std::optional<bool> autohides;        // absent when the caller cannot tell
    bool hiddenByPelmora = false;         // the dock app hides it (and replaces it)

    // The sighting with auto-hiding and "hidden by this system" read from the Dock's preference
    // values (absent when they could not be read), the one rule being SystemDockPlan::isHiddenByUs.
    static Sighting of(std::optional<Rect> windowBounds, std::optional<DockEdge> orientation,
                       const std::optional<SystemDockPlan::State>& preferences);

    bool operator==(const Sighting&) const = default;
  };

  // The result of one look.
  struct Location {
    Coexistence::EdgeMap edges;  // display UUID -> the macOS Dock's edge own docks reckon with
    std::optional<std::string> slidesInOn;  // the display the auto-hiding Dock slides in on
    std::optional<DockEdge> slideInEdge;    // present exactly when `slidesInOn` is
    bool edgeIsAssumed = false;  // the slide-in edge is bottom only because nothing named one

    bool operator==(const Location&) const = default;
  };

  // The grace period (seconds) after a change of home display, during which a Dock that came from
  // another display still counts as present on its new home.
  static constexpr double grace = 2;

  explicit SystemDockLocator(std::optional<DockEdge> lastSeenEdge = std::nullopt)
      : lastSeenEdge_(lastSeenEdge) {}

  // The edge the Dock was last seen on; the owner persists it and starts the next run with it.
  std::optional<DockEdge> lastSeenEdge() const { return lastSeenEdge_; }

  // One observation: updates the memory and answers where the Dock is. `displays` in the caller's
  // order (where two match, the first wins).
  Location locate(const std::vector<Display>& displays, const Sighting& sighting, double now);

  bool operator==(const SystemDockLocator&) const = default;

 private:
  std::optional<DockEdge> lastSeenEdge_;
  std::optional<std::string> home_;
  double homeSince_ = 0;
  bool homeCameFromAnotherDisplay_ = false;
  std::optional<std::string> lastFoundHome_;  // never cleared once set
};

}  // namespace vidoduro
