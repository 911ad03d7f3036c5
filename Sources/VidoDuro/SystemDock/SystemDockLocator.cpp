/*
 * Finds the display whose bounds match the Dock's window, its home, then settles which display
 * edges count as the Dock's. `locate` brings the memory up to date first (home, time of the
 * change, last edge) and picks an answer afterwards, so the memory moves on even when the Dock is
 * hidden. Each answer depends on earlier calls, so `now` must come from one clock throughout.
 */
#include "VidoDuro/SystemDock/SystemDockLocator.hpp"

#include <cmath>

namespace vidoduro {
namespace {

bool agrees(double a, double b) { return std::fabs(a - b) <= 1; }  // false for NaN

bool agrees(const Rect& display, const Rect& window) {
  return agrees(display.minX(), window.minX()) && agrees(display.minY(), window.minY()) &&
         agrees(display.width(), window.width()) && agrees(display.height(), window.height());
}

bool sameDisplay(const std::optional<std::string>& a, const std::string& b) {
  return a && unicode::canonicallyEqual(*a, b);
}

}  // namespace

SystemDockLocator::Sighting SystemDockLocator::Sighting::of(
    std::optional<Rect> windowBounds, std::optional<DockEdge> orientation,
    const std::optional<SystemDockPlan::State>& preferences) {
  Sighting sighting{windowBounds, orientation, std::nullopt, false};
  if (preferences) {
    // Without preferences both fields keep their starting values: auto-hiding unknown, not hidden.
    sighting.autohides = preferences->autohide;
    sighting.hiddenByPelmora = SystemDockPlan::isHiddenByUs(*preferences);
  }
  return sighting;
}

SystemDockLocator::Location SystemDockLocator::locate(const std::vector<Display>& displays,
                                                      const Sighting& sighting, double now) {
  Location location;
  for (const Display& display : displays)
    if (display.reservedEdge) location.edges.insert_or_assign(display.uuid, *display.reservedEdge);

  const Display* found = nullptr;
  if (sighting.windowBounds) {
    for (const Display& display : displays) {
      if (agrees(display.bounds, *sighting.windowBounds)) {
        found = &display;
        break;
      }
    }
  }
  if (found == nullptr) {
    // Runs only on the look that loses the window. `lastFoundHome_` is kept, so the next find can
    // still tell a move from a return.
    if (home_) {
      home_.reset();
      homeCameFromAnotherDisplay_ = false;
      homeSince_ = now;
    }
    // The map is ordered: its first entry has the smallest UUID.
    if (!location.edges.empty()) lastSeenEdge_ = location.edges.begin()->second;
    return location;
  }

  const std::string& home = found->uuid;
  if (!sameDisplay(home_, home)) {
    // Must run before `lastFoundHome_` is overwritten below. Looks that find A, nothing, B count
    // as a move; A, nothing, A do not.
    homeCameFromAnotherDisplay_ = lastFoundHome_ && !sameDisplay(lastFoundHome_, home);
    home_ = home;
    homeSince_ = now;
  }
  lastFoundHome_ = home;
  const auto homeEntry = location.edges.find(home);
  if (homeEntry != location.edges.end()) {
    lastSeenEdge_ = homeEntry->second;
  } else if (!location.edges.empty()) {
    lastSeenEdge_ = location.edges.begin()->second;
  }

  if (sighting.hiddenByPelmora) return location;

  // An absent `autohides` is not equal to false; it counts as shown once some display reserves
  // space.
  if (sighting.autohides == false || (!sighting.autohides && !location.edges.empty())) {
    // Shown without auto-hide: it sits on its home display only.
    const DockEdge edge =
        homeEntry != location.edges.end()
            ? homeEntry->second
            : sighting.orientation.value_or(lastSeenEdge_.value_or(DockEdge::bottom));
    // A fresh result drops edges still reserved on other displays.
    Location shown;
    shown.edges.emplace(home, edge);
    return shown;
  }

  if (sighting.autohides == true && homeEntry != location.edges.end()) return location;

  // Sliding in on the home display.
  bool assumed = false;
  DockEdge slideInEdge = DockEdge::bottom;
  if (sighting.orientation) {
    slideInEdge = *sighting.orientation;
  } else if (lastSeenEdge_) {
    slideInEdge = *lastSeenEdge_;
  } else {
    assumed = true;
  }
  // With a home found at 10 s, a look at 11.5 s is within the grace and one at 12 s is not.
  const bool withinGrace = now - homeSince_ < grace;
  if (!location.edges.empty()) {
    if (withinGrace) location.edges.emplace(home, slideInEdge);
    return location;
  }
  if (withinGrace && homeCameFromAnotherDisplay_) location.edges.emplace(home, slideInEdge);
  location.slidesInOn = home;
  location.slideInEdge = slideInEdge;
  location.edgeIsAssumed = assumed;
  return location;
}

}  // namespace vidoduro
