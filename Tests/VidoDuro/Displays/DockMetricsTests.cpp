/*
 * Checks the lengths a dock bar is built from and the one-row geometry that uses them. DockMetrics
 * derives spacing, padding and thickness from the icon size, AxisRect places a tile along and
 * across the bar and converts it to view coordinates for an edge, and DockGeometry turns a
 * position into a tile, a gap or a drop target. Positions count from the start of the bar,
 * whichever edge it is on.
 */
#include "VidoDuro/Displays/DockMetrics.hpp"

#include <gtest/gtest.h>

#include "VidoDuro/Displays/AxisRect.hpp"
#include "VidoDuro/Displays/DockGeometry.hpp"

namespace vidoduro {
namespace {

DockMetrics metrics(double iconSize, double spacingFactor, std::int64_t rows = 1, double roundness = 0.25) {
  return DockMetrics(iconSize, 4, spacingFactor, roundness, rows, std::nullopt, false);
}

TEST(DockMetricsDerived, WorkedLengths) {
  struct Case {
    double iconSize, spacingFactor, scale;
    std::int64_t rows;
    double spacing, padding, separator, smallSpacer, thickness, rowPitch;
  };
  // A separator is a quarter of the icon size and a small spacer half of it. At size 16 the
  // separator would be 4 but is held at 9. At scale 2 each value is exactly twice that of the
  // 48-point row, because rounding happens before scaling.
  const Case cases[] = {
      {48, 0.1, 1, 1, 5, 7, 12, 24, 62, 53},
      {50, 0.05, 1, 1, 3, 8, 13, 25, 66, 53},  // 2.5 -> 3 and 12.5 -> 13: halves away from zero
      {16, 0.1, 1, 1, 2, 6, 9, 8, 28, 18},     // the minimums
      {96, 0.1, 2, 1, 10, 14, 24, 48, 124, 106},  // rounded in units of the layout scale
      {64, 0.1, 1, 3, 6, 10, 16, 32, 224, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "icon " << c.iconSize << " scale " << c.scale);
    const DockMetrics m = metrics(c.iconSize, c.spacingFactor, c.rows).withLayoutScale(c.scale);
    EXPECT_EQ(m.spacing(), c.spacing);
    EXPECT_EQ(m.padding(), c.padding);
    EXPECT_EQ(m.separatorLength(), c.separator);
    EXPECT_EQ(m.smallSpacerLength(), c.smallSpacer);
    // Thickness is rows x icon + (rows - 1) x spacing + 2 x padding, so three rows of 64 give 192
    // + 12 + 20 = 224.
    EXPECT_EQ(m.thickness(), c.thickness);
    EXPECT_EQ(m.rowPitch(), c.rowPitch);
  }
}

// The radius is roundness x thickness, 0.25 x 62 = 15.5; at roundness 1 it would be 62 and is
// limited to 31.
TEST(DockMetricsDerived, CornerRadiusIsCappedAtHalfTheThickness) {
  EXPECT_EQ(metrics(48, 0.1, 1, 0.25).cornerRadius(), 15.5);
  EXPECT_EQ(metrics(48, 0.1, 1, 1).cornerRadius(), 31);
}

TEST(DockMetricsInit, ClampsRowsButTheSetterDoesNot) {
  EXPECT_EQ(metrics(48, 0.1, 0).rows, 1);
  EXPECT_EQ(metrics(48, 0.1, -5).rows, 1);
  EXPECT_EQ(metrics(48, 0.1, 9).rows, 4);
  DockMetrics m = metrics(48, 0.1);
  m.rows = 9;
  EXPECT_EQ(m.rows, 9);
  EXPECT_EQ(m.thickness(), 9 * 48 + 8 * 5 + 14);  // the stored count, as it is
  m.rows = 0;
  // thickness() applies its formula without limits of its own: no icons and minus one spacing.
  // Code that assigns `rows` directly has to keep it in range itself.
  EXPECT_EQ(m.thickness(), -5 + 14);
  m.rows = 9;
  EXPECT_TRUE(m.isGrid());
  EXPECT_EQ(m.layoutScale(), 1);
  EXPECT_EQ(m.iconLengthFactor, 1);
  EXPECT_FALSE(metrics(48, 0.1).isGrid());
  m = metrics(48, 0.1);
  // This flag keeps grid behaviour for a bar that has just one row.
  m.keepsGrid = true;
  EXPECT_TRUE(m.isGrid());
}

TEST(DockMetricsLength, SlotLengths) {
  DockMetrics m = metrics(40, 0.1);
  m.iconLengthFactor = 1.5;
  EXPECT_EQ(m.length(TileSlot::icon), 60);
  // The length factor applies to icons only; a large spacer stays at the plain icon size.
  EXPECT_EQ(m.length(TileSlot::largeSpacer), 40);
  EXPECT_EQ(m.length(TileSlot::separator), m.separatorLength());
  EXPECT_EQ(m.length(TileSlot::smallSpacer), 20);
  EXPECT_EQ(m.length(TileSlot::flexibleSpacer), 20);
}

TEST(AxisSpace, ViewRectAndAxisPointAreInverse) {
  const AxisRect tile{10, 48, 7, 48};
  const Size view{300, 200};
  struct Case {
    DockEdge edge;
    Rect expected;
    DockGeometry::AxisPoint cornerAxis;  // axisPoint of the view rect's bottom-left corner
  };
  // On the side edges the bar runs downwards from the top, so a start of 10 becomes y = 200 - 10 -
  // 48 = 142. Converting the bottom-left corner back therefore gives the tile's end, 58, on those
  // edges; on the top and right it gives the far depth, 7 + 48 = 55.
  const Case cases[] = {
      {DockEdge::bottom, Rect::make(10, 7, 48, 48), {10, 7}},
      {DockEdge::top, Rect::make(10, 145, 48, 48), {10, 55}},
      {DockEdge::left, Rect::make(7, 142, 48, 48), {58, 7}},
      {DockEdge::right, Rect::make(245, 142, 48, 48), {58, 55}},  // (end, depth + thickness)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(caseName(c.edge));
    const Rect r = tile.viewRect(c.edge, view);
    EXPECT_EQ(r, c.expected);
    EXPECT_EQ(DockGeometry::axisPoint(r.origin, c.edge, view), c.cornerAxis);
  }
}

TEST(BarHitTests, HalfOpenIntervalsAndSplitGaps) {
  const std::vector<AxisRect> rects{{7, 48, 7, 48}, {60, 48, 7, 48}, {113, 12, 7, 48}};
  EXPECT_EQ(DockGeometry::tileIndex(7, rects), 0);
  EXPECT_EQ(DockGeometry::tileIndex(55, rects), std::nullopt);  // exactly at the end of tile 0
  EXPECT_EQ(DockGeometry::tileIndex(60, rects), 1);
  EXPECT_EQ(DockGeometry::tileIndex(6.99, rects), std::nullopt);
  // Unlike tileIndex, hitIndex splits the gap between tiles in the middle, at 57.5. After the last
  // tile, which ends at 125, it reaches to 127.5, so 128 hits nothing.
  EXPECT_EQ(DockGeometry::hitIndex(57.4, rects, 5), 0);
  EXPECT_EQ(DockGeometry::hitIndex(57.5, rects, 5), 1);
  EXPECT_EQ(DockGeometry::hitIndex(128, rects, 5), std::nullopt);
  EXPECT_EQ(DockGeometry::insertionIndex(0, rects), 0);
  EXPECT_EQ(DockGeometry::insertionIndex(31, rects), 0);  // at a centre: not strictly after it
  EXPECT_EQ(DockGeometry::insertionIndex(32, rects), 1);
  EXPECT_EQ(DockGeometry::insertionIndex(500, rects), 3);
}

TEST(BarHitTests, ReorderGap) {
  // If the second argument is above the third, the gap after it is used (5 gives 6); if below, the
  // gap before it (2 stays 2). When one is absent or both are equal, the first argument is
  // returned unchanged.
  EXPECT_EQ(DockGeometry::reorderGap(3, 5, 2), 6);
  EXPECT_EQ(DockGeometry::reorderGap(3, 2, 5), 2);
  EXPECT_EQ(DockGeometry::reorderGap(3, std::nullopt, 2), 3);
  EXPECT_EQ(DockGeometry::reorderGap(3, 2, std::nullopt), 3);
  EXPECT_EQ(DockGeometry::reorderGap(3, 4, 4), 3);
}

TEST(BarHitTests, DropTargetMiddleHalfOfIcons) {
  const std::vector<AxisRect> rects{{7, 48, 7, 48}, {60, 12, 7, 48}, {77, 48, 7, 48}};
  const std::vector<TileSlot> slots{TileSlot::icon, TileSlot::separator, TileSlot::icon};
  struct Case {
    double at;
    DropTarget expected;
  };
  // Icon 0 has its centre at 31 and accepts drops from 19 to 43, both ends included. Outside that
  // range the side of the centre decides which gap is meant, as in insertionIndex.
  const Case cases[] = {
      {31, DropTarget::tile(0)},
      {31 + 12, DropTarget::tile(0)},  // exactly a quarter of the length from the centre
      {31 - 12, DropTarget::tile(0)},
      {43.01, DropTarget::gap(1)},
      {18.99, DropTarget::gap(0)},
      {66, DropTarget::gap(1)},  // a separator always gives a gap
      {5, DropTarget::gap(0)},
      {101, DropTarget::tile(2)},
      {200, DropTarget::gap(3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    EXPECT_EQ(DockGeometry::dropTarget(c.at, rects, slots), c.expected);
  }
}

}  // namespace
}  // namespace vidoduro
