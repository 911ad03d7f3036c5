/*
 * Checks how a scene of displays, seen Dock edges and hints is resolved into one edge, a map of
 * edges per display and a plan of reservations. It also checks the places watched for a Dock that
 * slides in or arrives on another display, and the parts of a screen edge that no neighbouring
 * screen touches. Most resolve tests start from the scene helper, change a few fields and resolve
 * again, so a later step in a test keeps the changes of the earlier ones. The screen constants
 * give each display in two coordinate spaces, and expected stretches depend on both agreeing.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "VidoDuro/SystemDock/CoexistenceScene.hpp"

namespace vidoduro {
namespace {

using Coexistence::Reservation;
using Stretch = SystemDockSlideIn::Stretch;
using E = DockEdge;

// A (main) and B side by side, 1920 x 1080; C below A, 1000 x 500. Frames in AppKit space,
// bounds in global top-left points.
const SystemDockScreen screenA{
    "A", Rect::make(0, 0, 1920, 1080), Rect::make(0, 0, 1920, 1080), {}, true, false};
const SystemDockScreen screenB{
    "B", Rect::make(1920, 0, 1920, 1080), Rect::make(1920, 0, 1920, 1080), {}, false, false};
// AppKit y grows upwards from the bottom of A, while bounds y grows downwards from its top, so
// frame y is 1080 - bounds y - height. For C that is 1080 - 1080 - 500 = -500. Both rectangles
// must be changed together.
const SystemDockScreen screenC{
    "C", Rect::make(0, -500, 1000, 500), Rect::make(0, 1080, 1000, 500), {}, false, false};

// Baseline with no seen edge and no edge hint, so a resolved edge comes from what a test adds. C
// is not among the displays here; tests that need it add it themselves.
Coexistence::Scene scene() {
  return Coexistence::Scene{
      .location = {},
      .environment = RuntimeEnvironment::unrestricted(),
      .hideRequested = true,
      .hideConsented = true,
      .avoidSystemDock = true,
      .displays = {{"A", true, false}, {"B", false, false}},
  };
}

TEST(CoexistenceResolve, EdgeFromTheHintsWithNothingSeen) {
  Coexistence::Scene s = scene();
  Coexistence::Outcome outcome = Coexistence::resolve(s);
  EXPECT_EQ(outcome.edge, E::bottom);
  EXPECT_TRUE(outcome.edgeIsAssumed);
  EXPECT_TRUE(outcome.edges.empty());
  EXPECT_TRUE(outcome.plan.reservations.empty());
  EXPECT_TRUE(outcome.rebuild.blocked().empty());

  // The three hints disagree on purpose. Top is passed over as an edge for the macOS Dock, and the
  // chosen left then beats the remembered right.
  s.preferredEdge = E::top;
  s.chosenEdge = E::left;
  s.rememberedEdge = E::right;
  outcome = Coexistence::resolve(s);
  EXPECT_EQ(outcome.edge, E::left);
  EXPECT_FALSE(outcome.edgeIsAssumed);
}

TEST(CoexistenceResolve, SlidInPlaceOnTheSlideInDisplaySetsItsEdge) {
  Coexistence::Scene s = scene();
  s.location = {{{"B", E::right}}, "A", E::bottom, false};
  // The location gives bottom as A's slide-in edge, but the place where the Dock actually slid in
  // says left, and left is what enters the edge map.
  s.slidIn = DockPlace("A", E::left);
  Coexistence::Outcome outcome = Coexistence::resolve(s);
  EXPECT_EQ(outcome.edges, (Coexistence::EdgeMap{{"A", E::left}, {"B", E::right}}));
  EXPECT_EQ(outcome.edge, E::right);  // seen on B; the slide-in display does not count
  EXPECT_EQ(outcome.plan.reservations,
            (std::vector<Reservation>{{"A", E::left, Reservation::Why::visible},
                                      {"B", E::right, Reservation::Why::visible}}));
  EXPECT_EQ(outcome.rebuild.reason(DockPlace("A", E::left)), HiddenReason::systemDockVisible);

  // B keeps the right edge it was seen on, and A gets no entry, because a slid-in place counts
  // only on the display named by the location.
  s.slidIn = DockPlace("B", E::left);  // not the slide-in display
  outcome = Coexistence::resolve(s);
  EXPECT_EQ(outcome.edges, (Coexistence::EdgeMap{{"B", E::right}}));
}

TEST(CoexistenceResolve, SeenEdgeComesFromTheSmallestDisplayUUID) {
  Coexistence::Scene s = scene();
  s.displays.push_back({"C", false, false});
  s.location = {{{"C", E::left}, {"B", E::right}}, {}, {}, false};
  EXPECT_EQ(Coexistence::resolve(s).edge, E::right);
  // A now has the smallest UUID, but it is also made the slide-in display below, so its bottom
  // edge is skipped and B's right edge still wins over C's left. The order of the list does not
  // matter.
  s.location.edges = {{"C", E::left}, {"A", E::bottom}, {"B", E::right}};
  s.location.slidesInOn = "A";
  EXPECT_EQ(Coexistence::resolve(s).edge, E::right);
}

TEST(CoexistenceResolve, HomeDisplay) {
  // The home decides which full-screen display the avoid plan yields on.
  Coexistence::Scene s = scene();
  s.hideRequested = false;
  s.displays = {{"A", true, true}, {"B", false, true}};
  s.location.edges = {{"B", E::right}};
  // Differs from B's visible right edge on purpose: a reservation at B's left can then come only
  // from the full-screen rule, which shows that B was taken as home.
  s.preferredEdge = E::left;

  s.windowDisplayUUID = "B";
  EXPECT_EQ(Coexistence::resolve(s).plan.reservation("B", E::left)->why,
            Reservation::Why::fullScreen);
  EXPECT_EQ(Coexistence::resolve(s).plan.reservation("A", E::left), std::nullopt);
  s.location.edges.clear();
  // The window's display has no visible edge: no home, so the first display is taken.
  EXPECT_EQ(Coexistence::resolve(s).plan.reservation("A", E::left)->why,
            Reservation::Why::fullScreen);
  // With no visible edge left, the display the Dock slides in on becomes the home, ahead of the
  // fallback to the first display.
  s.location.slidesInOn = "B";
  s.location.slideInEdge = E::left;
  EXPECT_EQ(Coexistence::resolve(s).plan.reservation("B", E::left)->why,
            Reservation::Why::fullScreen);
  EXPECT_EQ(Coexistence::resolve(s).plan.reservation("A", E::left), std::nullopt);
}

TEST(CoexistenceResolve, ArrivingPlaces) {
  Coexistence::Scene s = scene();
  s.preferredEdge = E::bottom;
  s.displays = {{"A", true, false}, {"B", false, true}, {"C", false, false}};
  s.location.edges = {{"A", E::bottom}};
  s.arriving = {DockPlace("A", E::left), DockPlace("B", E::bottom), DockPlace("C", E::bottom),
                DockPlace("C", E::left)};
  Coexistence::Outcome outcome = Coexistence::resolve(s);
  // A was already seen at the bottom, so its arrival at the left is ignored. B is full screen and
  // its arrival at the preferred bottom edge adds nothing, while the first of C's two places is
  // kept.
  EXPECT_EQ(outcome.edges, (Coexistence::EdgeMap{{"A", E::bottom}, {"C", E::bottom}}));
  s.arriving = {DockPlace("B", E::left)};
  // The same full-screen display does get an entry when the arrival is on an edge other than the
  // preferred one.
  EXPECT_EQ(Coexistence::resolve(s).edges,
            (Coexistence::EdgeMap{{"A", E::bottom}, {"B", E::left}}));
}

TEST(CoexistenceSlideInTargets, Cases) {
  const unicode::CanonicalMap<Rect> frames{{"A", screenA.frame}};
  const SystemDockLocator::Location slides{{}, "A", E::left, false};
  // Three conditions each empty the result: the last flag is off, the location names no slide-in
  // display, or the frames hold no entry for that display.
  EXPECT_TRUE(Coexistence::slideInTargets(slides, frames, {}, {}, {}, false).empty());
  EXPECT_TRUE(
      Coexistence::slideInTargets(SystemDockLocator::Location{}, frames, {}, {}, {}, true).empty());
  EXPECT_TRUE(
      Coexistence::slideInTargets(slides, {{"B", screenB.frame}}, {}, {}, {}, true).empty());

  // The location's own slide-in edge is not consulted.
  const auto assumed = Coexistence::slideInTargets(slides, frames, {}, {}, {}, true);
  EXPECT_EQ(assumed, SystemDockSlideIn::targets("A", screenA.frame, E::bottom, true));
  // Top is passed over and the last of the three hints wins over the middle one. Since a hint
  // decided the edge, the targets are built as not assumed.
  const auto chosen = Coexistence::slideInTargets(slides, frames, E::top, E::left, E::right, true);
  EXPECT_EQ(chosen, SystemDockSlideIn::targets("A", screenA.frame, E::right, false));
}

TEST(CoexistenceArrivalTargets, OnlyWithSeparateSpacesAndEveryOtherScreen) {
  const std::vector<SystemDockScreen> screens{screenA, screenB, screenC};
  const SystemDockLocator::Location location{{}, "A", E::bottom, false};
  const auto targets = [&](bool avoid, bool spaces, bool hidden,
                           const std::vector<SystemDockScreen>& on,
                           std::optional<DockEdge> preferred) {
    return Coexistence::arrivalTargets(location, on, std::nullopt, preferred, {}, {}, avoid, spaces,
                                       hidden);
  };
  // The first three calls each flip one flag away from the working combination of avoiding,
  // separate Spaces and a Dock that is not hidden. The fourth keeps the flags but passes B as the
  // single screen.
  EXPECT_TRUE(targets(false, true, false, screens, E::bottom).empty());
  EXPECT_TRUE(targets(true, false, false, screens, E::bottom).empty());
  EXPECT_TRUE(targets(true, true, true, screens, E::bottom).empty());
  EXPECT_TRUE(targets(true, true, false, {screenB}, E::bottom).empty());

  // A slides in; B's whole bottom edge is exposed; C touches nothing below.
  const auto bottom = targets(true, true, false, screens, E::bottom);
  // Must stop the test on a wrong size, because the lines below index into the vector.
  ASSERT_EQ(bottom.size(), 2u);
  EXPECT_EQ(bottom[0].place, DockPlace("B", E::bottom));
  EXPECT_EQ(bottom[0].frame, screenB.frame);
  EXPECT_EQ(bottom[0].exposed, (std::vector<Stretch>{{1920, 3840}}));
  EXPECT_EQ(bottom[0].others, (std::vector<Rect>{screenA.frame, screenC.frame}));
  EXPECT_EQ(bottom[1].place, DockPlace("C", E::bottom));

  // B's left edge touches A along its whole height: no target there; assumed edges give
  // bottom, left and right per screen.
  const auto assumed = targets(true, true, false, screens, std::nullopt);
  std::vector<DockPlace> places;
  for (const auto& t : assumed) places.push_back(t.place);
  EXPECT_EQ(places, (std::vector<DockPlace>{DockPlace("B", E::bottom), DockPlace("B", E::right),
                                            DockPlace("C", E::bottom), DockPlace("C", E::left),
                                            DockPlace("C", E::right)}));

  // Displays where the Dock is seen or has its window are excluded too.
  const SystemDockLocator::Location seenOnB{{{"B", E::bottom}}, {}, {}, false};
  const auto rest = Coexistence::arrivalTargets(seenOnB, screens, std::string("C"), {}, {}, {},
                                                true, true, false);
  // B drops out because the Dock is seen there and C because it has the Dock's window. The edge
  // seen on B serves as the hint, so A gets bottom alone and not the three assumed edges.
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0].place, DockPlace("A", E::bottom));
  // A's bottom edge runs from 0 to 1920, and C touches it from 0 to 1000, so the rest stays
  // exposed.
  EXPECT_EQ(rest[0].exposed, (std::vector<Stretch>{{1000, 1920}}));
}

TEST(CoexistenceExposedStretches, SideEdgesInAppKitY) {
  // C's left edge is free over its whole height: top-left [1080, 1580] is AppKit [-500, 0].
  EXPECT_EQ(Coexistence::exposedStretches(screenC, {screenA, screenB}, E::left),
            (std::vector<Stretch>{{-500, 0}}));
  // A's left half of its right edge: B starts 540 points lower in top-left space.
  SystemDockScreen lowB = screenB;
  lowB.bounds = Rect::make(1920, 540, 1920, 1080);
  lowB.frame = Rect::make(1920, -540, 1920, 1080);
  // B covers A's right edge from 540 to 1080 in top-left space, leaving 0 to 540 free. Turned over
  // with 1080 - y, that is 540 to 1080 in AppKit space, the upper half of the edge.
  EXPECT_EQ(Coexistence::exposedStretches(screenA, {lowB}, E::right),
            (std::vector<Stretch>{{540, 1080}}));
  EXPECT_TRUE(Coexistence::exposedStretches(screenA, {screenB}, E::right).empty());
  EXPECT_EQ(Coexistence::exposedStretches(screenA, {screenC}, E::bottom),
            (std::vector<Stretch>{{1000, 1920}}));
}

}  // namespace
}  // namespace vidoduro
