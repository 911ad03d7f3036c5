#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VidoDuro/Content/DockEdge.hpp"
#include "VidoDuro/Runtime/RuntimeEnvironment.hpp"
#include "VidoDuro/Support/CaseNames.hpp"
#include "VidoDuro/Support/Unicode.hpp"
#include "VidoDuro/Support/Uuid.hpp"

namespace vidoduro {

struct DockSettings;

// Whether own docks replace the macOS Dock (it is hidden and they take its place) or avoid it (it
// stays, and own docks keep off the display edges where it shows), decided from what the dock app
// knows at one moment. Pure functions; any thread.
//
// Display UUIDs are texts compared as canonically equivalent; dictionaries keyed by them are
// ordered, so "the smallest UUID" is their first key.
namespace Coexistence {

enum class Mode { replace, avoid };

// In this order, which is also the list of all cases.
enum class Reason {
  hidingSystemDock,
  keepingSystemDockOnDisplay,
  userKeepsSystemDock,
  awaitingConsent,
  systemDockNotHidden,
  sandbox,
  cannotControl,
};

// Display UUID text -> the macOS Dock's edge on that display.
using EdgeMap = unicode::CanonicalMap<DockEdge>;

// What is known of the macOS Dock.
struct SystemDock {
  DockEdge edge = DockEdge::bottom;
  bool edgeIsAssumed = false;                  // the edge is a guess: no hint named one
  std::optional<std::string> homeDisplayUUID;  // the display it belongs to
  bool hiddenByUs = false;                     // hidden by the dock (SystemDockPlan::isHiddenByUs)
  EdgeMap visibleEdges;  // the display edges where it is, or is about to be, visible

  bool operator==(const SystemDock&) const = default;
};

struct Display {
  std::string uuid;
  bool isMain = false;
  bool isFullScreen = false;  // the display shows a full-screen space

  bool operator==(const Display&) const = default;
};

// The macOS Dock pinned to one display.
struct Pinned {
  std::string displayUUID;
  bool holding = false;  // the pin holds it there

  bool operator==(const Pinned&) const = default;
};

struct Policy {
  bool replaceYieldsInFullScreen =
      false;  // in replace mode own docks also yield on full-screen displays

  bool operator==(const Policy&) const = default;
};

struct Input {
  RuntimeEnvironment environment;
  bool hideRequested = false;    // the user asked to hide the macOS Dock
  bool hideConsented = false;    // the user consented to hiding it
  bool avoidSystemDock = false;  // own docks keep out of the macOS Dock's way
  SystemDock systemDock;
  std::vector<Display> displays;  // in the system's order
  bool separateSpaces = false;    // displays have separate Spaces
  std::optional<Pinned> pinned;
  Policy policy;

  bool operator==(const Input&) const = default;
};

// One display edge own docks must leave free, and why.
struct Reservation {
  enum class Why { home, visible, fullScreen };

  std::string displayUUID;
  DockEdge edge = DockEdge::bottom;
  Why why = Why::visible;

  bool operator==(const Reservation&) const = default;
};

struct Plan {
  Mode mode = Mode::avoid;
  Reason reason = Reason::cannotControl;
  // In the order added; never two for the same display and edge; never a top edge.
  std::vector<Reservation> reservations;
  bool overlapAccepted = false;  // own docks may overlap the macOS Dock
  bool edgeIsAssumed = false;    // the plan rests on a guessed edge of a macOS Dock that may show
  // Replace mode only: the macOS Dock's edge on its home display (on every display with separate
  // Spaces), `fullScreen` where the display shows a full-screen space and `home` elsewhere.
  std::vector<Reservation> fullScreenGuards;

  // The first reservation (any `why`) of that display and edge; `fullScreenGuards` not searched.
  std::optional<Reservation> reservation(std::string_view displayUUID, DockEdge edge) const;

  bool operator==(const Plan&) const = default;
};

// The mode and its reason. `needsPermission` or `unavailable` of `systemDockControl` avoid the
// macOS Dock, as do the user's wishes and a Dock that is not hidden by us; a pin that holds the
// Dock on a connected display turns every avoid result into (replace, keepingSystemDockOnDisplay).
std::pair<Mode, Reason> mode(const Input& input);

// The mode, the reservations and the full-screen guards.
Plan plan(const Input& input);

// The macOS Dock's edge picked from hints, and whether it is only assumed.
struct EdgeChoice {
  DockEdge edge = DockEdge::bottom;
  bool assumed = true;
  bool operator==(const EdgeChoice&) const = default;
};

// The first present hint that is not top, in the order preference, seen, chosen, last seen;
// (bottom, assumed) when none qualifies.
EdgeChoice systemDockEdge(std::optional<DockEdge> preference, std::optional<DockEdge> seen,
                          std::optional<DockEdge> lastSeen, std::optional<DockEdge> chosen);

// The id of the first enabled dock, in document order, that stands on its display's edge where the
// macOS Dock shows (`systemDockEdges` holds that display with the dock's edge); nothing when none
// does. A query only: the caller disables that dock itself through the document edits.
std::optional<Uuid> dockOnSystemDockPlace(const DockSettings& settings,
                                          const EdgeMap& systemDockEdges);

}  // namespace Coexistence

// The macOS Dock's process and the back-off of re-checks of it.
namespace SystemDockRecheck {

inline constexpr std::string_view dockBundleID = "com.apple.dock";
// Delays in seconds of successive re-checks.
inline constexpr std::array<double, 4> backoff{0.5, 1, 2, 4};

// True exactly when the identifier is present and is "com.apple.dock", letter case included.
bool isSystemDockProcess(std::optional<std::string_view> bundleID);

}  // namespace SystemDockRecheck

// Whether to show the notice about Accessibility after an update.
namespace AccessibilityUpdateNotice {

// Only for a user who went through onboarding, has not granted Accessibility and runs outside the
// sandbox; then when there is a current version and no earlier one was launched, or the last
// launched version sorts before it (runs of digits compared as numbers: 2.0.9 before 2.0.10).
bool shouldShow(std::optional<std::string_view> lastLaunchedVersion,
                std::string_view currentVersion, bool didOnboard, bool accessibilityGranted,
                bool sandboxed);

// Negative, 0 or positive as `a` sorts before, with or after `b`, runs of ASCII digits compared as
// numbers and everything else byte by byte.
int compareNumerically(std::string_view a, std::string_view b);

}  // namespace AccessibilityUpdateNotice

template <>
struct CaseNames<Coexistence::Mode> {
  static constexpr std::string_view typeName = "Coexistence.Mode";
  static constexpr std::array<std::string_view, 2> names{"replace", "avoid"};
};

template <>
struct CaseNames<Coexistence::Reason> {
  static constexpr std::string_view typeName = "Coexistence.Reason";
  static constexpr std::array<std::string_view, 7> names{
      "hidingSystemDock", "keepingSystemDockOnDisplay", "userKeepsSystemDock",
      "awaitingConsent",  "systemDockNotHidden",        "sandbox",
      "cannotControl"};
};

template <>
struct CaseNames<Coexistence::Reservation::Why> {
  static constexpr std::string_view typeName = "Coexistence.Reservation.Why";
  static constexpr std::array<std::string_view, 3> names{"home", "visible", "fullScreen"};
};

}  // namespace vidoduro
