#pragma once

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "VidoDuro/Content/DockEdge.hpp"
#include "VidoDuro/Runtime/RuntimeEnvironment.hpp"
#include "VidoDuro/Support/Geometry.hpp"
#include "VidoDuro/SystemDock/CoexistenceScene.hpp"
#include "VidoDuro/SystemDock/SystemDockLocator.hpp"
#include "VidoDuro/SystemDock/SystemDockSlideIn.hpp"

namespace vidoduro {

// The one stateful object through which the dock app follows the macOS Dock: a locator, the
// slide-in model for the display the auto-hiding Dock slides in on, and the arrival model for the
// edges of other displays where it would turn up with separate Spaces. The app feeds it facts and
// pointer positions and reads back the located Dock, the scene and its outcome, the places whose
// pointer activity matters, the deadline for its one timer, and strips along the Dock's edge.
//
// A value owned by the app: it reads nothing of the system, starts no timer and runs on its
// caller's thread. Times are seconds on one clock of the caller's choosing; pointer positions and
// frames are in AppKit screen space, window-server rectangles (bounds, the Dock's window) in global
// top-left points.
class SystemDockWatch {
 public:
  using Screen = SystemDockScreen;

  // Everything the app knows at one moment.
  struct Facts {
    std::vector<Screen> screens;  // in the app's order: where two match, the first wins
    SystemDockLocator::Sighting sighting;
    std::optional<DockEdge> preferredEdge;
    std::optional<DockEdge> rememberedEdge;
    std::optional<DockEdge> chosenEdge;
    RuntimeEnvironment environment;
    bool hideRequested = false;
    bool hideConsented = false;
    bool avoidSystemDock = false;
    bool separateSpaces = false;

    bool operator==(const Facts&) const = default;
  };

  // A strip along a display edge, in AppKit screen space.
  struct PushZone {
    std::string display;
    DockEdge edge = DockEdge::bottom;
    Rect rect;
    bool operator==(const PushZone&) const = default;
  };

  static constexpr double pushDepth = 4;         // depth (points) of the strips of `pushZones`
  static constexpr double fadeDuration = 0.12;   // seconds, for the caller's fades; unused here
  static constexpr double arrivalHoldDepth = 2;  // hold depth of the arrival model

  explicit SystemDockWatch(std::optional<DockEdge> lastSeenEdge = std::nullopt);

  const SystemDockLocator& locator() const { return locator_; }
  const SystemDockSlideIn& slideIn() const { return slideIn_; }
  const SystemDockSlideIn& arrival() const { return arrival_; }
  const std::optional<Facts>& facts() const { return facts_; }
  const SystemDockLocator::Location& location() const { return location_; }

  // Takes the facts, locates the Dock and re-targets both models (holds survive while their places
  // stay targets). Call it whenever a fact changes.
  SystemDockLocator::Location look(const Facts& facts, double now);
  // True when the held places of either model changed (resolve again then).
  bool pointerMoved(const Point& to, double now);
  // Expires both models; true when either changed.
  bool expire(double now);
  // The earlier of the two models' release deadlines: set the timer to it, call `expire` then.
  std::optional<double> releaseDeadline() const;

  bool watchesPointer() const;
  std::unordered_set<DockPlace> watchedPlaces() const;
  // Whether the app needs to follow the pointer; `docks` are the places of its own docks.
  bool wantsPointer(const std::unordered_set<DockPlace>& docks, std::size_t displayCount,
                    bool anyDockOnScreen, bool avoidSystemDock, bool hiddenByUs) const;
  // Both models back to their initial state until the next look.
  void forgetPointer();

  // The locator's last seen edge, else the last facts' remembered edge.
  std::optional<DockEdge> rememberedEdge() const;
  // The first screen whose bounds contain the centre of the Dock's window.
  std::optional<std::string> windowDisplayUUID() const;
  // Absent before the first look.
  std::optional<Coexistence::Scene> scene() const;
  std::optional<Coexistence::Outcome> outcome() const;
  // For every screen, strips `pushDepth` deep along the outcome's edge (bottom, left and right
  // when it is assumed); none before the first look.
  std::vector<PushZone> pushZones() const;

 private:
  SystemDockLocator locator_;
  SystemDockSlideIn slideIn_;
  SystemDockSlideIn arrival_;
  std::optional<Facts> facts_;
  SystemDockLocator::Location location_;
};

}  // namespace vidoduro
