/*
 * Pins the arithmetic of a dock bar: where its slots fall, the largest icon size that fits a
 * length, where the bar sits against an edge, and how much of a display is left over. Expected
 * numbers mostly come from the metrics of bar48, whose gaps and padding are whole points. The
 * fitting tests judge a size by its content length and compare the quick search with a plain walk
 * down, one point at a time. The search itself is also run with simple conditions in place of a
 * bar.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "VidoDuro/Displays/DockGeometry.hpp"

namespace vidoduro {
namespace {

using DockGeometry::Footprint;
constexpr double inf = std::numeric_limits<double>::infinity();

// At this size the padding is 7, the gap 5 and a separator 12, so the thickness is 48 + 2 * 7 =
// 62. Tests below rely on these numbers.
DockMetrics bar48() { return DockMetrics(48, 4, 0.1, 0.25, 1, std::nullopt, false); }

const std::vector<TileSlot> mixed{TileSlot::icon,      TileSlot::icon,        TileSlot::separator,     TileSlot::icon,
                                  TileSlot::icon,      TileSlot::smallSpacer, TileSlot::flexibleSpacer};

TEST(BarLayout, ContentLayoutAndFlexibleLength) {
  const DockMetrics m = bar48();
  // Four icons make 192, the separator 12 and the two spacers 24 each, in all 252. Six gaps of 5
  // and two paddings of 7 bring it to 296.
  EXPECT_EQ(DockGeometry::contentLength(mixed, m), 296);
  const auto rects = DockGeometry::layout(mixed, m, std::nullopt, 0, std::nullopt);
  const std::vector<double> starts{7, 60, 113, 130, 183, 236, 265};
  ASSERT_EQ(rects.size(), starts.size());
  for (std::size_t i = 0; i < starts.size(); ++i) {
    EXPECT_EQ(rects[i].start, starts[i]) << i;
    EXPECT_EQ(rects[i].depth, 7);
  }
  EXPECT_EQ(rects.back().end(), 289);
  EXPECT_EQ(DockGeometry::length(rects, m), 296);
  // An empty bar keeps the length of a single icon with its padding, 48 + 14, instead of shrinking
  // to nothing.
  EXPECT_EQ(DockGeometry::length({}, m), 62);
  EXPECT_EQ(DockGeometry::contentLength({}, m), 62);
  // The spare 400 - 296 = 104 is added to the spacer's minimum of 24. At 250 nothing is spare, so
  // the minimum stays and the bar is longer than its room.
  EXPECT_EQ(DockGeometry::flexibleLength(mixed, m, 400), 128);
  EXPECT_EQ(DockGeometry::flexibleLength(mixed, m, 250), 24);
  EXPECT_EQ(DockGeometry::flexibleLength({TileSlot::icon}, m, 400), std::nullopt);
  DockMetrics grid = m;
  grid.keepsGrid = true;
  // Keeping to a grid rules out a stretched slot, so there is no flexible length even though the
  // slots hold a flexible spacer.
  EXPECT_EQ(DockGeometry::flexibleLength(mixed, grid, 400), std::nullopt);
  // The offset moves everything; a given flexible length replaces the minimum.
  const auto moved = DockGeometry::layout(mixed, m, std::nullopt, 100, 128.0);
  EXPECT_EQ(moved[0].start, 107);
  EXPECT_EQ(moved[6].length, 128);
}

TEST(BarLayout, ScalesApplyToIconsOnly) {
  DockMetrics m = bar48();
  const std::vector<TileSlot> slots{TileSlot::icon, TileSlot::separator, TileSlot::largeSpacer};
  // The separator and the spacer are given a scale of 3 to show that it is ignored.
  const std::vector<double> scales{1.5, 3, 3};
  auto rects = DockGeometry::layout(slots, m, scales, 0, std::nullopt);
  EXPECT_EQ(rects[0].thickness, 72);
  EXPECT_EQ(rects[0].length, 72);
  EXPECT_EQ(rects[1].length, 12);
  EXPECT_EQ(rects[1].thickness, 48);
  EXPECT_EQ(rects[2].length, 48);
  // The magnified icon pushes its neighbours along: padding 7, then 72, then a gap of 5 puts the
  // separator at 84.
  EXPECT_EQ(rects[1].start, 7 + 72 + 5);
  m.iconLengthFactor = 2;
  rects = DockGeometry::layout(slots, m, scales, 0, std::nullopt);
  // The factor stretches the icon along the bar only: 48 * 2 * 1.5 = 144, while the thickness
  // stays at 48 * 1.5.
  EXPECT_EQ(rects[0].length, 144);
  EXPECT_EQ(rects[0].thickness, 72);
}

// The rule as stated: lower one point at a time while above 16 and the content does not fit.
double walkedIconSize(double desired, const std::vector<TileSlot>& slots, double available, const DockMetrics& t) {
  // Candidates are whole points, so a wish of 64.7 starts at 64.
  double c = std::floor(desired);
  while (c > 16) {
    if (DockGeometry::contentLength(slots, t.withIconSize(c)) <= available) break;
    c -= 1;
  }
  // A start below 16 never enters the loop and is raised here.
  return std::max(16.0, c);
}

TEST(BarFitting, FittedIconSize) {
  const std::vector<TileSlot> ten(10, TileSlot::icon);
  struct Case {
    double desired, available, expected;
  };
  // An infinite or NaN wish gives the minimum of 16, while a huge finite one is searched like any
  // other: 1e300 in 600 points gives 53.
  const Case cases[] = {
      {64.7, 600, 53},  // 53 needs 591, 54 would need 601
      {64.7, 601, 54},
      {15.5, 600, 16},
      {64, 10, 16},  // nothing above 16 fits, and 16 does not either
      {inf, 600, 16},
      {-inf, 600, 16},
      {std::nan(""), 600, 16},
      {1e300, 600, 53},
      {1e300, inf, 1e300},                 // a start that fits is the answer, as in the walk
      {2000, 600, 53},                     // long walks are bisected
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.desired << " in " << c.available);
    EXPECT_EQ(DockGeometry::fittedIconSize(c.desired, ten, c.available, bar48()), c.expected);
  }
}

TEST(BarFitting, HugeSizesGiveTheLargestThatFits) {
  // Beyond 2^52 the walk cannot step down a point at a time; the answer is still the largest
  // (whole) size whose content fits, not a cap.
  const std::vector<TileSlot> ten(10, TileSlot::icon);
  const DockMetrics m = bar48();
  const auto fits = [&](double c) { return DockGeometry::contentLength(ten, m.withIconSize(c)) <= 1e300; };
  const double size = DockGeometry::fittedIconSize(1e300, ten, 1e300, m);
  EXPECT_GT(size, 8.9e298);  // 1e300 / (10 + 0.9 + 0.31)
  EXPECT_TRUE(fits(size));
  // The very next double no longer fits, so no larger size was passed over.
  EXPECT_FALSE(fits(std::nextafter(size, inf)));
  EXPECT_EQ(size, std::floor(size));
  // Available room of 2^52 points or so: the search below 2^52 takes over.
  const double below = DockGeometry::fittedIconSize(1e300, ten, 1e16, m);
  EXPECT_TRUE(fits(below));
  EXPECT_LE(DockGeometry::contentLength(ten, m.withIconSize(below)), 1e16);
  // Near 1e16 / 11.21, about 8.9e14, doubles still step by whole points, so one point more is a
  // true test of the largest size.
  EXPECT_GT(DockGeometry::contentLength(ten, m.withIconSize(below + 1)), 1e16);
}

TEST(BarFitting, BisectionAgreesWithTheWalk) {
  // Bisection is right only if the content never gets shorter as icons grow. Several rows, a
  // scaled layout and stretched icons vary the rounding that could upset this.
  DockMetrics grid = DockMetrics(48, 4, 0.07, 0.25, 3, 5, false);
  DockMetrics scaled = bar48().withLayoutScale(2);
  scaled.iconLengthFactor = 1.3;
  for (const DockMetrics& m : {bar48(), grid, scaled}) {
    for (double desired : {17.0, 40.0, 100.5, 700.0, 3000.0}) {
      for (double available : {0.0, 300.0, 777.0, 1500.0, 4000.0, 20000.0}) {
        SCOPED_TRACE(testing::Message() << desired << " " << available << " rows " << m.rows);
        EXPECT_EQ(DockGeometry::fittedIconSize(desired, mixed, available, m),
                  walkedIconSize(desired, mixed, available, m));
      }
    }
  }
}

TEST(BarFitting, LargestFittingMatchesTheWalkForFractionalStarts) {
  // Candidates are start - k; with none fitting the answer is the first value at or below the minimum.
  EXPECT_EQ(DockGeometry::largestFitting(20.5, 16, [](double) { return false; }), 15.5);
  // A whole start lands on 16 itself, while 20.5 above passes from 16.5 to 15.5 without touching
  // it.
  EXPECT_EQ(DockGeometry::largestFitting(20, 16, [](double) { return false; }), 16);
  EXPECT_EQ(DockGeometry::largestFitting(20.5, 16, [](double c) { return c <= 18; }), 17.5);
  // The fraction of the start is kept: stepping down from 100000.25 the candidates end in .25, so
  // the largest up to 777 is 776.25.
  EXPECT_EQ(DockGeometry::largestFitting(100000.25, 16, [](double c) { return c <= 777; }), 776.25);
  EXPECT_EQ(DockGeometry::largestFitting(100000.25, 16, [](double c) { return c <= 16.1; }), 15.25);
  // An infinite start has no fraction to keep, so the answer is the largest whole value that
  // passes.
  EXPECT_EQ(DockGeometry::largestFitting(inf, 16, [](double c) { return c <= 1e9; }), 1e9);
  // A start already below the minimum is returned as it is; raising it to 16 is left to
  // fittedIconSize.
  EXPECT_EQ(DockGeometry::largestFitting(12, 16, [](double) { return true; }), 12);
  EXPECT_EQ(DockGeometry::largestFitting(1e300, 16, [](double) { return true; }), 1e300);
  EXPECT_EQ(DockGeometry::largestFitting(1e300, 16, [](double c) { return c <= 1e20; }), 1e20);
  EXPECT_EQ(DockGeometry::largestFitting(inf, 16, [](double c) { return c <= 1e300; }), 1e300);
  EXPECT_EQ(DockGeometry::largestFitting(inf, 16, [](double c) { return c < inf; }),
            std::numeric_limits<double>::max());
  // This is 2^52, from where doubles have no fractions. The two limits, 2^52 and one less, check
  // both sides of the point where the search changes.
  EXPECT_EQ(DockGeometry::largestFitting(1e300, 16, [](double c) { return c <= 4503599627370496.0; }),
            4503599627370496.0);
  EXPECT_EQ(DockGeometry::largestFitting(1e300, 16, [](double c) { return c <= 4503599627370495.0; }),
            4503599627370495.0);
}

TEST(BarFrame, AlongAndAcrossEachEdge) {
  const Rect v = Rect::make(0, 25, 1440, 875);
  const DockMetrics m = bar48();  // thickness 62, margin 4
  struct Case {
    DockEdge edge;
    DockAlignment alignment;
    double length, inset;
    Rect expected;
  };
  // Across the edge the bar keeps the margin: 25 + 4 = 29 at the bottom and 900 - 4 - 62 = 834 at
  // the top. Along it, a bar of 1500 would be centred at -30 and is held at 0 instead, so it runs
  // over at the far end only.
  const Case cases[] = {
      {DockEdge::bottom, DockAlignment::center, 500, 0, Rect::make(470, 29, 500, 62)},
      {DockEdge::bottom, DockAlignment::center, 501, 0, Rect::make(470, 29, 501, 62)},  // 469.5 rounds up
      {DockEdge::bottom, DockAlignment::center, 1500, 0, Rect::make(0, 29, 1500, 62)},
      {DockEdge::bottom, DockAlignment::start, 500, 12, Rect::make(12, 29, 500, 62)},
      {DockEdge::bottom, DockAlignment::end, 500, 12, Rect::make(928, 29, 500, 62)},
      {DockEdge::top, DockAlignment::center, 500, 0, Rect::make(470, 834, 500, 62)},
      {DockEdge::left, DockAlignment::start, 300, 12, Rect::make(4, 588, 62, 300)},  // top less the inset
      {DockEdge::left, DockAlignment::end, 300, 12, Rect::make(4, 37, 62, 300)},
      {DockEdge::right, DockAlignment::center, 300, 0, Rect::make(1374, 313, 62, 300)},  // 312.5 -> 313
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << caseName(c.edge) << " " << caseName(c.alignment) << " " << c.length);
    EXPECT_EQ(DockGeometry::barFrame(v, c.edge, c.alignment, c.length, m, c.inset), c.expected);
  }
  // The inset is taken off both ends, of the width for a horizontal bar and of the height for a
  // vertical one.
  EXPECT_EQ(DockGeometry::availableLength(v, DockEdge::bottom, 12), 1416);
  EXPECT_EQ(DockGeometry::availableLength(v, DockEdge::left, 12), 851);
}

TEST(DisplayAreas, BarAreaAndSystemDockEdge) {
  const Rect s = Rect::make(0, 0, 1440, 900);
  // Only the strip at the top is taken from the visible frame, 900 - 875 = 25. The 70 points
  // missing at the bottom are given back to the bar.
  EXPECT_EQ(DockGeometry::barArea(s, Rect::make(0, 70, 1440, 805)), Rect::make(0, 0, 1440, 875));
  EXPECT_EQ(DockGeometry::barArea(s, Rect::make(1440, 70, 1440, 805)), s);  // another display's frame
  EXPECT_EQ(DockGeometry::barArea(s, Rect::make(0, 70, 0, 805)), s);
  EXPECT_EQ(DockGeometry::barArea(s, Rect::make(0, 70, inf, 805)), s);
  EXPECT_EQ(DockGeometry::systemDockEdge(s, Rect::make(0, 70, 1440, 805)), DockEdge::bottom);
  // A gap has to be more than 1 point to count as the system Dock.
  EXPECT_EQ(DockGeometry::systemDockEdge(s, Rect::make(0, 1, 1440, 874)), std::nullopt);  // exactly 1 point
  EXPECT_EQ(DockGeometry::systemDockEdge(s, Rect::make(70, 0, 1370, 875)), DockEdge::left);
  EXPECT_EQ(DockGeometry::systemDockEdge(s, Rect::make(0, 0, 1370, 875)), DockEdge::right);
  EXPECT_EQ(DockGeometry::systemDockEdge(s, Rect::make(0, 0, 1440, 800)), std::nullopt);  // top: never
}

TEST(DisplayAreas, ClearArea) {
  const Rect v = Rect::make(0, 0, 1000, 800);
  const std::vector<Footprint> footprints{{DockEdge::bottom, 80},   {DockEdge::bottom, 60},
                                          {DockEdge::left, 50},     {DockEdge::right, -5},
                                          {DockEdge::top, inf},     {DockEdge::top, std::nan("")}};
  // Depths on one edge do not add up: the larger of 80 and 60 counts. Negative, infinite and NaN
  // depths are passed over, so right and top stay untouched.
  EXPECT_EQ(DockGeometry::clearArea(v, footprints), Rect::make(50, 80, 950, 720));
  // Left and right ask for 1300 of 1000 points and the top for 900 of 800, so width and height
  // stop at 0 instead of turning negative.
  EXPECT_EQ(DockGeometry::clearArea(v, {{DockEdge::left, 700}, {DockEdge::right, 600}, {DockEdge::top, 900}}),
            Rect::make(700, 0, 0, 0));
  EXPECT_EQ(DockGeometry::clearArea(v, {}), v);
}

}  // namespace
}  // namespace vidoduro
