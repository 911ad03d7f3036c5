/*
 * Exercises the rules that cut a window back so it no longer reaches under a dock, together with
 * the neighbouring rules for attempt counting, display overflow, overlap and opacity. y grows
 * downwards here, so the bottom dock's strip starts at y 990. Most tests walk a table of named
 * cases over the same four zones on a 1920 by 1080 display. The whole path runs through planned
 * into A::plan, and the rule for a single edge is also tested by itself with its limits passed in.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "VidoDuro/Content/DockConfigTestSupport.hpp"
#include "VidoDuro/Content/DockFloat.hpp"
#include "VidoDuro/Content/DockZone.hpp"
#include "VidoDuro/Windows/AvoidanceAttempts.hpp"
#include "VidoDuro/Windows/WindowAvoidance.hpp"
#include "VidoDuro/Windows/WindowOverlap.hpp"

namespace vidoduro {
namespace {

namespace A = WindowAvoidance;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

Rect R(double x, double y, double w, double h) { return Rect::make(x, y, w, h); }

const Rect kDisplay = R(0, 0, 1920, 1080);
// Each zone holds the display, the strip along the edge, the bar inside that strip and the edge.
// Windows are cut to the bar plus a gap of 4, not to the strip: here 1000 - 4 = 996, for the left
// dock 10 + 70 + 4 = 84, for the right one 1840 - 4 = 1836.
const AvoidanceZone kBottom{kDisplay, R(0, 990, 1920, 90), R(600, 1000, 720, 70), DockEdge::bottom};
const AvoidanceZone kLeft{kDisplay, R(0, 0, 90, 1080), R(10, 300, 70, 480), DockEdge::left};
const AvoidanceZone kTop{kDisplay, R(0, 0, 1920, 90), R(600, 10, 720, 70), DockEdge::top};
const AvoidanceZone kRight{kDisplay, R(1830, 0, 90, 1080), R(1840, 300, 70, 480), DockEdge::right};

std::optional<Rect> planned(const Rect& window, const std::vector<AvoidanceZone>& zones) {
  // A fresh, empty record for each call, so no earlier placement can protect the window and the
  // result depends on the frame and the zones alone.
  ExternalPlacements none;
  const auto p = A::plan(window, 42, zones, none, 1000);
  if (p) EXPECT_TRUE(sameRect(p->display, kDisplay));
  return p ? std::optional<Rect>(p->frame) : std::nullopt;
}

TEST(WindowAvoidancePlan, BottomDockShrinksWindowsThatReachIt) {
  struct Case {
    const char* name;
    Rect window;
    std::optional<Rect> expected;
  };
  // A window is cut when it ends within 2 points of y 1080 and shares some width with the bar. Its
  // new height is 996 minus its top: 996 - 25 = 971 and 996 - 700 = 296, while 996 - 800 = 196 is
  // under the minimum of 240 and gives no plan. A bottom at 1078 still counts as reaching, one at
  // 1000 does not.
  const Case cases[] = {
      {"full height", R(0, 25, 1920, 1055), R(0, 25, 1920, 971)},
      {"lower part", R(0, 700, 1920, 380), R(0, 700, 1920, 296)},
      {"would keep only 196 points", R(0, 800, 1920, 280), std::nullopt},
      {"ends at 1000, not within 2 of the zone's bottom", R(0, 25, 1920, 975), std::nullopt},
      {"ends 2 points short of the zone's bottom", R(0, 25, 1920, 1053), R(0, 25, 1920, 971)},
      {"beside the bar", R(0, 25, 500, 1055), std::nullopt},
      {"given with negative sizes", R(1920, 1080, -1920, -1055), R(0, 25, 1920, 971)},
      {"midpoint on no display with docks", R(2000, 25, 1920, 1055), std::nullopt},
      {"NaN frame", R(kNaN, 25, 1920, 1055), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = planned(c.window, {kBottom});
    EXPECT_EQ(got.has_value(), c.expected.has_value());
    // The presence check above does not end the test when it fails, so both optionals are tested
    // again before they are read.
    if (got && c.expected) EXPECT_TRUE(sameRect(*got, *c.expected)) << *got;
  }
}

TEST(WindowAvoidancePlan, DocksOnSeveralEdgesTakeTheirPartInEitherOrder) {
  for (const auto& zones :
       {std::vector<AvoidanceZone>{kBottom, kLeft}, std::vector<AvoidanceZone>{kLeft, kBottom}}) {
    SCOPED_TRACE(zones.front().edge == DockEdge::bottom ? "bottom first" : "left first");
    // The left dock moves x to 84 and leaves 1920 - 84 = 1836 of width, the bottom dock leaves 971
    // of height. Neither cut may undo or block the other, whichever comes first.
    EXPECT_EQ(planned(R(0, 25, 1920, 1055), zones), R(84, 25, 1836, 971));
  }
  // All four edges: the top and right docks take theirs too.
  EXPECT_EQ(planned(R(0, 0, 1920, 1080), {kTop, kRight, kBottom, kLeft}), R(84, 84, 1752, 912));
}

TEST(WindowAvoidancePlan, ProtectedWindowIsLeftAloneAndConfirmed) {
  ExternalPlacements placements;
  placements.record(42, R(0, 25, 1920, 1055), 999);
  // The window stands one point away from the recorded frame and still counts as the placed one.
  // The call also changes placements, since the entry reads as confirmed afterwards.
  EXPECT_EQ(A::plan(R(1, 25, 1920, 1055), 42, {kBottom}, placements, 1000), std::nullopt);
  ASSERT_EQ(placements.entries.size(), 1u);
  EXPECT_TRUE(placements.entries[0].confirmed);
  // Another process's window at the same frame is moved.
  const auto other = A::plan(R(0, 25, 1920, 1055), 43, {kBottom}, placements, 1000);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->frame, R(0, 25, 1920, 971));
}

TEST(WindowAvoidanceRule, EachEdgeAsItsTableSays) {
  struct Case {
    const char* name;
    Rect window;
    AvoidanceZone zone;
    std::optional<Rect> expected;
  };
  const Case cases[] = {
      {"top", R(100, 0, 1000, 800), kTop, R(100, 84, 1000, 716)},
      {"top, not reaching", R(100, 3, 1000, 800), kTop, std::nullopt},
      {"top, beside the bar", R(1400, 0, 400, 800), kTop, std::nullopt},
      {"right", R(100, 100, 1820, 800), kRight, R(100, 100, 1736, 800)},
      {"right, too narrow left", R(1600, 100, 320, 800), kRight, std::nullopt},
      {"right, above the bar", R(100, 0, 1820, 300), kRight, std::nullopt},
      {"left", R(0, 100, 1000, 800), kLeft, R(84, 100, 916, 800)},
      {"left, starting right of the line", R(84, 100, 1000, 800), kLeft, std::nullopt},
      {"bottom, already clear", R(0, 25, 1920, 971), kBottom, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The last three arguments are the gap to the bar, the reach to the edge and the least size
    // kept. With the right dock, a window at x 1600 would keep 1836 - 1600 = 236, below 240, so
    // nothing is returned. The window ending at y 300 only touches the bar, which starts there,
    // and is left alone too.
    EXPECT_EQ(A::adjustedFrame(c.window, c.zone.zone, c.zone.bar, c.zone.edge, 4, 2, 240),
              c.expected);
  }
}

TEST(WindowAvoidanceZone, OnlyEdgeAttachedDocksHaveOne) {
  DockConfig dock = testing::plainDock();
  dock.edge = DockEdge::left;
  EXPECT_EQ(A::zone(dock, kDisplay, kLeft.zone, kLeft.bar), kLeft);
  // The edge is still left in both variants below, so the edge alone does not decide: a floating
  // part or a zone in the config is enough to yield no avoidance zone.
  DockConfig floating = dock;
  floating.floating = DockFloat{};
  EXPECT_EQ(A::zone(floating, kDisplay, kLeft.zone, kLeft.bar), std::nullopt);
  DockConfig zoned = dock;
  zoned.zone = DockZone(R(0, 0, 0.5, 0.5));
  EXPECT_EQ(A::zone(zoned, kDisplay, kLeft.zone, kLeft.bar), std::nullopt);
}

TEST(WindowAvoidanceOverflow, OnePointOfSlack) {
  // The frame may stand out by one point: -1 and 1081 pass, -1.5 and 1081.5 do not. A frame with
  // NaN or a null display counts as overflowing.
  EXPECT_FALSE(A::overflowsDisplay(R(-1, 0, 1921, 1081), kDisplay));
  EXPECT_TRUE(A::overflowsDisplay(R(-1.5, 0, 1000, 500), kDisplay));
  EXPECT_TRUE(A::overflowsDisplay(R(0, 0, 1000, 1081.5), kDisplay));
  EXPECT_FALSE(A::overflowsDisplay(R(100, 100, 10, 10), kDisplay));
  EXPECT_TRUE(A::overflowsDisplay(R(kNaN, 100, 10, 10), kDisplay));
  EXPECT_TRUE(A::overflowsDisplay(R(100, 100, 10, 10), Rect::null()));
}

TEST(AvoidanceAttemptsCount, ThreeTriesPerProcessAndFrame) {
  // One frame and one count are kept per process. A different frame replaces both, so the 970
  // frame starts at 1, and going back to the 971 frame brings three more tries.
  AvoidanceAttempts attempts;
  const Rect f = R(0, 25, 1920, 971);
  EXPECT_TRUE(attempts.allows(1, f));
  EXPECT_TRUE(attempts.allows(1, f));
  EXPECT_TRUE(attempts.allows(1, R(1920, 996, -1920, -971)));  // the same rectangle
  EXPECT_FALSE(attempts.allows(1, f));
  EXPECT_FALSE(attempts.allows(1, f));
  EXPECT_TRUE(attempts.allows(2, f));  // another process counts apart
  EXPECT_TRUE(attempts.allows(1, R(0, 25, 1920, 970)));
  EXPECT_EQ(attempts.tried.at(1).count, 1);
  EXPECT_TRUE(attempts.allows(1, f));  // a new count for the old frame too
  EXPECT_TRUE(attempts.allows(1, f));
  EXPECT_TRUE(attempts.allows(1, f));
  EXPECT_FALSE(attempts.allows(1, f));
  attempts.clear(1);
  EXPECT_TRUE(attempts.allows(1, f));
  attempts.clear(99);  // nothing to forget
}

TEST(AvoidanceAttemptsCount, Generations) {
  AvoidanceAttempts attempts;
  // Generation 0 is the latest until something arrives. arrived moves on by one and returns the
  // new number, so a holder of 1 is outdated once 2 has been handed out.
  EXPECT_TRUE(attempts.isLatest(0));
  EXPECT_EQ(attempts.arrived(), 1);
  EXPECT_EQ(attempts.arrived(), 2);
  EXPECT_FALSE(attempts.isLatest(1));
  EXPECT_TRUE(attempts.isLatest(2));
}

TEST(WindowOverlapTest, OnlyOrdinaryWindowsWithAreaCount) {
  const Rect dock = R(600, 1000, 720, 70);
  const Rect over = R(500, 900, 400, 200);
  struct Case {
    const char* name;
    WindowInfo window;
    bool overlaps;
  };
  // The window fields are layer, bounds, alpha and process id. dock and over share x 600 to 900 by
  // y 1000 to 1070. A window that ends at y 1000 or has no width shares no area with the dock.
  const Case cases[] = {
      {"ordinary", {0, over, 1, 7}, true},
      {"negative size over the dock", {0, R(900, 1100, -400, -200), 1, 7}, true},
      {"layer 25", {25, over, 1, 7}, false},
      {"alpha 0", {0, over, 0, 7}, false},
      {"alpha NaN", {0, over, kNaN, 7}, false},
      {"alpha infinite", {0, over, kInf, 7}, false},
      {"pid 0", {0, over, 1, 0}, false},
      {"ignored pid", {0, over, 1, 9}, false},
      {"touching the dock's edge", {0, R(500, 900, 400, 100), 1, 7}, false},
      {"infinite bounds", {0, Rect::infinite(), 1, 7}, false},
      {"null bounds", {0, Rect::null(), 1, 7}, false},
      {"non-finite bounds", {0, R(500, 900, kInf, 200), 1, 7}, false},
      {"width 0", {0, R(700, 900, 0, 200), 1, 7}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WindowOverlap::intersects(dock, {c.window}, {9}), c.overlaps);
  }
  // The layer 25 window comes first and is passed over without ending the search; the second
  // window decides.
  EXPECT_TRUE(WindowOverlap::intersects(dock, {{25, over, 1, 7}, {0, over, 1, 7}}, {}));
  for (const Rect& unusable :
       {Rect::infinite(), Rect::null(), R(0, 0, 0, 10), R(kNaN, 0, 10, 10)}) {
    SCOPED_TRACE(::testing::PrintToString(unusable));
    EXPECT_FALSE(WindowOverlap::intersects(unusable, {{0, over, 1, 7}}, {}));
  }
}

TEST(WindowOverlapTest, OpacityOnlyFadesInOneCombination) {
  int faded = 0;
  for (int bits = 0; bits < 32; ++bits) {
    // The 32 numbers cover each setting of the five flags once. Only bits = 3, with the first two
    // set and the rest clear, gives 0.35, and the count at the end confirms that this branch was
    // reached.
    const bool e = bits & 1, o = bits & 2, i = bits & 4, rt = bits & 8, ic = bits & 16;
    const double opacity = WindowOverlap::opacity(e, o, i, rt, ic);
    SCOPED_TRACE(bits);
    if (e && o && !i && !rt && !ic) {
      EXPECT_EQ(opacity, 0.35);
      ++faded;
    } else {
      EXPECT_EQ(opacity, 1.0);
    }
  }
  EXPECT_EQ(faded, 1);
}

}  // namespace
}  // namespace vidoduro
