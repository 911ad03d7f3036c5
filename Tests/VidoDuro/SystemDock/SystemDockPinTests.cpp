/*
 * Checks the geometry and decisions that keep the Dock on one display. The free stretches of a
 * display edge decide whether it can host the Dock, where guard zones lie and which path the
 * pointer takes to bring the Dock over. A pointer inside a zone is deflected: lifted off the edge
 * at once, or, in a corner, after a short grace kept by a timer. The plan tests at the end join
 * these parts into a state, the zones to guard and the display to reserve space on. Most tests are
 * tables of plain values in global points with y growing downward.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "VidoDuro/SystemDock/SystemDockPin.hpp"

namespace vidoduro {
namespace {

namespace Pin = SystemDockPin;
using Pin::Deflection;
using Pin::Segment;

// NaN compares false with everything, so it shows which checks turn bad input away instead of
// letting it through.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

Rect rect(double x, double y, double w, double h) { return Rect::make(x, y, w, h); }

// Two side-by-side 1920 x 1080 displays: A (main) at x 0, B at x 1920.
const PinDisplay displayA{"A", rect(0, 0, 1920, 1080), true};
// B begins at x 1920, where A ends, so the right edge of A and the left edge of B cover each other
// while both bottom edges are free.
const PinDisplay displayB{"B", rect(1920, 0, 1920, 1080), false};

// The bottom zone of B, depth 2.
const PinGuardZone zoneB{"B",  DockEdge::bottom,       rect(1920, 1078, 1920, 2),
                         1077, rect(1920, 1074, 6, 6), rect(3834, 1074, 6, 6)};

// ---- exposed segments

TEST(SystemDockPinExposedSegments, Cases) {
  struct Case {
    const char* name;
    Rect frame;
    // The frame itself may be in this list and must not count as its own neighbour.
    std::vector<Rect> others;
    DockEdge edge;
    // The largest gap, in points, at which a neighbour still counts as adjoining: with 1, a
    // display starting at 1081 covers a bottom edge at 1080, and one starting at 1081.5 does not.
    double tolerance;
    // Start and end along the edge in global coordinates: x for the bottom edge, y for the sides.
    std::vector<Segment> expected;
  };
  // A neighbour cuts its own span out of the edge: one from x 500 to 1300 leaves 0 to 500 and 1300
  // to 1920. The results are in ascending order even when the neighbours are not. A remainder must
  // be longer than 0.5 to count, so 1919.5 to 1920 is dropped and 1919.4 to 1920 is kept.
  const Case cases[] = {
      {"bottom of A beside B",
       displayA.bounds,
       {displayB.bounds},
       DockEdge::bottom,
       1,
       {{0, 1920}}},
      {"right of A covered by B", displayA.bounds, {displayB.bounds}, DockEdge::right, 1, {}},
      {"right of A, B lower",
       displayA.bounds,
       {rect(1920, 540, 1920, 1080)},
       DockEdge::right,
       1,
       {{0, 540}}},
      {"left of B covered by A", displayB.bounds, {displayA.bounds}, DockEdge::left, 1, {}},
      {"left of A free", displayA.bounds, {displayB.bounds}, DockEdge::left, 1, {{0, 1080}}},
      {"top edge has none", displayA.bounds, {}, DockEdge::top, 1, {}},
      {"no area", rect(0, 0, 0, 1080), {}, DockEdge::bottom, 1, {}},
      {"NaN width", rect(0, 0, notANumber, 1080), {}, DockEdge::bottom, 1, {}},
      {"display below cuts the middle",
       displayA.bounds,
       {rect(500, 1080, 800, 600)},
       DockEdge::bottom,
       1,
       {{0, 500}, {1300, 1920}}},
      {"two cuts in order",
       displayA.bounds,
       {rect(1000, 1080, 100, 100), rect(200, 1080, 100, 100)},
       DockEdge::bottom,
       1,
       {{0, 200}, {300, 1000}, {1100, 1920}}},
      {"within tolerance adjoins",
       displayA.bounds,
       {rect(0, 1081, 1920, 100)},
       DockEdge::bottom,
       1,
       {}},
      {"beyond tolerance does not",
       displayA.bounds,
       {rect(0, 1081.5, 1920, 100)},
       DockEdge::bottom,
       1,
       {{0, 1920}}},
      {"overlapping display does not adjoin",
       displayA.bounds,
       {rect(0, 500, 1920, 1080)},
       DockEdge::bottom,
       1,
       {{0, 1920}}},
      {"the frame itself is skipped",
       displayA.bounds,
       {displayA.bounds},
       DockEdge::bottom,
       1,
       {{0, 1920}}},
      {"touching only at a corner",
       displayA.bounds,
       {rect(1920, 1080, 100, 100)},
       DockEdge::bottom,
       1,
       {{0, 1920}}},
      {"stretch of exactly 0.5 dropped",
       displayA.bounds,
       {rect(0, 1080, 1919.5, 10)},
       DockEdge::bottom,
       1,
       {}},
      {"stretch of 0.6 kept",
       displayA.bounds,
       {rect(0, 1080, 1919.4, 10)},
       DockEdge::bottom,
       1,
       {{1919.4, 1920}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Pin::exposedSegments(c.frame, c.others, c.edge, c.tolerance), c.expected);
  }
}

TEST(SystemDockPinCanHostDock, NeedsAnExposedStretchOfEightPoints) {
  // Its top at 1080 meets the bottoms of the two displays below and covers them from x 0 to 1920.
  const PinDisplay under{"U", rect(0, 1080, 1920, 1080), false};
  // A display above with only 7 or 8 points of its bottom edge left free by the one below.
  const PinDisplay narrowFree{"N", rect(0, 0, 1927, 1080), false};
  // 1928 - 1920 leaves 8 free points, the shortest stretch that can still host the Dock.
  const PinDisplay eightFree{"E", rect(0, 0, 1928, 1080), false};
  const std::vector<PinDisplay> seven{narrowFree, under};
  const std::vector<PinDisplay> eight{eightFree, under};
  EXPECT_FALSE(Pin::canHostDock(narrowFree, seven, DockEdge::bottom));
  EXPECT_TRUE(Pin::canHostDock(eightFree, eight, DockEdge::bottom));
  // The display underneath has nothing below it, so its whole bottom edge is free.
  EXPECT_TRUE(Pin::canHostDock(under, seven, DockEdge::bottom));
  // The top edge has no exposed stretches, whatever the arrangement, so no display can host the
  // Dock there.
  EXPECT_FALSE(Pin::canHostDock(under, seven, DockEdge::top));
  // The display itself, found by UUID, is not its own neighbour.
  const std::vector<PinDisplay> sideBySide{displayA, displayB};
  // B covers the right edge of A over its full height, while the left edge has no neighbour.
  EXPECT_FALSE(Pin::canHostDock(displayA, sideBySide, DockEdge::right));
  EXPECT_TRUE(Pin::canHostDock(displayA, sideBySide, DockEdge::left));
}

// ---- guard zones

TEST(SystemDockPinGuardZones, BottomZoneOfTheOtherDisplay) {
  // For B the strip begins at 1080 - 2 = 1078 and lifts to 1077, one point above it. Its corner
  // squares are 6 points wide, so the right one begins at 3840 - 6 = 3834 and both begin at 1080 -
  // 6 = 1074.
  const std::vector<PinDisplay> displays{displayA, displayB};
  EXPECT_EQ(Pin::guardZones(displays, "A", DockEdge::bottom, {}, 2),
            std::vector<PinGuardZone>{zoneB});
  // A display named in the fourth argument gets no zone, which leaves nothing once the pinned A is
  // skipped as well.
  EXPECT_TRUE(Pin::guardZones(displays, "A", DockEdge::bottom, {"B"}, 2).empty());
  EXPECT_TRUE(Pin::guardZones(displays, "A", DockEdge::top, {}, 2).empty());
  // Nothing pinned: both displays in order.
  const auto both = Pin::guardZones(displays, "", DockEdge::bottom, {}, 2);
  // Must stop the test when it fails, because the lines below index both elements.
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].displayUUID, "A");
  EXPECT_EQ(both[1], zoneB);
}

TEST(SystemDockPinGuardZones, SidesCornersAndDepths) {
  struct Case {
    const char* name;
    std::vector<PinDisplay> displays;
    // The UUID of the display without zones. "none" belongs to no display here, so in those rows
    // all displays with a free stretch are guarded.
    std::string pinned;
    DockEdge edge;
    std::vector<PinGuardZone> expected;
  };
  // Lies left of A but is only 800 high, so it covers A's left edge from 0 to 800 and leaves 280
  // points free below.
  const PinDisplay left{"L", rect(-1000, 0, 1000, 800), false};
  // A zone has a corner only where its stretch reaches the display's own corner, to within less
  // than 0.5 points: an end at 1919.6 keeps it, one at 1919.5 does not. Corners measure 6 points,
  // but at most a quarter of the shorter side: 20 / 4 = 5 and 6 / 4 = 1.5. The strip depth of 2
  // shrinks the same way with the height, but not below 1. Left zones lift to the strip's inner
  // bound, right and bottom zones to one point inside it.
  const Case cases[] = {
      {"left edges, the lower part of A's exposed",
       {displayA, left},
       "none",
       DockEdge::left,
       {PinGuardZone{"A", DockEdge::left, rect(0, 800, 2, 280), 2, std::nullopt,
                     rect(0, 1074, 6, 6)},
        PinGuardZone{"L", DockEdge::left, rect(-1000, 0, 2, 800), -998, rect(-1000, 0, 6, 6),
                     rect(-1000, 794, 6, 6)}}},
      {"right edges: the left display's is covered",
       {displayA, left},
       "none",
       DockEdge::right,
       {PinGuardZone{"A", DockEdge::right, rect(1918, 0, 2, 1080), 1917, rect(1914, 0, 6, 6),
                     rect(1914, 1074, 6, 6)}}},
      {"right edge",
       {displayA, displayB},
       "none",
       DockEdge::right,
       {PinGuardZone{"B", DockEdge::right, rect(3838, 0, 2, 1080), 3837, rect(3834, 0, 6, 6),
                     rect(3834, 1074, 6, 6)}}},
      {"right edge, lower display leaves the top",
       {displayA, PinDisplay{"C", rect(1920, 540, 500, 1080), false}},
       "none",
       DockEdge::right,
       {PinGuardZone{"A", DockEdge::right, rect(1918, 0, 2, 540), 1917, rect(1914, 0, 6, 6),
                     std::nullopt},
        PinGuardZone{"C", DockEdge::right, rect(2418, 540, 2, 1080), 2417, rect(2414, 540, 6, 6),
                     rect(2414, 1614, 6, 6)}}},
      {"narrow display: corner 5",
       {displayA, PinDisplay{"T", rect(3000, 0, 20, 800), false}},
       "A",
       DockEdge::bottom,
       {PinGuardZone{"T", DockEdge::bottom, rect(3000, 798, 20, 2), 797, rect(3000, 795, 5, 5),
                     rect(3015, 795, 5, 5)}}},
      {"6 high: 1.5 deep",
       {displayA, PinDisplay{"S", rect(3000, 0, 100, 6), false}},
       "A",
       DockEdge::bottom,
       {PinGuardZone{"S", DockEdge::bottom, rect(3000, 4.5, 100, 1.5), 3.5,
                     rect(3000, 4.5, 1.5, 1.5), rect(3098.5, 4.5, 1.5, 1.5)}}},
      {"2 high: 1 deep",
       {displayA, PinDisplay{"S", rect(3000, 0, 100, 2), false}},
       "A",
       DockEdge::bottom,
       {PinGuardZone{"S", DockEdge::bottom, rect(3000, 1, 100, 1), 0, rect(3000, 1.5, 0.5, 0.5),
                     rect(3099.5, 1.5, 0.5, 0.5)}}},
      {"end 0.4 short of the corner keeps the corner",
       {displayA, PinDisplay{"D", rect(1919.6, 1080, 100, 100), false}},
       "D",
       DockEdge::bottom,
       {PinGuardZone{"A", DockEdge::bottom, rect(0, 1078, 1919.6, 2), 1077, rect(0, 1074, 6, 6),
                     rect(1914, 1074, 6, 6)}}},
      {"end 0.5 short of the corner has none",
       {displayA, PinDisplay{"D", rect(1919.5, 1080, 100, 100), false}},
       "D",
       DockEdge::bottom,
       {PinGuardZone{"A", DockEdge::bottom, rect(0, 1078, 1919.5, 2), 1077, rect(0, 1074, 6, 6),
                     std::nullopt}}},
      {"middle cut: inner ends have no corner",
       {displayA, PinDisplay{"D", rect(500, 1080, 800, 600), false}},
       "none",
       DockEdge::bottom,
       {PinGuardZone{"A", DockEdge::bottom, rect(0, 1078, 500, 2), 1077, rect(0, 1074, 6, 6),
                     std::nullopt},
        PinGuardZone{"A", DockEdge::bottom, rect(1300, 1078, 620, 2), 1077, std::nullopt,
                     rect(1914, 1074, 6, 6)},
        PinGuardZone{"D", DockEdge::bottom, rect(500, 1678, 800, 2), 1677, rect(500, 1674, 6, 6),
                     rect(1294, 1674, 6, 6)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No display is excluded and the wanted depth is 2, so a shallower strip in a row comes from
    // the size of the display.
    EXPECT_EQ(Pin::guardZones(c.displays, c.pinned, c.edge, {}, 2), c.expected);
  }
}

// ---- deflection

TEST(SystemDockPinDeflection, Cases) {
  // Corners on a side edge are told apart by y: the start corner ends at 6 and the end corner
  // begins at 1074.
  const PinGuardZone leftZone{"L", DockEdge::left,   rect(0, 0, 2, 1080),
                              2,   rect(0, 0, 6, 6), rect(0, 1074, 6, 6)};
  const PinGuardZone rightZone{"R",  DockEdge::right,     rect(1918, 0, 2, 540),
                               1917, rect(1914, 0, 6, 6), std::nullopt};
  // Built by hand, since guardZones yields nothing for the top edge. It shows that such a zone is
  // not widened outward and that its lift value replaces x, as for the side edges.
  const PinGuardZone topZone{"T", DockEdge::top, rect(0, 0, 100, 2), 3, std::nullopt, std::nullopt};
  // The strip of zoneB without corners, so its very ends are lifted like the middle.
  const PinGuardZone bare{"B",  DockEdge::bottom, rect(1920, 1078, 1920, 2),
                          1077, std::nullopt,     std::nullopt};
  struct Case {
    const char* name;
    std::vector<PinGuardZone> zones;
    Point point;
    Deflection expected;
  };
  // The strip reaches one point past the display edge, so y 1081 is caught and 1081.5 is not;
  // along the edge it is not widened. Corner bounds are inclusive: x 1926 = 1920 + 6 is still a
  // corner, 1926.5 is lifted. The lift moves the pointer across the edge only, from {2500, 1079}
  // to {2500, 1077}. The last number is the index of the zone, and the first zone that contains
  // the point decides.
  const Case cases[] = {
      {"start corner", {zoneB}, {1925, 1079}, Deflection::corner({1925, 1077}, 0)},
      {"start corner's far side", {zoneB}, {1926, 1079}, Deflection::corner({1926, 1077}, 0)},
      {"just past the start corner", {zoneB}, {1926.5, 1079}, Deflection::lift({1926.5, 1077}, 0)},
      {"strip", {zoneB}, {2500, 1079}, Deflection::lift({2500, 1077}, 0)},
      {"strip's top bound", {zoneB}, {2500, 1078}, Deflection::lift({2500, 1077}, 0)},
      {"widened by one point", {zoneB}, {2500, 1081}, Deflection::lift({2500, 1077}, 0)},
      {"beyond the widening", {zoneB}, {2500, 1081.5}, Deflection::none()},
      {"above the strip", {zoneB}, {2500, 1076}, Deflection::none()},
      {"end corner", {zoneB}, {3834, 1080}, Deflection::corner({3834, 1077}, 0)},
      {"before the end corner", {zoneB}, {3833.5, 1080}, Deflection::lift({3833.5, 1077}, 0)},
      {"strip's right bound", {bare}, {3840, 1079}, Deflection::lift({3840, 1077}, 0)},
      {"left of the strip", {zoneB}, {1919, 1079}, Deflection::none()},
      {"no corners: the ends lift", {bare}, {1920, 1079}, Deflection::lift({1920, 1077}, 0)},
      {"NaN x", {zoneB}, {notANumber, 1079}, Deflection::none()},
      {"NaN y", {zoneB}, {2500, notANumber}, Deflection::none()},
      {"left zone widened outward", {leftZone}, {-1, 500}, Deflection::lift({2, 500}, 0)},
      {"left zone inner bound", {leftZone}, {2, 500}, Deflection::lift({2, 500}, 0)},
      {"left zone corner by y", {leftZone}, {1, 1074}, Deflection::corner({2, 1074}, 0)},
      {"left zone start corner", {leftZone}, {0, 6}, Deflection::corner({2, 6}, 0)},
      {"right zone", {rightZone}, {1921, 300}, Deflection::lift({1917, 300}, 0)},
      {"right zone beyond widening", {rightZone}, {1921.5, 300}, Deflection::none()},
      {"right zone start corner", {rightZone}, {1919, 5}, Deflection::corner({1917, 5}, 0)},
      {"top zone is not widened", {topZone}, {50, -1}, Deflection::none()},
      {"top zone lifts across x", {topZone}, {50, 1}, Deflection::lift({3, 1}, 0)},
      {"first zone decides", {zoneB, bare}, {2500, 1079}, Deflection::lift({2500, 1077}, 0)},
      {"corner of the first zone wins over a lift of the second",
       {zoneB, bare},
       {1921, 1079},
       Deflection::corner({1921, 1077}, 0)},
      {"second zone numbered 1",
       {leftZone, zoneB},
       {2500, 1079},
       Deflection::lift({2500, 1077}, 1)},
      {"no zones", {}, {0, 0}, Deflection::none()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Deflection d = Pin::deflection(c.point, c.zones);
    EXPECT_EQ(d, c.expected);
    // A corner carries a target point as well but offers no lift target, because a corner is
    // lifted only after the grace that CornerTimer measures.
    EXPECT_EQ(d.liftTarget().has_value(),
              std::holds_alternative<Deflection::Lift>(c.expected.kind));
  }
}

TEST(SystemDockPinCornerTimer, LiftsAfterTheGraceOnly) {
  Pin::CornerTimer timer;
  // The first call inside a corner only records the time, so it cannot lift.
  EXPECT_FALSE(timer.shouldLift(true, 10, 0.15));
  EXPECT_EQ(timer.enteredAt, 10);
  EXPECT_FALSE(timer.shouldLift(true, 10.1, 0.15));
  // The grace is reached at 10.15 - 10 = 0.15; the bound itself already lifts.
  EXPECT_TRUE(timer.shouldLift(true, 10.15, 0.15));
  EXPECT_EQ(timer.enteredAt, 10) << "staying keeps the entry time";
  // Leaving the corner clears the entry time, so a later visit has to wait through the whole grace
  // again.
  EXPECT_FALSE(timer.shouldLift(false, 11, 0.15));
  EXPECT_EQ(timer, Pin::CornerTimer{});
  EXPECT_FALSE(timer.shouldLift(true, 20, 0.15));
  // A NaN time neither lifts nor disturbs the entry at 20. If it replaced or cleared that time,
  // the next call could not lift.
  EXPECT_FALSE(timer.shouldLift(true, notANumber, 0.15));
  EXPECT_TRUE(timer.shouldLift(true, 20.2)) << "the default grace is cornerGrace";
}

// ---- relocation and the Dock window

TEST(SystemDockPinRelocationPath, Cases) {
  struct Case {
    const char* name;
    PinDisplay target;
    std::vector<PinDisplay> among;
    DockEdge edge;
    // How far inside the display the path begins, measured from the edge. It is limited to half
    // the display's extent in that direction.
    double approach;
    std::optional<Pin::RelocationPath> expected;
  };
  // Only 100 high, so the approach of 200 is cut to 50 and the path begins in the middle.
  const PinDisplay small{"S", rect(0, 0, 300, 100), false};
  // The path runs straight to the last point on the display, such as from y 1080 - 200 = 880 to
  // 1079. It lies 60 points along the longest free stretch, or at half of a shorter one: 10 points
  // give 5, and 9 give 4.5, rounded to 5. A stretch of 7 is too short to host the Dock and gives
  // no path. Of two equally long stretches the first is taken.
  const Case cases[] = {
      {"whole bottom edge",
       displayA,
       {displayA, displayB},
       DockEdge::bottom,
       200,
       Pin::RelocationPath{{60, 880}, {60, 1079}}},
      {"approach limited to half the height",
       small,
       {small},
       DockEdge::bottom,
       200,
       Pin::RelocationPath{{60, 50}, {60, 99}}},
      {"10-point stretch",
       displayA,
       {displayA, PinDisplay{"D", rect(10, 1080, 2000, 500), false}},
       DockEdge::bottom,
       100,
       Pin::RelocationPath{{5, 980}, {5, 1079}}},
      {"9-point stretch rounds half away",
       displayA,
       {displayA, PinDisplay{"D", rect(9, 1080, 2000, 500), false}},
       DockEdge::bottom,
       100,
       Pin::RelocationPath{{5, 980}, {5, 1079}}},
      {"7-point stretch",
       displayA,
       {displayA, PinDisplay{"D", rect(7, 1080, 2000, 500), false}},
       DockEdge::bottom,
       100,
       std::nullopt},
      {"longest stretch, first of equals",
       displayA,
       {displayA, PinDisplay{"D", rect(100, 1080, 1720, 500), false}},
       DockEdge::bottom,
       100,
       Pin::RelocationPath{{50, 980}, {50, 1079}}},
      {"left edge",
       displayB,
       {displayB},
       DockEdge::left,
       100,
       Pin::RelocationPath{{2020, 60}, {1920, 60}}},
      {"right edge",
       displayB,
       {displayB},
       DockEdge::right,
       100,
       Pin::RelocationPath{{3740, 60}, {3839, 60}}},
      {"right edge covered", displayA, {displayA, displayB}, DockEdge::right, 100, std::nullopt},
      {"top edge", displayA, {displayA}, DockEdge::top, 100, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Pin::relocationPath(c.target, c.among, c.edge, c.approach), c.expected);
  }
}

TEST(SystemDockPinDisplayForDockWindow, WithinToleranceInEachMeasure) {
  const std::vector<PinDisplay> displays{displayA, displayB,
                                         PinDisplay{"B2", displayB.bounds, false}};
  // Off by 1, 1, 2 and 1, all within the tolerance of 2. B2 has the same bounds, but the first
  // match in the list wins.
  EXPECT_EQ(Pin::display(rect(1921, -1, 1918, 1081), displays, 2), "B");
  EXPECT_EQ(Pin::display(rect(0, 0, 1920, 1080), displays, 0), "A");
  // x is 3 off, and one measure beyond the tolerance is enough to refuse the display although the
  // others fit exactly.
  EXPECT_EQ(Pin::display(rect(1923, 0, 1920, 1080), displays, 2), std::nullopt);
  EXPECT_EQ(Pin::display(rect(1920, 0, 1920, 1077), displays, 2), std::nullopt);
  EXPECT_EQ(Pin::display(rect(0, 0, 1920, 1080), {}, 2), std::nullopt);
}

// ---- the pin plan

TEST(SystemDockPinPlan, Cases) {
  // Placed right below A, so that A's bottom edge is covered and cannot host the Dock.
  const PinDisplay under{"U", rect(0, 1080, 1920, 1080), false};
  const std::vector<PinDisplay> pair{displayA, displayB};
  // The undisturbed starting point: pinning on, separate Spaces, a bottom Dock that is not hidden,
  // and no full-screen display. The cases change single fields of a copy.
  const auto input = [&](std::optional<std::string> wanted, std::optional<std::string> seenOn) {
    return Pin::Input{true, std::move(wanted), pair, true, DockEdge::bottom, std::move(seenOn), {},
                      false};
  };
  const PinGuardZone zoneA{"A",  DockEdge::bottom,    rect(0, 1078, 1920, 2),
                           1077, rect(0, 1074, 6, 6), rect(1914, 1074, 6, 6)};
  // With A holding the Dock only B needs guarding, and the other way round.
  const std::vector<PinGuardZone> onlyB{zoneB};
  const std::vector<PinGuardZone> onlyA{zoneA};

  // The expected plan lists the state, the edge, the guard zones and the display on which space is
  // reserved for the Dock.
  struct Case {
    const char* name;
    Pin::Input input;
    Pin::Plan expected;
  };
  std::vector<Case> cases;
  cases.push_back({"holding, located",
                   input("A", "A"),
                   {Pin::State::holding("A", true), DockEdge::bottom, onlyB, "A"}});
  {
    // A hidden Dock takes no space, so nothing is reserved, but the zones stay.
    Pin::Input hidden = input("A", "A");
    hidden.systemDockHidden = true;
    cases.push_back({"holding, Dock hidden",
                     hidden,
                     {Pin::State::holding("A", true), DockEdge::bottom, onlyB, std::nullopt}});
  }
  {
    // The Dock cannot be pinned to the top, so both this orientation and a missing one are planned
    // as bottom.
    Pin::Input top = input("A", "A");
    top.orientation = DockEdge::top;
    cases.push_back({"top orientation plans the bottom",
                     top,
                     {Pin::State::holding("A", true), DockEdge::bottom, onlyB, "A"}});
    top.orientation.reset();
    cases.push_back({"no orientation plans the bottom",
                     top,
                     {Pin::State::holding("A", true), DockEdge::bottom, onlyB, "A"}});
  }
  // A display that is not in the list counts as not seen: the state becomes holding without a
  // confirmed location, while space stays reserved on the wanted display.
  cases.push_back({"Dock seen on an unknown display",
                   input("A", "X"),
                   {Pin::State::holding("A", false), DockEdge::bottom, onlyB, "A"}});
  cases.push_back({"Dock not seen",
                   input("A", std::nullopt),
                   {Pin::State::holding("A", false), DockEdge::bottom, onlyB, "A"}});
  // Without a wish the display flagged as main is taken, here A.
  cases.push_back({"wanted defaults to the main display",
                   input(std::nullopt, "A"),
                   {Pin::State::holding("A", true), DockEdge::bottom, onlyB, "A"}});
  // The Dock sits on B though A is wanted. Neither gets a zone, and space is reserved on B, where
  // the Dock really is.
  cases.push_back(
      {"displaced", input("A", "B"), {Pin::State::displaced("A", "B"), DockEdge::bottom, {}, "B"}});
  {
    // A third display shows that displacement does not switch guarding off: C is neither wanted
    // nor holding the Dock, so it keeps its zone. Its end corner begins at 3840 + 1920 - 6 = 5754.
    Pin::Input three = input("A", "B");
    three.displays.push_back(PinDisplay{"C", rect(3840, 0, 1920, 1080), false});
    cases.push_back({"displaced: the holding display is unguarded",
                     three,
                     {Pin::State::displaced("A", "B"),
                      DockEdge::bottom,
                      {PinGuardZone{"C", DockEdge::bottom, rect(3840, 1078, 1920, 2), 1077,
                                    rect(3840, 1074, 6, 6), rect(5754, 1074, 6, 6)}},
                      "B"}});
    // A full-screen display is left out of the zones, and C was the only one guarded.
    three.fullScreen = {"C"};
    cases.push_back({"full-screen display unguarded",
                     three,
                     {Pin::State::displaced("A", "B"), DockEdge::bottom, {}, "B"}});
  }
  // Z is not connected. The Dock is then held on the display where it was seen, so A is guarded
  // instead of B.
  cases.push_back({"substitute holds where the Dock is",
                   input("Z", "B"),
                   {Pin::State::substitute("Z", "B"), DockEdge::bottom, onlyA, "B"}});
  // With Z missing and the Dock not seen, the main display is the substitute.
  cases.push_back({"substitute holds on the main display",
                   input("Z", std::nullopt),
                   {Pin::State::substitute("Z", "A"), DockEdge::bottom, onlyB, "A"}});
  {
    // U covers A's bottom edge. The Dock was seen on B, which is no longer in the list, so space
    // is reserved on the main display.
    Pin::Input covered = input("A", "B");
    covered.displays = {displayA, under};
    cases.push_back({"cannot host, reserved on the main display",
                     covered,
                     {Pin::State::cannotHost("A"), DockEdge::bottom, {}, "A"}});
    // Now the Dock is seen on a listed display, and the reservation follows it there.
    covered.dockDisplayUUID = "U";
    cases.push_back({"cannot host, reserved where seen",
                     covered,
                     {Pin::State::cannotHost("A"), DockEdge::bottom, {}, "U"}});
  }
  {
    // With shared Spaces nothing is guarded and the main display is reserved. The flag in the
    // state tells whether the main display is also the wanted one: false for B, true for A below.
    Pin::Input shared = input("B", "A");
    shared.separateSpaces = false;
    cases.push_back(
        {"shared Spaces", shared, {Pin::State::mainDisplayOnly(false), DockEdge::bottom, {}, "A"}});
    shared.wantedUUID = "A";
    shared.dockDisplayUUID.reset();
    cases.push_back({"shared Spaces, main wanted",
                     shared,
                     {Pin::State::mainDisplayOnly(true), DockEdge::bottom, {}, "A"}});
  }
  {
    // Switched off, the plan still reports the actual edge but guards and reserves nothing.
    Pin::Input off = input("A", "A");
    off.enabled = false;
    off.orientation = DockEdge::left;
    cases.push_back({"off", off, {Pin::State::off(), DockEdge::left, {}, std::nullopt}});
  }
  {
    // One display leaves the Dock no place to go, so the state does not depend on the wanted A
    // being absent.
    Pin::Input single = input("A", "A");
    single.displays = {displayB};
    single.dockDisplayUUID.reset();
    cases.push_back(
        {"single display", single, {Pin::State::singleDisplay(), DockEdge::bottom, {}, "B"}});
    // Hiding removes the reservation here too.
    single.systemDockHidden = true;
    cases.push_back({"single display, Dock hidden",
                     single,
                     {Pin::State::singleDisplay(), DockEdge::bottom, {}, std::nullopt}});
    // Undone before the list is emptied, so the missing reservation comes from the empty list and
    // not from the hidden Dock.
    single.systemDockHidden = false;
    single.displays.clear();
    cases.push_back(
        {"no display", single, {Pin::State::singleDisplay(), DockEdge::bottom, {}, std::nullopt}});
  }
  {
    // B is listed first and no display is flagged as main, so a plan that went by UUID order would
    // choose A.
    Pin::Input noMainFlag = input(std::nullopt, std::nullopt);
    noMainFlag.displays = {PinDisplay{"B", displayB.bounds, false},
                           PinDisplay{"A", displayA.bounds, false}};
    cases.push_back({"first display stands in for the main one",
                     noMainFlag,
                     {Pin::State::holding("B", false), DockEdge::bottom, onlyA, "B"}});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fields are compared one by one, so a failure names the part of the plan that differs.
    const Pin::Plan plan = Pin::plan(c.input);
    EXPECT_EQ(plan.state, c.expected.state) << plan.state;
    EXPECT_EQ(plan.edge, c.expected.edge);
    EXPECT_EQ(plan.zones, c.expected.zones);
    EXPECT_EQ(plan.reservedDisplayUUID, c.expected.reservedDisplayUUID);
  }
}

}  // namespace
}  // namespace vidoduro
