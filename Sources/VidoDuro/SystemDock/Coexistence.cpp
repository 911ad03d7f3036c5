/*
 * Decides whether own docks replace or avoid the macOS Dock and which display edges they must
 * leave free. mode() settles the decision and its reason, and plan() turns that into reservations
 * through a collector that keeps the first entry for a display and edge, so the order of its
 * passes decides which cause is recorded. Display identifiers are matched by canonical equivalence
 * instead of plain string equality. The other functions pick the Dock's edge from hints, find an
 * own dock standing in its place, and compare versions for the Accessibility notice. They keep no
 * state between calls.
 */
#include "VidoDuro/SystemDock/Coexistence.hpp"

#include <algorithm>
#include <variant>

#include "VidoDuro/Runtime/Availability.hpp"
#include "VidoDuro/Runtime/Capability.hpp"
#include "VidoDuro/Settings/DockSettings.hpp"

namespace vidoduro::Coexistence {
namespace {

bool hasDisplay(const std::vector<Display>& displays, std::string_view uuid) {
  return std::any_of(displays.begin(), displays.end(), [&](const Display& display) {
    return unicode::canonicallyEqual(display.uuid, uuid);
  });
}

// The display the macOS Dock belongs to: its own home when connected, else the first display with
// a visible edge, else the main display, else the first one.
std::optional<std::string> homeDisplay(const Input& input) {
  const SystemDock& dock = input.systemDock;
  if (dock.homeDisplayUUID && hasDisplay(input.displays, *dock.homeDisplayUUID))
    return dock.homeDisplayUUID;
  // Walks the connected displays, not the edge map, so an edge recorded for a disconnected display
  // cannot become home and the system's order breaks ties.
  for (const Display& display : input.displays)
    if (dock.visibleEdges.contains(display.uuid)) return display.uuid;
  for (const Display& display : input.displays)
    if (display.isMain) return display.uuid;
  if (!input.displays.empty()) return input.displays.front().uuid;
  return std::nullopt;
}

// Collects reservations: the first one of a display and edge stays, top is never reserved, and
// only connected displays are.
class Reservations {
 public:
  // Keeps a reference, so the display list must outlive this object.
  explicit Reservations(const std::vector<Display>& displays) : displays_(displays) {}

  void add(const std::string& displayUUID, DockEdge edge, Reservation::Why why) {
    if (edge == DockEdge::top || !hasDisplay(displays_, displayUUID)) return;
    // The cause is not part of the match: a second entry for the same display and edge is dropped
    // even when its cause differs.
    const bool known = std::any_of(list_.begin(), list_.end(), [&](const Reservation& kept) {
      return kept.edge == edge && unicode::canonicallyEqual(kept.displayUUID, displayUUID);
    });
    if (!known) list_.push_back(Reservation{displayUUID, edge, why});
  }

  void visiblePass(const SystemDock& dock) {
    for (const Display& display : displays_) {
      const auto entry = dock.visibleEdges.find(display.uuid);
      if (entry != dock.visibleEdges.end())
        add(display.uuid, entry->second, Reservation::Why::visible);
    }
  }

  // Uses the Dock's general edge, not the visible edges, since nothing need be recorded as visible
  // on a full-screen display. Without separate Spaces only the home display counts.
  void fullScreenPass(const Input& input, const std::optional<std::string>& home) {
    for (const Display& display : displays_) {
      if (!display.isFullScreen) continue;
      const bool isHome = home && unicode::canonicallyEqual(display.uuid, *home);
      if (isHome || input.separateSpaces)
        add(display.uuid, input.systemDock.edge, Reservation::Why::fullScreen);
    }
  }

  // Moves the list out, so it has to be the last call on the collector.
  std::vector<Reservation> take() { return std::move(list_); }

 private:
  const std::vector<Display>& displays_;
  std::vector<Reservation> list_;
};

}  // namespace

std::optional<Reservation> Plan::reservation(std::string_view displayUUID, DockEdge edge) const {
  for (const Reservation& kept : reservations)
    if (kept.edge == edge && unicode::canonicallyEqual(kept.displayUUID, displayUUID)) return kept;
  return std::nullopt;
}

std::pair<Mode, Reason> mode(const Input& input) {
  const Availability availability = input.environment.usable(Capability::systemDockControl);
  // Starts from avoid; apart from the hidden-by-us branch, the chain below changes only the
  // reason. Its order sets which reason wins: with neither request nor consent the result is
  // userKeepsSystemDock, not awaitingConsent.
  std::pair<Mode, Reason> result{Mode::avoid, Reason::cannotControl};
  if (const auto* unavailable = std::get_if<Availability::Unavailable>(&availability.value)) {
    result.second =
        unavailable->reason == Unavailability::sandbox ? Reason::sandbox : Reason::cannotControl;
  } else if (std::holds_alternative<Availability::NeedsPermission>(availability.value)) {
    result.second = Reason::cannotControl;
  } else if (!input.hideRequested) {
    result.second = Reason::userKeepsSystemDock;
  } else if (!input.hideConsented) {
    result.second = Reason::awaitingConsent;
  } else if (input.systemDock.hiddenByUs) {
    result = {Mode::replace, Reason::hidingSystemDock};
  } else {
    result.second = Reason::systemDockNotHidden;
  }
  // Runs after the chain so that it can override any avoid result, a sandboxed one included. A
  // replace result stays as it is, and a pin to a disconnected display has no effect.
  if (result.first == Mode::avoid && input.pinned && input.pinned->holding &&
      hasDisplay(input.displays, input.pinned->displayUUID))
    result = {Mode::replace, Reason::keepingSystemDockOnDisplay};
  return result;
}

Plan plan(const Input& input) {
  const auto [decidedMode, reason] = mode(input);
  const SystemDock& dock = input.systemDock;
  // This case reports replace although the Dock still stands on a display, so it needs its own
  // handling below.
  const bool keptOnDisplay = reason == Reason::keepingSystemDockOnDisplay;
  Plan result{.mode = decidedMode, .reason = reason};
  // With avoidance off the plan carries no reservations or guards. The guessed edge is still
  // reported where the Dock may show.
  if (!input.avoidSystemDock) {
    result.overlapAccepted = true;
    result.edgeIsAssumed = (decidedMode == Mode::avoid || keptOnDisplay) && dock.edgeIsAssumed;
    return result;
  }
  const std::optional<std::string> home = homeDisplay(input);
  Reservations reservations(input.displays);
  if (decidedMode == Mode::avoid) {
    // The visible pass goes first: a full-screen display whose bottom edge is also recorded as
    // visible gets one bottom reservation, marked visible.
    reservations.visiblePass(dock);
    reservations.fullScreenPass(input, home);
    result.edgeIsAssumed = dock.edgeIsAssumed;
  } else if (keptOnDisplay) {
    // The reason is given only when a pin is present, so the optional holds a value here. Added
    // before the visible pass so that the pinned edge is recorded as home.
    reservations.add(input.pinned->displayUUID, dock.edge, Reservation::Why::home);
    reservations.visiblePass(dock);
    result.edgeIsAssumed = dock.edgeIsAssumed;
  } else {
    // Being hidden does not empty the visible edges; whatever is still recorded there is reserved
    // in replace mode too.
    reservations.visiblePass(dock);
    if (input.policy.replaceYieldsInFullScreen) reservations.fullScreenPass(input, home);
    if (dock.edge != DockEdge::top) {
      for (const Display& display : input.displays) {
        const bool isHome = home && unicode::canonicallyEqual(display.uuid, *home);
        if (!isHome && !input.separateSpaces) continue;
        // Guards bypass the collector, so they are listed even where the same edge is already
        // reserved, and the top edge has to be ruled out separately above.
        result.fullScreenGuards.push_back(Reservation{
            display.uuid, dock.edge,
            display.isFullScreen ? Reservation::Why::fullScreen : Reservation::Why::home});
      }
    }
  }
  result.reservations = reservations.take();
  return result;
}

EdgeChoice systemDockEdge(std::optional<DockEdge> preference, std::optional<DockEdge> seen,
                          std::optional<DockEdge> lastSeen, std::optional<DockEdge> chosen) {
  // The list order is the priority and differs from the parameter order: chosen comes before
  // lastSeen. With preference top, seen absent, chosen left and lastSeen right, the result is
  // left, not assumed.
  for (const std::optional<DockEdge>& hint : {preference, seen, chosen, lastSeen})
    if (hint && *hint != DockEdge::top) return EdgeChoice{*hint, false};
  return EdgeChoice{DockEdge::bottom, true};
}

std::optional<Uuid> dockOnSystemDockPlace(const DockSettings& settings,
                                          const EdgeMap& systemDockEdges) {
  for (const DockConfig& dock : settings.docks) {
    if (!dock.enabled) continue;
    const auto entry = systemDockEdges.find(dock.displayUUID);
    if (entry != systemDockEdges.end() && entry->second == dock.edge) return dock.id;
  }
  return std::nullopt;
}

}  // namespace vidoduro::Coexistence

namespace vidoduro {

bool SystemDockRecheck::isSystemDockProcess(std::optional<std::string_view> bundleID) {
  return bundleID && *bundleID == dockBundleID;
}

// Walks both texts in step, taking a whole run of digits at once when both sides have one. Runs
// are never converted, so their length cannot overflow a number. "1.02" and "1.2" compare as equal
// although the texts differ.
int AccessibilityUpdateNotice::compareNumerically(std::string_view a, std::string_view b) {
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      std::size_t endA = i;
      std::size_t endB = j;
      while (endA < a.size() && isDigit(a[endA])) ++endA;
      while (endB < b.size() && isDigit(b[endB])) ++endB;
      // Compare the runs as numbers without converting them: leading zeros dropped, then the
      // longer run is the larger number, and equally long runs compare digit by digit.
      std::string_view runA = a.substr(i, endA - i);
      std::string_view runB = b.substr(j, endB - j);
      // For a run of zeros alone the search returns npos, which min cuts to the run's length; the
      // run becomes empty, so "0" equals "00" and sorts before "1".
      runA.remove_prefix(std::min(runA.find_first_not_of('0'), runA.size()));
      runB.remove_prefix(std::min(runB.find_first_not_of('0'), runB.size()));
      if (runA.size() != runB.size()) return runA.size() < runB.size() ? -1 : 1;
      if (const int order = runA.compare(runB); order != 0) return order < 0 ? -1 : 1;
      i = endA;
      j = endB;
      continue;
    }
    // Compared as unsigned so that bytes above 0x7F sort after ASCII whether or not char is
    // signed.
    const auto left = static_cast<unsigned char>(a[i]);
    const auto right = static_cast<unsigned char>(b[j]);
    if (left != right) return left < right ? -1 : 1;
    ++i;
    ++j;
  }
  // One text ran out with everything before it equal, so the longer one sorts later: "2.0" before
  // "2.0.1".
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

bool AccessibilityUpdateNotice::shouldShow(std::optional<std::string_view> lastLaunchedVersion,
                                           std::string_view currentVersion, bool didOnboard,
                                           bool accessibilityGranted, bool sandboxed) {
  if (!didOnboard || accessibilityGranted || sandboxed) return false;
  if (currentVersion.empty()) return false;
  // A missing or empty last version counts as an update from an unknown one. Below, the comparison
  // is strict, so relaunching the same version or going back to an older one shows nothing.
  if (!lastLaunchedVersion || lastLaunchedVersion->empty()) return true;
  return compareNumerically(*lastLaunchedVersion, currentVersion) < 0;
}

}  // namespace vidoduro
