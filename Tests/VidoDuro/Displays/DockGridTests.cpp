/*
 * Checks how a dock with several rows splits its tiles and maps points back to them.
 * DockGrid::rowRanges decides which indices share a row; layout turns slots into rectangles with a
 * start along the bar and a depth across it, and the hit tests work on those rectangles. A point
 * is resolved by depth to a row first, then by its position along that row.
 */
#include "VidoDuro/Displays/DockGrid.hpp"

#include <gtest/gtest.h>

namespace vidoduro {
namespace {

// The numbers below follow from these values: spacing 5 and padding 7, so tiles and rows both
// repeat every 53 points.
DockMetrics gridMetrics(std::int64_t rows, std::optional<std::int64_t> columns = std::nullopt,
                        bool firstRowInside = false) {
  return DockMetrics(48, 4, 0.1, 0.25, rows, columns, firstRowInside);
}

std::vector<RowRange> ranges(std::initializer_list<std::pair<std::int64_t, std::int64_t>> list) {
  std::vector<RowRange> out;
  for (auto [a, b] : list) out.push_back(RowRange{a, b});
  return out;
}

TEST(DockGridRows, RowRanges) {
  struct Case {
    std::int64_t count, rows;
    std::optional<std::int64_t> columns;
    std::vector<RowRange> expected;
  };
  // A row holds the larger of the column count and the tiles needed to stay within the row limit.
  // Ten tiles in three rows need 4 each, but 6 columns make it two rows; thirty tiles in two rows
  // need 15, which overrides 12 columns. A single row ignores columns. Columns are capped at 12
  // and rows kept within 1 to 4, so 7 rows act as 4.
  const Case cases[] = {
      {10, 3, std::nullopt, ranges({{0, 4}, {4, 8}, {8, 10}})},
      {10, 3, 6, ranges({{0, 6}, {6, 10}})},
      {10, 1, 6, ranges({{0, 10}})},
      {13, 4, std::nullopt, ranges({{0, 4}, {4, 8}, {8, 12}, {12, 13}})},
      {5, 4, 20, ranges({{0, 5}})},
      {30, 2, 12, ranges({{0, 15}, {15, 30}})},
      {0, 3, std::nullopt, ranges({{0, 0}})},
      {-4, 3, std::nullopt, ranges({{0, 0}})},
      {7, 0, std::nullopt, ranges({{0, 7}})},
      {8, 7, std::nullopt, ranges({{0, 2}, {2, 4}, {4, 6}, {6, 8}})},
      {6, 3, 1, ranges({{0, 2}, {2, 4}, {4, 6}})},  // a column count below 2 is none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " tiles, " << c.rows << " rows");
    EXPECT_EQ(DockGrid::rowRanges(c.count, c.rows, c.columns), c.expected);
  }
  EXPECT_EQ(DockGrid::clampedColumns(20), 12);
  EXPECT_EQ(DockGrid::clampedColumns(0), 1);
  EXPECT_EQ(DockGrid::clampedRows(7), 4);
  EXPECT_EQ(DockGrid::clampedRows(0), 1);
}

TEST(DockGridLayout, ContentLengthIsTheLongestRow) {
  const std::vector<TileSlot> ten(10, TileSlot::icon);
  EXPECT_EQ(DockGrid::contentLength(ten, gridMetrics(3)), 221);  // rows of 221, 221 and 115
  // An empty bar still has the length of one icon with its padding, although its layout has no
  // rectangles.
  EXPECT_EQ(DockGrid::contentLength({}, gridMetrics(3)), 2 * 7 + 48);
  EXPECT_TRUE(DockGrid::layout({}, gridMetrics(3), 0).empty());
}

TEST(DockGridLayout, RowDepthsFollowTheRowsProduced) {
  const std::vector<TileSlot> ten(10, TileSlot::icon);
  // With the first row inside, the order of depths is reversed: row 0 gets 7 + 2 x 53 = 113 and
  // the last row 7. The 6-column case fills two rows of the three allowed, at 7 and 60.
  const auto inside = DockGrid::layout(ten, gridMetrics(3, std::nullopt, true), 0);
  ASSERT_EQ(inside.size(), 10u);
  EXPECT_EQ(inside[0].depth, 113);
  EXPECT_EQ(inside[3].depth, 113);
  EXPECT_EQ(inside[4].depth, 60);
  EXPECT_EQ(inside[9].depth, 7);
  const auto outside = DockGrid::layout(ten, gridMetrics(3), 0);
  EXPECT_EQ(outside[0].depth, 7);
  EXPECT_EQ(outside[8].depth, 113);
  const auto twoRows = DockGrid::layout(ten, gridMetrics(3, 6), 0);
  EXPECT_EQ(twoRows[0].depth, 7);
  EXPECT_EQ(twoRows[6].depth, 60);
  // Each row starts at the bar's start plus the padding and steps by length + spacing.
  EXPECT_EQ(outside[4].start, 7);
  EXPECT_EQ(outside[5].start, 60);
  EXPECT_EQ(DockGrid::layout(ten, gridMetrics(3), 100)[1].start, 160);
}

TEST(DockGridLayout, IconsStaySquareButContentCountsTheLengthFactor) {
  DockMetrics m = gridMetrics(2);
  m.iconLengthFactor = 1.5;
  const std::vector<TileSlot> slots{TileSlot::icon, TileSlot::separator, TileSlot::icon, TileSlot::flexibleSpacer};
  const auto rects = DockGrid::layout(slots, m, 0);
  EXPECT_EQ(rects[0].length, 48);
  EXPECT_EQ(rects[1].length, 12);
  EXPECT_EQ(rects[3].length, 24);
  // The drawn icon stays 48 long while the content counts 48 x 1.5 = 72. Row 0 with the separator
  // needs 103, so row 1 with 115 decides.
  EXPECT_EQ(DockGrid::contentLength(slots, m), 72 + 5 + 24 + 14);  // row 1: icon and flexible spacer
}

TEST(DockGridHitTests, RowAtDepth) {
  const DockMetrics m = gridMetrics(2);
  EXPECT_EQ(DockGrid::row(57, m, 2), 0);
  EXPECT_EQ(DockGrid::row(58, m, 2), 1);
  EXPECT_EQ(DockGrid::row(-30, m, 2), 0);
  // The row limit is the count passed in, not the one in the metrics: three rows give index 2
  // although the metrics say 2 rows. NaN falls to row 0.
  EXPECT_EQ(DockGrid::row(5000, m, 3), 2);
  EXPECT_EQ(DockGrid::row(200, m, 1), 0);
  EXPECT_EQ(DockGrid::row(std::nan(""), m, 3), 0);
}

TEST(DockGridHitTests, InsertionDropAndHit) {
  const DockMetrics m = gridMetrics(2);
  const std::vector<TileSlot> slots(6, TileSlot::icon);
  const auto rects = DockGrid::layout(slots, m, 0);  // rows 0..<3 at depth 7, 3..<6 at depth 60
  // Row 0's outer side is 55, row 1's inner side 60: the boundary is 57.5, which belongs outside.
  EXPECT_EQ(DockGrid::insertionIndex(70, 57.4, rects, m), 1);
  EXPECT_EQ(DockGrid::insertionIndex(70, 57.5, rects, m), 4);
  EXPECT_EQ(DockGrid::insertionIndex(0, 500, rects, m), 3);
  EXPECT_EQ(DockGrid::insertionIndex(500, 500, rects, m), 6);
  EXPECT_EQ(DockGrid::dropTarget(84, 80, rects, slots, m), DropTarget::tile(4));
  // The point is 22 from the centre of tile 4, more than a quarter of its 48 points, so it means
  // the gap before that tile.
  EXPECT_EQ(DockGrid::dropTarget(62, 80, rects, slots, m), DropTarget::gap(4));
  EXPECT_EQ(DockGrid::dropTarget(84, 57, rects, slots, m), DropTarget::gap(1));  // between the rows
  EXPECT_EQ(DockGrid::hitIndex(57, 57, rects, 5), 0);
  // Each tile also owns half of the 5-point gap around it, in both directions, so 57 still belongs
  // to tile 0 and 58 on both axes reaches tile 4.
  EXPECT_EQ(DockGrid::hitIndex(58, 58, rects, 5), 4);
  EXPECT_EQ(DockGrid::hitIndex(400, 58, rects, 5), std::nullopt);
}

}  // namespace
}  // namespace vidoduro
