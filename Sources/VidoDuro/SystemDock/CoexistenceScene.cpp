/*
 * Turns what was observed of the macOS Dock and the screens into the input of the coexistence
 * plan, and works out where the Dock could slide in or arrive. resolve() merges the located edges
 * with a slid-in Dock, picks one edge from the hints, adds arriving places and then plans. The two
 * target functions pick the edge from the same kinds of hints and yield nothing unless avoidance
 * is on. Arrival targets are limited to the stretches of a screen edge that other screens leave
 * exposed.
 */
#include "VidoDuro/SystemDock/CoexistenceScene.hpp"

#include <algorithm>

#include "VidoDuro/SystemDock/SystemDockPin.hpp"

namespace vidoduro::Coexistence {
namespace {

bool same(std::string_view a, std::string_view b) { return unicode::canonicallyEqual(a, b); }

// The edge of the entry with the smallest display UUID, leaving out the slide-in display.
std::optional<DockEdge> seenEdge(const EdgeMap& edges,
                                 const std::optional<std::string>& slidesInOn) {
  // The map is ordered by display identifier, so the first entry that passes is the smallest. The
  // slide-in display is skipped, which keeps an edge merged in for a slid-in Dock from counting as
  // seen.
  for (const auto& [display, edge] : edges)
    if (!slidesInOn || !same(display, *slidesInOn)) return edge;
  return std::nullopt;
}

// The edges the hints give: the resolved one, or bottom, left and right when it is assumed.
std::vector<DockEdge> candidateEdges(const EdgeChoice& choice) {
  // A guessed edge may be wrong, so each edge the Dock can stand on is tried; top is not among
  // them.
  if (choice.assumed) return {DockEdge::bottom, DockEdge::left, DockEdge::right};
  return {choice.edge};
}

}  // namespace

Outcome resolve(const Scene& scene) {
  const SystemDockLocator::Location& location = scene.location;
  EdgeMap visible = location.edges;
  // The slid-in edge counts only if it is on the display the location names now; one for another
  // display is ignored. An edge already recorded there is overwritten.
  if (location.slidesInOn && scene.slidIn && same(scene.slidIn->displayUUID, *location.slidesInOn))
    visible.insert_or_assign(*location.slidesInOn, scene.slidIn->edge);

  // Has to run before the arriving places are merged below, or an arrival could pass for a seen
  // edge and change the choice.
  const EdgeChoice choice =
      systemDockEdge(scene.preferredEdge, seenEdge(visible, location.slidesInOn),
                     scene.rememberedEdge, scene.chosenEdge);

  std::optional<std::string> home;
  // The slide-in display wins over the window's display, which counts only if an edge is visible
  // there. With neither, home stays empty and plan() falls back to its own search.
  if (location.slidesInOn) {
    home = location.slidesInOn;
  } else if (scene.windowDisplayUUID && visible.contains(*scene.windowDisplayUUID)) {
    home = scene.windowDisplayUUID;
  }

  for (const DockPlace& place : scene.arriving) {
    // An edge already known for the display is kept over an arriving one.
    if (visible.contains(place.displayUUID)) continue;
    const bool fullScreen = std::any_of(
        scene.displays.begin(), scene.displays.end(),
        [&](const Display& d) { return same(d.uuid, place.displayUUID) && d.isFullScreen; });
    // Not added as visible here, because the plan's full-screen pass may reserve this same edge;
    // an entry in the map would be collected first and hide the fullScreen cause.
    if (place.edge == choice.edge && fullScreen) continue;
    visible.emplace(place.displayUUID, place.edge);
  }

  // The input takes a copy of the visible edges, so moving the original into the outcome below
  // does not affect planning. Without a pin, the plan cannot give keepingSystemDockOnDisplay.
  Input input{
      .environment = scene.environment,
      .hideRequested = scene.hideRequested,
      .hideConsented = scene.hideConsented,
      .avoidSystemDock = scene.avoidSystemDock,
      .systemDock = SystemDock{choice.edge, choice.assumed, home, scene.hiddenByUs, visible},
      .displays = scene.displays,
      .separateSpaces = scene.separateSpaces,
      .pinned = std::nullopt,
      .policy = Policy{false},
  };
  Outcome outcome{choice.edge, choice.assumed, std::move(visible), plan(input), RebuildPlan()};
  outcome.rebuild.add(outcome.plan);
  return outcome;
}

std::vector<SystemDockSlideIn::Target> slideInTargets(const SystemDockLocator::Location& location,
                                                      const unicode::CanonicalMap<Rect>& frames,
                                                      std::optional<DockEdge> preferredEdge,
                                                      std::optional<DockEdge> rememberedEdge,
                                                      std::optional<DockEdge> chosenEdge,
                                                      bool avoidSystemDock) {
  // Also empty when the slide-in display has no known frame, as there would be no geometry to
  // build targets from.
  if (!avoidSystemDock || !location.slidesInOn) return {};
  const auto frame = frames.find(*location.slidesInOn);
  if (frame == frames.end()) return {};
  // No seen edge is passed, so the choice rests on the preferred, chosen and remembered edges, in
  // that order.
  const EdgeChoice choice = systemDockEdge(preferredEdge, std::nullopt, rememberedEdge, chosenEdge);
  return SystemDockSlideIn::targets(*location.slidesInOn, frame->second, choice.edge,
                                    choice.assumed);
}

std::vector<SystemDockSlideIn::Target> arrivalTargets(
    const SystemDockLocator::Location& location, const std::vector<SystemDockScreen>& screens,
    const std::optional<std::string>& windowDisplayUUID, std::optional<DockEdge> preferredEdge,
    std::optional<DockEdge> rememberedEdge, std::optional<DockEdge> chosenEdge,
    bool avoidSystemDock, bool separateSpaces, bool hiddenByUs) {
  // Arrival needs a second screen for the Dock to move to, displays with separate Spaces, and a
  // Dock that is not hidden by us.
  if (!avoidSystemDock || !separateSpaces || hiddenByUs || screens.size() < 2) return {};
  const EdgeChoice choice = systemDockEdge(
      preferredEdge, seenEdge(location.edges, location.slidesInOn), rememberedEdge, chosenEdge);
  // Leaves out screens where the Dock already shows, slides in or has its window; it cannot newly
  // arrive there.
  const auto excluded = [&](const std::string& uuid) {
    return location.edges.contains(uuid) ||
           (location.slidesInOn && same(uuid, *location.slidesInOn)) ||
           (windowDisplayUUID && same(uuid, *windowDisplayUUID));
  };
  std::vector<SystemDockSlideIn::Target> targets;
  for (const SystemDockScreen& screen : screens) {
    if (excluded(screen.uuid)) continue;
    std::vector<SystemDockScreen> others;
    std::vector<Rect> otherFrames;
    for (const SystemDockScreen& other : screens) {
      if (same(other.uuid, screen.uuid)) continue;
      others.push_back(other);
      otherFrames.push_back(other.frame);
    }
    // One target per candidate edge, so a screen gets up to three while the edge is assumed. An
    // edge fully covered by neighbouring screens has no stretch and gives none.
    for (const DockEdge edge : candidateEdges(choice)) {
      std::vector<SystemDockSlideIn::Stretch> exposed = exposedStretches(screen, others, edge);
      if (exposed.empty()) continue;
      targets.push_back(SystemDockSlideIn::Target{DockPlace(screen.uuid, edge), screen.frame,
                                                  std::move(exposed), otherFrames});
    }
  }
  return targets;
}

// The segments are computed from bounds, with y growing downwards, but returned in frame
// coordinates, with y growing upwards. Horizontal edges run along x and need no conversion.
std::vector<SystemDockSlideIn::Stretch> exposedStretches(
    const SystemDockScreen& of, const std::vector<SystemDockScreen>& others, DockEdge edge) {
  std::vector<Rect> otherBounds;
  otherBounds.reserve(others.size());
  for (const SystemDockScreen& other : others) otherBounds.push_back(other.bounds);
  // Global top-left coordinates along the edge.
  const std::vector<SystemDockPin::Segment> segments =
      SystemDockPin::exposedSegments(of.bounds, otherBounds, edge, 1);
  std::vector<SystemDockSlideIn::Stretch> stretches;
  stretches.reserve(segments.size());
  for (const SystemDockPin::Segment& segment : segments) {
    if (isHorizontal(edge)) {
      stretches.push_back({segment.lower, segment.upper});
    } else {
      // Top-left y to AppKit y within this screen: the order of the ends flips.
      const double top = of.frame.maxY() - (segment.lower - of.bounds.minY());
      const double bottom = of.frame.maxY() - (segment.upper - of.bounds.minY());
      stretches.push_back({bottom, top});
    }
  }
  return stretches;
}

}  // namespace vidoduro::Coexistence
