/*
 * Tests how a rebuild plan gathers reasons for hiding docks and depths for guarded edges, and
 * which reason it then reports. Blocks are kept per display and edge, waits per display. Entries
 * arrive through direct calls or by adding a coexistence plan or a pin plan. A lookup takes the
 * block of the exact place first and falls back to the wait of its display.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "VidoDuro/Content/TabTestSupport.hpp"
#include "VidoDuro/SystemDock/RebuildPlan.hpp"

namespace vidoduro {
namespace {

using R = HiddenReason;
const DockPlace aBottom("A", DockEdge::bottom);
const DockPlace aLeft("A", DockEdge::left);

TEST(RebuildPlanBlock, PrecedenceWinsWhateverTheOrder) {
  for (const R first : allCases<R>()) {
    // The pairs include a reason with itself, where blocking twice must still leave one entry.
    for (const R second : allCases<R>()) {
      RebuildPlan forward;
      forward.block(aBottom, first);
      forward.block(aBottom, second);
      RebuildPlan backward;
      backward.block(aBottom, second);
      backward.block(aBottom, first);
      // The reason with the lower numeric value wins, so reordering the enumerators of
      // HiddenReason changes the precedence.
      const R expected = static_cast<int>(first) < static_cast<int>(second) ? first : second;
      EXPECT_EQ(forward.reason(aBottom), expected);
      EXPECT_EQ(forward, backward);
      EXPECT_EQ(forward.blocked().size(), 1u);
    }
  }
}

TEST(RebuildPlanWait, FirstReasonStays) {
  RebuildPlan plan;
  plan.wait("A", R::waitingForPreset);
  // Waits go by call order, unlike blocks: the second reason for a display is dropped.
  plan.wait("A", R::systemDockVisible);
  EXPECT_EQ(plan.waitingDisplays().at("A"), R::waitingForPreset);
}

TEST(RebuildPlanGuardEdge, OnlyFinitePositiveDepthsAndTheLargestStays) {
  const double bad[] = {0, -1, std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity(),
                        std::numeric_limits<double>::quiet_NaN()};
  // A bad depth must neither create an entry in an empty plan nor disturb a stored one. Infinity
  // is the telling case, since a plain maximum would let it replace the 2.
  for (const double depth : bad) {
    RebuildPlan plan;
    plan.guardEdge(aBottom, depth);
    EXPECT_TRUE(plan.edgeGuardDepth().empty()) << depth;
    plan.guardEdge(aBottom, 2);
    plan.guardEdge(aBottom, depth);
    EXPECT_EQ(plan.edgeGuardDepth().at(aBottom), 2) << depth;
  }
  RebuildPlan plan;
  plan.guardEdge(aBottom, 1);
  plan.guardEdge(aBottom, 2.5);
  plan.guardEdge(aBottom, 2);
  EXPECT_EQ(plan.edgeGuardDepth().at(aBottom), 2.5);
}

TEST(RebuildPlanReason, PlacesAndDocks) {
  RebuildPlan plan;
  plan.block(aBottom, R::systemDockKept);
  plan.wait("A", R::waitingForPreset);
  EXPECT_EQ(plan.reason(aBottom), R::systemDockKept);
  // The left edge has no block of its own, so the wait of display "A" answers.
  EXPECT_EQ(plan.reason(aLeft), R::waitingForPreset);
  EXPECT_EQ(plan.reason(DockPlace("B", DockEdge::bottom)), std::nullopt);

  DockConfig edgeDock = tabtest::dock(1, "A", DockEdge::bottom);
  EXPECT_EQ(plan.reason(edgeDock), R::systemDockKept);
  DockConfig floating = edgeDock;
  // A floating or zoned dock skips the edge block even though its edge still says bottom, and only
  // the display's wait can apply to it.
  floating.floating = DockFloat{0.5, 0.5};
  EXPECT_EQ(plan.reason(floating), R::waitingForPreset);
  DockConfig zoned = tabtest::dock(2, "A", DockEdge::bottom, DockZone(Rect::make(0, 0, 0.5, 0.5)));
  EXPECT_EQ(plan.reason(zoned), R::waitingForPreset);

  RebuildPlan blockedOnly;
  blockedOnly.block(aBottom, R::systemDockVisible);
  EXPECT_EQ(blockedOnly.reason(floating), std::nullopt);
  EXPECT_EQ(blockedOnly.reason(zoned), std::nullopt);
  EXPECT_EQ(blockedOnly.reason(edgeDock), R::systemDockVisible);
}

TEST(RebuildPlanAdd, CoexistencePlanReservationsInEitherOrder) {
  using Why = Coexistence::Reservation::Why;
  Coexistence::Plan home;
  home.reservations = {{"A", DockEdge::bottom, Why::home}, {"B", DockEdge::left, Why::fullScreen}};
  // Full-screen guards are not reservations: the one on "C" must not block anything.
  home.fullScreenGuards = {{"C", DockEdge::bottom, Why::home}};
  Coexistence::Plan visible;
  visible.reservations = {{"A", DockEdge::bottom, Why::visible}};
  RebuildPlan one;
  one.add(home);
  one.add(visible);
  RebuildPlan other;
  other.add(visible);
  other.add(home);
  EXPECT_EQ(one, other);
  // Bottom of "A" is reserved both as home and as visible, and visible outranks home in either
  // order.
  EXPECT_EQ(one.reason(aBottom), R::systemDockVisible);
  EXPECT_EQ(one.reason(DockPlace("B", DockEdge::left)), R::systemDockFullScreen);
  EXPECT_EQ(one.reason(DockPlace("C", DockEdge::bottom)), std::nullopt);
  RebuildPlan onlyHome;
  onlyHome.add(home);
  EXPECT_EQ(onlyHome.reason(aBottom), R::systemDockKept);
}

TEST(RebuildPlanAdd, PinPlanBlocksOnlyWhenAvoidingButAlwaysRecordsZones) {
  SystemDockPin::Plan pin;
  pin.state = SystemDockPin::State::holding("A", true);
  pin.edge = DockEdge::left;
  pin.reservedDisplayUUID = "A";
  // A zone's depth is its size across the edge: height at the bottom, width at the sides. The two
  // strips on "B" measure 2 and 3, so 3 stays; "C" gives its width 1.5; the zero width on "D"
  // leaves no entry.
  pin.zones = {PinGuardZone{"B", DockEdge::bottom, Rect::make(0, 100, 50, 2), 0, {}, {}},
               PinGuardZone{"B", DockEdge::bottom, Rect::make(50, 99, 50, 3), 0, {}, {}},
               PinGuardZone{"C", DockEdge::right, Rect::make(0, 0, 1.5, 80), 0, {}, {}},
               PinGuardZone{"D", DockEdge::left, Rect::make(0, 0, 0, 80), 0, {}, {}}};
  RebuildPlan plan;
  plan.add(pin, false);
  EXPECT_TRUE(plan.blocked().empty());
  EXPECT_EQ(plan.edgeGuardDepth().at(DockPlace("B", DockEdge::bottom)), 3);
  EXPECT_EQ(plan.edgeGuardDepth().at(DockPlace("C", DockEdge::right)), 1.5);
  EXPECT_FALSE(plan.edgeGuardDepth().contains(DockPlace("D", DockEdge::left)));
  // With avoiding switched on, the reserved display "A" is blocked at the pin's edge, left.
  plan.add(pin, true);
  EXPECT_EQ(plan.reason(aLeft), R::systemDockKept);
}

}  // namespace
}  // namespace vidoduro
