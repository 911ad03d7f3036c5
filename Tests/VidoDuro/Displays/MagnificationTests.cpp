/*
 * Pins down how icons grow around the pointer and how the bar is laid out again around them. The
 * tests go from the scale of each tile, through the bounds on the total growth, to complete
 * arrangements of a plain bar, a bar with a flexible spacer and a grid of rows. An arrangement
 * holds the tile rectangles plus the start and length of the bar, so many expected lengths are the
 * unmagnified length plus the growth of the tiles. Each stage also checks that it falls back to
 * the plain layout when there is no pointer, no progress or no larger size.
 */
#include "VidoDuro/Displays/Magnification.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "VidoDuro/Displays/DockGrid.hpp"

namespace vidoduro {
namespace {

// With this metric a tile row has 7 points at each end and 5 between tiles. Five icons therefore
// take 14 + 5 x 48 + 4 x 5 = 274 points, the length that recurs below.
DockMetrics bar48() { return DockMetrics(48, 4, 0.1, 0.25, 1, std::nullopt, false); }
const std::vector<TileSlot> five(5, TileSlot::icon);

TEST(MagnificationProfile, ScalesAroundTheCursor) {
  // The icons are centred at 31, 84, 137, 190 and 243, so the pointer is on the middle of the
  // third. That one reaches the full 96 / 48 = 2 and the others mirror around it.
  const auto scales = DockGeometry::scales(five, bar48(), 137.0, 96, 1, 2);
  const std::vector<double> expected{1.034131, 1.646956, 2, 1.646956, 1.034131};
  ASSERT_EQ(scales.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(scales[i], expected[i], 1e-6) << i;
  // Progress above 1 counts as 1.
  EXPECT_EQ(DockGeometry::scales(five, bar48(), 137.0, 96, 1.7, 2), scales);
}

TEST(MagnificationProfile, OffWhenThereIsNothingToMagnify) {
  const std::vector<double> ones(5, 1.0);
  EXPECT_EQ(DockGeometry::scales(five, bar48(), std::nullopt, 96, 1, 2), ones);
  EXPECT_EQ(DockGeometry::scales(five, bar48(), 137.0, 96, 0, 2), ones);
  // A magnified size equal to the icon size leaves nothing to grow, just like a radius of 0 on the
  // next line.
  EXPECT_EQ(DockGeometry::scales(five, bar48(), 137.0, 48, 1, 2), ones);
  EXPECT_EQ(DockGeometry::scales(five, bar48(), 137.0, 96, 1, 0), ones);
  EXPECT_EQ(DockGeometry::scales(five, bar48(), 274 + 97.0, 96, 1, 2), ones);  // more than R past the end
  EXPECT_EQ(DockGeometry::scales(five, bar48(), -97.0, 96, 1, 2), ones);
  const auto base = DockGeometry::layout(five, bar48(), std::nullopt, 0, std::nullopt);
  // This overload takes rectangles that are already laid out. A negative progress counts as none.
  EXPECT_EQ(DockGeometry::scales(five, base, bar48(), 137, 96, -0.5, 2), ones);
  // Separators keep their scale; the list pairs slots and rects up to the shorter one.
  const std::vector<TileSlot> slots{TileSlot::icon, TileSlot::separator, TileSlot::icon};
  const auto laid = DockGeometry::layout(slots, bar48(), std::nullopt, 0, std::nullopt);
  const auto s = DockGeometry::scales(slots, laid, bar48(), 60, 96, 1, 2);
  EXPECT_EQ(s[1], 1);
  EXPECT_GT(s[0], 1);
  // One rectangle for three slots gives one scale, so a caller must pass as many rectangles as
  // slots to get them all.
  EXPECT_EQ(DockGeometry::scales(slots, {laid[0]}, bar48(), 60, 96, 1, 2).size(), 1u);
  // Without magnification every slot gets its 1, however few rects are given.
  EXPECT_EQ(DockGeometry::scales(slots, {laid[0]}, bar48(), 60, 96, 0, 2), std::vector<double>(3, 1.0));
  EXPECT_EQ(DockGeometry::scales(slots, {}, bar48(), 60, 48, 1, 2), std::vector<double>(3, 1.0));
  EXPECT_EQ(DockGeometry::scales(slots, {laid[0]}, bar48(), 60, 96, 1, 0), std::vector<double>(3, 1.0));
}

TEST(MagnificationBounds, SpreadGrowthAndFlexibleLimit) {
  // The spread is the sum of the extra scale over all tiles, in units of the full growth. Here it
  // equals 1 / sin(pi / 8). Two icons are capped at 2, since neither can gain more than one full
  // growth, and separators add nothing.
  EXPECT_NEAR(DockGeometry::magnificationSpread(five, bar48(), 2), 2.6131259, 1e-7);
  EXPECT_EQ(DockGeometry::magnificationSpread({TileSlot::icon, TileSlot::icon}, bar48(), 2), 2);
  EXPECT_EQ(DockGeometry::magnificationSpread({TileSlot::separator}, bar48(), 2), 0);
  EXPECT_EQ(DockGeometry::magnificationSpread(five, bar48(), 0.5), 0);
  EXPECT_EQ(DockGeometry::magnificationSpread(five, bar48(), std::nan("")), 0);
  const std::vector<TileSlot> ten(10, TileSlot::icon);
  // Growth of 96 - 48 = 48 points times the five-icon spread of 2.6131 is about 125.4; the bound
  // of 130 lies above that.
  EXPECT_EQ(DockGeometry::maxMagnificationGrowth(ten, bar48(), 96, 2), 130);
  EXPECT_EQ(DockGeometry::maxMagnificationGrowth(ten, bar48(), 48, 2), 0);
  const std::vector<TileSlot> flexible{TileSlot::icon, TileSlot::icon, TileSlot::flexibleSpacer, TileSlot::icon,
                                       TileSlot::icon};
  // Without a flexible spacer nothing can absorb growth, so the limit is the icon size itself.
  EXPECT_EQ(DockGeometry::flexibleMagnificationLimit(five, bar48(), 400), 48);
  // The content needs 250 points at least, which leaves 400 - 250 = 150 for growth. Taking off 4
  // and dividing by the spread gives about 55.9, so icons may reach about 103.9.
  EXPECT_NEAR(DockGeometry::flexibleMagnificationLimit(flexible, bar48(), 400), 48 + (150 - 4) / 2.6131259, 1e-6);
}

TEST(MagnificationArrangement, CursorContentStaysUnderTheCursor) {
  // The third icon doubles to 96 points around 137, hence 89 to 185. All icons together gain 48 x
  // 2.36217 = 113.38 points, so the bar grows to 387.38 and, by symmetry, starts half of the gain
  // before 0.
  const auto a = DockGeometry::arrangement(five, bar48(), 137.0, 96, 1, 0, std::nullopt, 2, std::nullopt,
                                           std::nullopt);
  EXPECT_NEAR(a.rects[2].start, 89, 1e-9);
  EXPECT_NEAR(a.rects[2].end(), 185, 1e-9);
  EXPECT_NEAR(a.barStart, -56.6922, 1e-4);
  EXPECT_NEAR(a.barLength, 387.3844, 1e-4);

  // At the first icon's centre, 31, the icon spans 31 - 48 = -17 to 79, and the 7 points of
  // padding put the bar's start at -24. The growth now goes mostly towards the far end.
  const auto first = DockGeometry::arrangement(five, bar48(), 31.0, 96, 1, 0, std::nullopt, 2, std::nullopt,
                                               std::nullopt);
  EXPECT_NEAR(first.rects[0].start, -17, 1e-9);
  EXPECT_NEAR(first.rects[0].end(), 79, 1e-9);
  EXPECT_NEAR(first.barStart, -24, 1e-9);
  EXPECT_NEAR(first.barLength, 354.6922, 1e-4);
  // An available length of 400 moves the whole 354.69-point bar by 24 so that it starts at 0. The
  // icon is then no longer centred under the pointer, because staying inside takes precedence.
  const auto inside = DockGeometry::arrangement(five, bar48(), 31.0, 96, 1, 0, std::nullopt, 2, std::nullopt, 400.0);
  EXPECT_NEAR(inside.barStart, 0, 1e-9);
  EXPECT_NEAR(inside.rects[0].start, 7, 1e-9);
  EXPECT_NEAR(inside.rects[0].end(), 103, 1e-9);
  // Longer than the available length: it starts at 0.
  const auto tight = DockGeometry::arrangement(five, bar48(), 137.0, 96, 1, 0, std::nullopt, 2, std::nullopt, 300.0);
  EXPECT_NEAR(tight.barStart, 0, 1e-9);
}

TEST(MagnificationArrangement, WithoutMagnificationItIsTheLayoutAtTheOrigin) {
  const auto base = DockGeometry::layout(five, bar48(), std::nullopt, 30, std::nullopt);
  const DockArrangement expected{base, 30, 274};
  // No pointer, no progress and no larger size must each give exactly the layout, including its
  // origin of 30.
  EXPECT_EQ(DockGeometry::arrangement(five, bar48(), std::nullopt, 96, 1, 30, std::nullopt, 2, std::nullopt,
                                      std::nullopt),
            expected);
  EXPECT_EQ(DockGeometry::arrangement(five, bar48(), 137.0, 96, 0, 30, std::nullopt, 2, std::nullopt, std::nullopt),
            expected);
  EXPECT_EQ(DockGeometry::arrangement(five, bar48(), 137.0, 48, 1, 30, std::nullopt, 2, std::nullopt, std::nullopt),
            expected);
}

TEST(MagnificationArrangement, FlexibleBarKeepsItsLength) {
  const std::vector<TileSlot> slots{TileSlot::icon, TileSlot::icon, TileSlot::flexibleSpacer, TileSlot::icon,
                                    TileSlot::icon};
  const DockMetrics m = bar48();
  EXPECT_EQ(DockGeometry::contentLength(slots, m), 250);
  // The spacer takes what the content leaves over on top of its own minimum: 500 - 250 + 24 = 274.
  EXPECT_EQ(DockGeometry::flexibleLength(slots, m, 500), 274);
  const auto a = DockGeometry::arrangement(slots, m, 84.0, 96, 1, 10, 500.0, 2, std::nullopt, std::nullopt);
  EXPECT_EQ(a.barLength, 500);
  EXPECT_EQ(a.barStart, 10);
  // The spacer pays for the growth. The first two icons gain about 46.5 and 39.1 points, and 274
  // less 85.6 is 188.4, so the bar keeps its 500 points and the icons beyond the spacer stay at
  // 48.
  EXPECT_NEAR(a.rects[2].length, 188.4, 0.05);
  EXPECT_NEAR(a.rects[0].length, 94.5, 0.05);
  EXPECT_NEAR(a.rects[1].length, 87.1, 0.05);
  EXPECT_EQ(a.rects[3].length, 48);
  EXPECT_EQ(a.rects[4].length, 48);
  // The bar's start is fixed, so growing icons slide away under the pointer and magnification has
  // to be centred on another point of the unmagnified bar. Here that is 46.09, which lies 39.09
  // points into the first icon; scaled by 94.5 / 48 that becomes about 77, and 7 + 77 is the
  // pointer's 84.
  const auto focus = DockGeometry::flexibleFocus(slots, m, 500, 84, 96, 1);
  EXPECT_NEAR(focus.focus, 46.09, 0.005);
  EXPECT_NEAR(focus.image(focus.focus), 84, 1e-6);  // the focus lands under the pointer
  // Without a pointer: the unmagnified stretched bar.
  const auto still = DockGeometry::flexibleArrangement(slots, m, 500, std::nullopt, 96, 1, 0, 2);
  EXPECT_EQ(still.rects[2].length, 274);
  EXPECT_EQ(still.barLength, 500);
  // A length that is not finite leaves nothing to keep: spacers at their minimum, the content's length.
  for (double unusable : {HUGE_VAL, std::nan("")}) {
    const auto loose = DockGeometry::arrangement(slots, m, 84.0, 96, 1, 10, unusable, 2, std::nullopt, std::nullopt);
    EXPECT_EQ(loose.barLength, 250);
    EXPECT_EQ(loose.barStart, 10);
    EXPECT_EQ(loose.rects[2].length, 24);
  }
}

TEST(MagnificationArrangement, PositionMapping) {
  const std::vector<AxisRect> base{{10, 10, 0, 10}, {30, 10, 0, 10}};
  const std::vector<AxisRect> scaled{{5, 20, 0, 20}, {30, 30, 0, 30}};
  // Inside a rectangle a position keeps its fraction; outside it keeps its distance to a
  // neighbour. So 4 lies 6 before the first start and maps to 5 - 6 = -1, 25 lies 5 before the
  // second start, and 45 lies 5 past the last end, giving 60 + 5 = 65.
  EXPECT_EQ(DockGeometry::mapped(4, base, scaled), -1);
  EXPECT_EQ(DockGeometry::mapped(15, base, scaled), 15);
  EXPECT_EQ(DockGeometry::mapped(25, base, scaled), 25);  // in the gap before the second rect
  EXPECT_EQ(DockGeometry::mapped(45, base, scaled), 65);
  EXPECT_EQ(DockGeometry::mapped(7, {}, {}), 7);
}

TEST(MagnificationArrangement, GridGrowsRowByRow) {
  const DockMetrics m(48, 4, 0.1, 0.25, 2, std::nullopt, false);
  const std::vector<TileSlot> six(6, TileSlot::icon);
  // Six icons in two rows make three columns. Only the row near the bar's edge grows here: the
  // second row keeps its 48-point icons, but its depth moves out to 15.87 + 81.15 + 5 = 102.02.
  const auto a = DockGrid::arrangement(six, m, 84.0, std::nullopt, 96, 1, 0, 2);
  ASSERT_EQ(a.rects.size(), 6u);
  EXPECT_NEAR(a.rects[0].depth, 15.87, 0.01);
  EXPECT_NEAR(a.rects[1].length, 81.15, 0.01);
  EXPECT_NEAR(a.rects[3].depth, 102.02, 0.01);
  EXPECT_EQ(a.rects[4].length, 48);
  EXPECT_EQ(a.rects[4].start, 60);
  // Through the entry point: the same arrangement.
  EXPECT_EQ(DockGeometry::arrangement(six, m, 84.0, 96, 1, 0, std::nullopt, 2, std::nullopt, std::nullopt), a);
  // Magnified rows are bars: the length factor lengthens their icons, also in a row that stays at
  // its unmagnified size (unlike the unmagnified grid layout, where icons are squares).
  DockMetrics longer = m;
  longer.iconLengthFactor = 1.5;
  const auto stretched = DockGrid::arrangement(six, longer, 84.0, std::nullopt, 96, 1, 0, 2);
  EXPECT_GT(stretched.rects[1].thickness, 48);
  EXPECT_NEAR(stretched.rects[1].length, 1.5 * stretched.rects[1].thickness, 1e-9);
  EXPECT_EQ(stretched.rects[4].length, 72);
  EXPECT_EQ(stretched.rects[4].start, 7 + 72 + 5);
  EXPECT_EQ(stretched.rects[4].thickness, 48);
  // Without magnification: the unmagnified grid at the origin.
  const auto still = DockGrid::arrangement(six, m, std::nullopt, std::nullopt, 96, 1, 20, 2);
  EXPECT_EQ(still.rects, DockGrid::layout(six, m, 20));
  EXPECT_EQ(still.barStart, 20);
  EXPECT_EQ(still.barLength, DockGrid::contentLength(six, m));
}

}  // namespace
}  // namespace vidoduro
