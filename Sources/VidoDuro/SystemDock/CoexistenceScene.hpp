#pragma once

#include <optional>
#include <string>
#include <vector>

#include "VidoDuro/Content/DockEdge.hpp"
#include "VidoDuro/Runtime/RuntimeEnvironment.hpp"
#include "VidoDuro/Support/Geometry.hpp"
#include "VidoDuro/SystemDock/Coexistence.hpp"
#include "VidoDuro/SystemDock/DockPlace.hpp"
#include "VidoDuro/SystemDock/RebuildPlan.hpp"
#include "VidoDuro/SystemDock/SystemDockLocator.hpp"
#include "VidoDuro/SystemDock/SystemDockSlideIn.hpp"

namespace vidoduro {

// One display as the dock app measures it (`SystemDockWatch::Screen`).
struct SystemDockScreen {
  std::string uuid;
  Rect frame;   // AppKit screen space (origin at the bottom-left of the main display, y up)
  Rect bounds;  // global top-left points (the window server's space)
  std::optional<DockEdge> reservedEdge;  // where the macOS Dock reserves space on it
  bool isMain = false;
  bool isFullScreen = false;  // it shows a full-screen space

  bool operator==(const SystemDockScreen&) const = default;
};

namespace Coexistence {

// Everything observed of the macOS Dock at one moment.
struct Scene {
  SystemDockLocator::Location location;
  std::optional<DockPlace> slidIn;  // the place the slide-in model held last
  std::vector<DockPlace> arriving;  // the places the arrival model holds, in hold order
  std::optional<std::string>
      windowDisplayUUID;  // the display under the centre of the Dock's window
  bool hiddenByUs = false;
  std::optional<DockEdge> preferredEdge;   // consulted first
  std::optional<DockEdge> rememberedEdge;  // consulted last
  std::optional<DockEdge> chosenEdge;      // consulted after the seen edge
  RuntimeEnvironment environment;
  bool hideRequested = false;
  bool hideConsented = false;
  bool avoidSystemDock = false;
  std::vector<Display> displays;
  bool separateSpaces = false;

  bool operator==(const Scene&) const = default;
};

// The settled picture: the macOS Dock's edge, where it is or is about to be visible, the
// coexistence plan and the places own docks yield.
struct Outcome {
  DockEdge edge = DockEdge::bottom;
  bool edgeIsAssumed = false;
  EdgeMap edges;
  Plan plan;
  RebuildPlan rebuild;

  bool operator==(const Outcome&) const = default;
};

// The scene's edge, visible edges, plan (no pin; replacing does not yield in full screen) and the
// rebuild plan of that plan. Where several visible edges remain to name the seen edge, the one of
// the smallest display UUID does, so equal scenes always resolve alike.
Outcome resolve(const Scene& scene);

// The targets of the slide-in model: on the location's slide-in display (its frame from `frames`,
// AppKit screen space), on the edge the hints give, or on bottom, left and right when that is
// assumed. None unless avoiding the macOS Dock.
std::vector<SystemDockSlideIn::Target> slideInTargets(const SystemDockLocator::Location& location,
                                                      const unicode::CanonicalMap<Rect>& frames,
                                                      std::optional<DockEdge> preferredEdge,
                                                      std::optional<DockEdge> rememberedEdge,
                                                      std::optional<DockEdge> chosenEdge,
                                                      bool avoidSystemDock);

// The targets of the arrival model: with separate Spaces, the exposed stretches of the Dock's
// edge on every display where it is not seen, slides in or has its window.
std::vector<SystemDockSlideIn::Target> arrivalTargets(
    const SystemDockLocator::Location& location, const std::vector<SystemDockScreen>& screens,
    const std::optional<std::string>& windowDisplayUUID, std::optional<DockEdge> preferredEdge,
    std::optional<DockEdge> rememberedEdge, std::optional<DockEdge> chosenEdge,
    bool avoidSystemDock, bool separateSpaces, bool hiddenByUs);

// The stretches of the screen's edge that no other screen adjoins (1 point tolerance), along the
// edge in AppKit screen space: x for bottom and top, AppKit y for left and right.
std::vector<SystemDockSlideIn::Stretch> exposedStretches(
    const SystemDockScreen& of, const std::vector<SystemDockScreen>& others, DockEdge edge);

}  // namespace Coexistence
}  // namespace vidoduro
