/*
 * Checks the rules for living beside the macOS Dock: whether the app avoids or replaces it, and
 * which display edges it then reserves or guards. The mode comes from the environment, the user's
 * request and consent, the hidden state and a pin; the plan builds on that mode and adds visible
 * edges, full-screen displays and the home display. Smaller tests cover the order of edge hints,
 * finding an app dock that sits on the system Dock's place, recognising the Dock process, and when
 * an accessibility notice is due after an update. Most plan tests begin with the input helper and
 * change only the fields they examine.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "VidoDuro/Content/TabTestSupport.hpp"
#include "VidoDuro/Runtime/Capability.hpp"
#include "VidoDuro/SystemDock/Coexistence.hpp"

namespace vidoduro {
namespace {

using Coexistence::Display;
using Coexistence::Mode;
using Coexistence::Reason;
using Coexistence::Reservation;
using Why = Reservation::Why;

// The system refuses the app's own control of the macOS Dock; the helper offers every operation it
// needs but lacks all of its permissions.
RuntimeEnvironment helperWithoutPermissions() {
  // Filled from the capability's own list, so this environment keeps offering every needed
  // operation if that list grows. With one left out, it might no longer count as lacking only
  // permissions.
  std::set<HelperOperation> offered;
  for (const HelperOperation op : helperOperations(Capability::systemDockControl))
    offered.insert(op);
  return RuntimeEnvironment(
      RuntimeFacts{RuntimeFacts::SandboxEvidence::none,
                   false,
                   false,
                   true,
                   true,
                   false,
                   false,
                   false,
                   offered,
                   {HelperPermission::accessibility, HelperPermission::screenRecording}});
}

// The same facts as above but with no offered operations and no missing permissions, so there is
// no helper to fall back on. Both environments must still end in the same reason.
RuntimeEnvironment refused() {
  return RuntimeEnvironment(RuntimeFacts{
      RuntimeFacts::SandboxEvidence::none, false, false, true, true, false, false, false, {}, {}});
}

// Two displays, A main; the macOS Dock at the bottom of A; hiding asked for and consented to.
Coexistence::Input input() {
  // The home is A, yet no edge is listed as visible, so reservations for visible edges appear only
  // when a test adds them. The hidden state, separate Spaces and the pin are not set here and keep
  // their defaults, which lead to avoid mode.
  return Coexistence::Input{
      .environment = RuntimeEnvironment::unrestricted(),
      .hideRequested = true,
      .hideConsented = true,
      .avoidSystemDock = true,
      .systemDock = {.edge = DockEdge::bottom, .homeDisplayUUID = "A", .visibleEdges = {}},
      .displays = {Display{"A", true, false}, Display{"B", false, false}},
      .policy = {},
  };
}

TEST(CoexistenceMode, Table) {
  struct Case {
    const char* name;
    RuntimeEnvironment environment;
    // The rows fill these three flags by position, so changing their order here would silently
    // change what each row means.
    bool requested, consented, hiddenByUs;
    std::optional<Coexistence::Pinned> pinned;
    std::pair<Mode, Reason> expected;
  };
  const RuntimeEnvironment free = RuntimeEnvironment::unrestricted();
  const RuntimeEnvironment sandbox = RuntimeEnvironment::sandboxed();
  // The second value says whether the pin is holding. A pin takes effect only when that is true
  // and its display is connected; the rows with A not holding and with C, which the input does not
  // list, cover the two failures.
  const Coexistence::Pinned holdingA{"A", true};
  // The first five rows all have the Dock hidden by us and a single obstacle each, so they show
  // that the obstacle decides even when the Dock is already hidden. The pin rows below set the
  // hidden flag to false, except the last, where hiding keeps its own reason over the pin.
  const Case cases[] = {
      {"needs permission",
       helperWithoutPermissions(),
       true,
       true,
       true,
       {},
       {Mode::avoid, Reason::cannotControl}},
      {"sandbox", sandbox, true, true, true, {}, {Mode::avoid, Reason::sandbox}},
      {"refused", refused(), true, true, true, {}, {Mode::avoid, Reason::cannotControl}},
      {"not requested", free, false, true, true, {}, {Mode::avoid, Reason::userKeepsSystemDock}},
      {"not consented", free, true, false, true, {}, {Mode::avoid, Reason::awaitingConsent}},
      {"hidden by us", free, true, true, true, {}, {Mode::replace, Reason::hidingSystemDock}},
      {"not hidden", free, true, true, false, {}, {Mode::avoid, Reason::systemDockNotHidden}},
      // The pin rule turns every avoid result into keeping the Dock on its display.
      {"pin, not hidden",
       free,
       true,
       true,
       false,
       holdingA,
       {Mode::replace, Reason::keepingSystemDockOnDisplay}},
      {"pin, sandbox",
       sandbox,
       true,
       true,
       false,
       holdingA,
       {Mode::replace, Reason::keepingSystemDockOnDisplay}},
      {"pin, needs permission",
       helperWithoutPermissions(),
       true,
       true,
       false,
       holdingA,
       {Mode::replace, Reason::keepingSystemDockOnDisplay}},
      {"pin, not requested",
       free,
       false,
       true,
       false,
       holdingA,
       {Mode::replace, Reason::keepingSystemDockOnDisplay}},
      {"pin, not consented",
       free,
       true,
       false,
       false,
       holdingA,
       {Mode::replace, Reason::keepingSystemDockOnDisplay}},
      {"pin not holding",
       free,
       true,
       true,
       false,
       Coexistence::Pinned{"A", false},
       {Mode::avoid, Reason::systemDockNotHidden}},
      {"pin on a display not connected",
       free,
       true,
       true,
       false,
       Coexistence::Pinned{"C", true},
       {Mode::avoid, Reason::systemDockNotHidden}},
      {"pin does not change replace",
       free,
       true,
       true,
       true,
       holdingA,
       {Mode::replace, Reason::hidingSystemDock}},
  };
  // Makes sure the helper environment really reports missing permissions. Otherwise its rows could
  // pass for the same reason as the refused one and the permission case would go untested.
  ASSERT_TRUE(std::holds_alternative<Availability::NeedsPermission>(
      helperWithoutPermissions().usable(Capability::systemDockControl).value));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Coexistence::Input in = input();
    in.environment = c.environment;
    in.hideRequested = c.requested;
    in.hideConsented = c.consented;
    in.systemDock.hiddenByUs = c.hiddenByUs;
    in.pinned = c.pinned;
    EXPECT_EQ(Coexistence::mode(in), c.expected);
  }
}

TEST(CoexistencePlan, WithoutAvoidingReservesNothing) {
  Coexistence::Input in = input();
  // The lines below add a visible edge and a full-screen home display, either of which would be
  // reserved when avoiding. The empty plan is therefore due to this flag alone.
  in.avoidSystemDock = false;
  in.systemDock.edgeIsAssumed = true;
  in.systemDock.visibleEdges = {{"A", DockEdge::bottom}};
  in.displays[0].isFullScreen = true;
  Coexistence::Plan plan = Coexistence::plan(in);
  EXPECT_EQ(plan.mode, Mode::avoid);
  EXPECT_TRUE(plan.reservations.empty());
  EXPECT_TRUE(plan.fullScreenGuards.empty());
  EXPECT_TRUE(plan.overlapAccepted);
  EXPECT_TRUE(plan.edgeIsAssumed);

  // An assumed edge is no longer reported once the Dock is hidden by us, although the input still
  // marks it as assumed.
  in.systemDock.hiddenByUs = true;
  plan = Coexistence::plan(in);
  EXPECT_EQ(plan.reason, Reason::hidingSystemDock);
  EXPECT_FALSE(plan.edgeIsAssumed);

  // A holding pin is also replace mode, but here the Dock stays on screen, so the assumed mark is
  // passed on again. The hidden flag has to be cleared, because hiding would win over the pin.
  in.pinned = Coexistence::Pinned{"B", true};
  in.systemDock.hiddenByUs = false;
  plan = Coexistence::plan(in);
  EXPECT_EQ(plan.reason, Reason::keepingSystemDockOnDisplay);
  EXPECT_TRUE(plan.edgeIsAssumed);
}

TEST(CoexistencePlan, AvoidFirstReservationOfAPlaceWinsAndTopIsNeverReserved) {
  Coexistence::Input in = input();
  in.systemDock.visibleEdges = {{"A", DockEdge::bottom}, {"B", DockEdge::top}};
  // A's bottom now qualifies twice, as a visible edge and as the full-screen home. One reservation
  // remains, with the reason from the visible edge, which is considered first.
  in.displays[0].isFullScreen = true;
  const Coexistence::Plan plan = Coexistence::plan(in);
  EXPECT_EQ(plan.mode, Mode::avoid);
  EXPECT_EQ(plan.reservations, (std::vector<Reservation>{{"A", DockEdge::bottom, Why::visible}}));
  EXPECT_FALSE(plan.overlapAccepted);
  EXPECT_TRUE(plan.fullScreenGuards.empty());
  EXPECT_EQ(plan.reservation("A", DockEdge::bottom),
            (Reservation{"A", DockEdge::bottom, Why::visible}));
  EXPECT_EQ(plan.reservation("B", DockEdge::top), std::nullopt);
}

TEST(CoexistencePlan, FullScreenPassCoversHomeOrEveryDisplayWithSeparateSpaces) {
  Coexistence::Input in = input();
  // No edge is visible, so the reservations come from the full-screen rule alone and use this
  // edge.
  in.systemDock.edge = DockEdge::left;
  in.displays = {Display{"A", true, true}, Display{"B", false, true}};
  EXPECT_EQ(Coexistence::plan(in).reservations,
            (std::vector<Reservation>{{"A", DockEdge::left, Why::fullScreen}}));
  // With shared Spaces only the home display A was reserved, although B is full screen as well.
  // Separate Spaces extend the rule to each full-screen display.
  in.separateSpaces = true;
  EXPECT_EQ(Coexistence::plan(in).reservations,
            (std::vector<Reservation>{{"A", DockEdge::left, Why::fullScreen},
                                      {"B", DockEdge::left, Why::fullScreen}}));
}

TEST(CoexistencePlan, HomeDisplayFallsBack) {
  struct Case {
    const char* name;
    std::optional<std::string> home;
    Coexistence::EdgeMap visible;
    std::vector<Display> displays;
    const char* expectedHome;
  };
  // The rows go down the fallback order: a connected home, then the first display with a visible
  // edge, then the main display, then the first in the list. In the second row X is not connected,
  // so B's visible edge beats A being main.
  const Case cases[] = {
      {"own home", "B", {}, {{"A", true, true}, {"B", false, true}}, "B"},
      {"home not connected: first visible",
       "X",
       {{"B", DockEdge::right}},
       {{"A", true, true}, {"B", false, true}},
       "B"},
      {"no visible: main", std::nullopt, {}, {{"A", false, true}, {"B", true, true}}, "B"},
      {"no main: first", std::nullopt, {}, {{"A", false, true}, {"B", false, true}}, "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Coexistence::Input in = input();
    in.systemDock = {
        .edge = DockEdge::bottom, .homeDisplayUUID = c.home, .visibleEdges = c.visible};
    in.displays = c.displays;
    // Has to follow the assignment above, which replaces the whole struct and puts this flag back
    // to its default. Set earlier, it would be lost and the plan would be in avoid mode.
    in.systemDock.hiddenByUs = true;
    // In replace mode the guards name the home display alone when Spaces are shared.
    const Coexistence::Plan plan = Coexistence::plan(in);
    ASSERT_EQ(plan.fullScreenGuards.size(), 1u);
    EXPECT_EQ(plan.fullScreenGuards[0].displayUUID, c.expectedHome);
  }
  // With no displays, the fallback chain ends without a home, so there is nothing to guard.
  Coexistence::Input none = input();
  none.displays.clear();
  none.systemDock.hiddenByUs = true;
  EXPECT_TRUE(Coexistence::plan(none).fullScreenGuards.empty());
}

TEST(CoexistencePlan, ReplaceGuardsFullScreenAndYieldsOnlyByPolicy) {
  Coexistence::Input in = input();
  in.systemDock.hiddenByUs = true;
  in.separateSpaces = true;
  in.displays[1].isFullScreen = true;
  Coexistence::Plan plan = Coexistence::plan(in);
  EXPECT_EQ(plan.mode, Mode::replace);
  EXPECT_TRUE(plan.reservations.empty());
  // The home display is guarded even though it is not full screen, which is why its reason differs
  // from B's. Guards are kept apart from reservations, and none of them reserves a place by
  // itself.
  EXPECT_EQ(plan.fullScreenGuards,
            (std::vector<Reservation>{{"A", DockEdge::bottom, Why::home},
                                      {"B", DockEdge::bottom, Why::fullScreen}}));
  EXPECT_FALSE(plan.edgeIsAssumed);

  // The policy turns only the full-screen display into a reservation. A is guarded merely as home,
  // so its edge stays unreserved.
  in.policy.replaceYieldsInFullScreen = true;
  plan = Coexistence::plan(in);
  EXPECT_EQ(plan.reservations,
            (std::vector<Reservation>{{"B", DockEdge::bottom, Why::fullScreen}}));
  EXPECT_EQ(plan.reservation("B", DockEdge::bottom)->why, Why::fullScreen);
  EXPECT_EQ(plan.reservation("A", DockEdge::bottom), std::nullopt);  // guards are not searched

  // Top yields neither reservations nor guards, even with the policy on and a full-screen display
  // present.
  in.systemDock.edge = DockEdge::top;
  plan = Coexistence::plan(in);
  EXPECT_TRUE(plan.reservations.empty());
  EXPECT_TRUE(plan.fullScreenGuards.empty());
}

TEST(CoexistencePlan, KeptOnDisplayReservesThePinnedDisplayFirst) {
  Coexistence::Input in = input();
  in.pinned = Coexistence::Pinned{"B", true};
  in.systemDock.visibleEdges = {{"A", DockEdge::bottom}, {"B", DockEdge::bottom}};
  in.displays[0].isFullScreen = true;
  const Coexistence::Plan plan = Coexistence::plan(in);
  EXPECT_EQ(plan.reason, Reason::keepingSystemDockOnDisplay);
  // The pinned B comes first with the home reason, although the input names A as home. B's visible
  // edge then repeats a place already taken and is dropped. A is reserved as visible, and its
  // full-screen state adds no second entry.
  EXPECT_EQ(plan.reservations, (std::vector<Reservation>{{"B", DockEdge::bottom, Why::home},
                                                         {"A", DockEdge::bottom, Why::visible}}));
  EXPECT_TRUE(plan.fullScreenGuards.empty());
}

TEST(CoexistenceEdge, HintOrder) {
  using E = DockEdge;
  using O = std::optional<DockEdge>;
  struct Case {
    O preference, seen, lastSeen, chosen;
    Coexistence::EdgeChoice expected;
  };
  // The order of precedence is preference, seen, chosen, last seen, which is not the order of the
  // parameters. In the first row top is passed over and nothing is seen, so the chosen right beats
  // the last seen left. In the fourth the seen top is skipped too, leaving the last seen left.
  // When no usable hint remains, the result is bottom and marked as assumed.
  const Case cases[] = {
      {E::top, O{}, E::left, E::right, {E::right, false}},
      {E::left, E::right, E::right, E::right, {E::left, false}},
      {O{}, E::right, E::left, E::bottom, {E::right, false}},
      {O{}, E::top, E::left, O{}, {E::left, false}},
      {O{}, O{}, O{}, O{}, {E::bottom, true}},
      {E::top, E::top, E::top, E::top, {E::bottom, true}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Coexistence::systemDockEdge(c.preference, c.seen, c.lastSeen, c.chosen), c.expected);
}

TEST(CoexistenceDockOnSystemDockPlace, FirstEnabledDockOnAVisibleEdgeAndNothingChanges) {
  DockSettings settings;
  settings.docks = {tabtest::dock(1, "A", DockEdge::left), tabtest::dock(2, "B", DockEdge::bottom),
                    tabtest::dock(3, "B", DockEdge::bottom),
                    tabtest::dock(4, "A", DockEdge::bottom)};
  settings.docks[1].enabled = false;
  const DockSettings before = settings;
  const Coexistence::EdgeMap edges{{"A", DockEdge::bottom}, {"B", DockEdge::bottom}};
  // Dock 1 is on A's left, which is not in the map, and dock 2 matches but is disabled. Docks 3
  // and 4 both match, and the earlier in the list is returned.
  EXPECT_EQ(Coexistence::dockOnSystemDockPlace(settings, edges), tabtest::uuid(3));
  EXPECT_EQ(Coexistence::dockOnSystemDockPlace(settings, {{"A", DockEdge::right}}), std::nullopt);
  // The lookup only reports a dock; it must not disable or move it.
  EXPECT_EQ(settings, before);
}

TEST(SystemDockRecheck, ExactBundleIdentifier) {
  EXPECT_TRUE(SystemDockRecheck::isSystemDockProcess("com.apple.dock"));
  EXPECT_FALSE(SystemDockRecheck::isSystemDockProcess(std::nullopt));
  // The comparison is case-sensitive and covers the whole identifier, so a different capital or a
  // longer name with the same beginning does not match.
  EXPECT_FALSE(SystemDockRecheck::isSystemDockProcess("com.apple.Dock"));
  EXPECT_FALSE(SystemDockRecheck::isSystemDockProcess("com.apple.dock.extra"));
}

TEST(AccessibilityUpdateNotice, ShouldShow) {
  struct Case {
    std::optional<std::string_view> last;
    std::string_view current;
    bool onboarded, granted, sandboxed;
    bool expected;
  };
  // Number runs compare as numbers: 2.0.9 comes before 2.0.10, although plain text order would say
  // the opposite, and 2.0.010 equals 2.0.10. A missing part sorts first, so 2.0 to 2.0.1 is an
  // update. Even then the notice needs a finished onboarding, access not yet granted and no
  // sandbox, as the three rows from 1.0 to 2.0 show.
  const Case cases[] = {
      {"2.0.9", "2.0.10", true, false, false, true},
      {"2.0.10", "2.0.9", true, false, false, false},
      {"1.9", "1.10", true, false, false, true},
      {"2.0.10", "2.0.10", true, false, false, false},
      {"2.0.010", "2.0.10", true, false, false, false},
      {"2.0", "2.0.1", true, false, false, true},
      {std::nullopt, "1.0", true, false, false, true},
      {"", "1.0", true, false, false, true},
      {"1.0", "", true, false, false, false},
      {"1.0", "2.0", false, false, false, false},
      {"1.0", "2.0", true, true, false, false},
      {"1.0", "2.0", true, false, true, false},
      {"2.0 beta 2", "2.0 beta 10", true, false, false, true},
  };
  for (const Case& c : cases) {
    // The views are turned into strings first because the text is joined with plus. A missing last
    // version gets a visible placeholder, so a failing row can still be told apart.
    SCOPED_TRACE(std::string(c.last.value_or("(none)")) + " -> " + std::string(c.current));
    EXPECT_EQ(AccessibilityUpdateNotice::shouldShow(c.last, c.current, c.onboarded, c.granted,
                                                    c.sandboxed),
              c.expected);
  }
}

}  // namespace
}  // namespace vidoduro
