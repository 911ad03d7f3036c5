/*
 * Pins down the geometry of the window preview panel: where it opens beside the dock, how its
 * cells are arranged and when there is no panel. y grows upwards here, so a bottom bar starts at 0
 * and the first row of cells has the highest y. The expected numbers rest on fixed distances: 8
 * points to the bar and the screen edges, 12 of padding inside the panel and 10 between cells.
 * Panel frames are in screen coordinates, cells are relative to the panel.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "VidoDuro/Windows/WindowPreviewLayout.hpp"

namespace vidoduro {
namespace {

using Layout = WindowPreviewLayout;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

Rect r(double x, double y, double w, double h) { return Rect::make(x, y, w, h); }

const Rect kScreen = r(0, 0, 1440, 900);
// The panel is centred along the dock on the tile's middle: x = 600 + 28 = 628 for this tile and y
// = 400 + 28 = 428 for the left dock's. The dock's other direction is set by the bar, or by the
// tile where that reaches further.
const Rect kBottomBar = r(200, 0, 1040, 64), kBottomTile = r(600, 4, 56, 56);
const Rect kLeftBar = r(0, 200, 64, 500), kLeftTile = r(4, 400, 56, 56);

struct Arguments {
  std::int64_t windowCount;
  double thumbnailWidth;
  Rect tile, bar;
  DockEdge edge;
  Rect screen;
  bool mediaBar;
};

std::optional<Layout> compute(const Arguments& a) {
  return Layout::compute(a.windowCount, a.thumbnailWidth, a.tile, a.bar, a.edge, a.screen,
                         a.mediaBar);
}

// Cells of a grid laid out row by row from the top, `perRow` to a row.
std::vector<Rect> rowsFromTop(int count, int perRow, double xOffset, double panelHeight, double cw,
                              double ch) {
  std::vector<Rect> cells;
  for (int i = 0; i < count; ++i) {
    // With six cells to a row, index 7 falls in column 1 of row 1. In a panel 326 high with cells
    // of 200 by 146 this gives x = 12 + 210 = 222 and y = 326 - 12 - 292 - 10 = 12, the bottom
    // row.
    const int column = i % perRow, row = i / perRow;
    cells.push_back(
        r(xOffset + column * (cw + 10), panelHeight - 12 - (row + 1) * ch - row * 10, cw, ch));
  }
  return cells;
}

TEST(WindowPreviewLayout, CellSizeRoundsHalvesAwayFromZero) {
  // 2.5 gives 3 and 12.5 gives 13, where rounding halves to even would give 2 and 12.
  const std::vector<std::pair<double, Size>> cases = {
      {200, {200, 146}}, {100, {100, 84}}, {160, {160, 121}}, {2.5, {3, 24}}, {12.5, {13, 30}},
  };
  for (const auto& [width, size] : cases) {
    SCOPED_TRACE(width);
    EXPECT_EQ(Layout::cellSize(width), size);
  }
}

TEST(WindowPreviewLayout, Layouts) {
  struct Case {
    std::string name;
    Arguments arguments;
    Layout expected;
  };
  // Three cells need 3 * 200 + 2 * 10 + 2 * 12 = 644 points, which start at 628 - 322 = 306, and
  // 64 + 8 = 72 clears the bar. For fifteen windows, (1440 - 16 - 24 + 10) / 210 lets six cells
  // into a row and the panel is 1274 wide; 628 - 637 = -9 would leave the screen, so x is held at
  // 8. There are at most twelve cells, and the last one is given up to the marker when windows are
  // left over: 11 shown and 15 - 11 = 4 in overflow.
  const std::vector<Case> cases = {
      {"three windows over a bottom dock",
       {3, 200, kBottomTile, kBottomBar, DockEdge::bottom, kScreen, false},
       {r(306, 72, 644, 170),
        {r(12, 12, 200, 146), r(222, 12, 200, 146), r(432, 12, 200, 146)},
        3,
        0,
        std::nullopt}},
      {"fifteen windows: eleven shown, the twelfth cell the overflow marker, held at the left side",
       {15, 200, kBottomTile, kBottomBar, DockEdge::bottom, kScreen, false},
       {r(8, 72, 1274, 326), rowsFromTop(12, 6, 12, 326, 200, 146), 11, 4, std::nullopt}},
      {"one window with the media strip, centred across the widened panel",
       {1, 100, kBottomTile, kBottomBar, DockEdge::bottom, kScreen, true},
       {r(508, 72, 240, 152), {r(70, 56, 100, 84)}, 1, 0, r(12, 12, 216, 34)}},
      {"a left dock stacks one column from the top; 224.5 rounds to 225",
       {3, 160, kLeftTile, kLeftBar, DockEdge::left, kScreen, false},
       {r(72, 225, 184, 407),
        {r(12, 274, 160, 121), r(12, 143, 160, 121), r(12, 12, 160, 121)},
        3,
        0,
        std::nullopt}},
      {"a left dock fills columns first",
       {8, 160, kLeftTile, kLeftBar, DockEdge::left, kScreen, false},
       {r(72, 28, 354, 800),
        {r(12, 667, 160, 121), r(12, 536, 160, 121), r(12, 405, 160, 121), r(12, 274, 160, 121),
         r(12, 143, 160, 121), r(12, 12, 160, 121), r(182, 667, 160, 121), r(182, 536, 160, 121)},
        8,
        0,
        std::nullopt}},
      {"a top dock opens below the bar",
       {3, 200, r(600, 840, 56, 56), r(200, 836, 1040, 64), DockEdge::top, kScreen, false},
       {r(306, 658, 644, 170),
        {r(12, 12, 200, 146), r(222, 12, 200, 146), r(432, 12, 200, 146)},
        3,
        0,
        std::nullopt}},
      {"a right dock opens left of the bar",
       {3, 160, r(1380, 400, 56, 56), r(1376, 200, 64, 500), DockEdge::right, kScreen, false},
       {r(1184, 225, 184, 407),
        {r(12, 274, 160, 121), r(12, 143, 160, 121), r(12, 12, 160, 121)},
        3,
        0,
        std::nullopt}},
      {"the tile reaching past the bar sets the anchor",
       {1, 200, r(600, 4, 56, 90), kBottomBar, DockEdge::bottom, kScreen, false},
       {r(516, 102, 224, 170), {r(12, 12, 200, 146)}, 1, 0, std::nullopt}},
      {"when one cell fits, two windows leave only the overflow marker",
       {2, 200, r(100, 4, 56, 56), r(0, 0, 300, 64), DockEdge::bottom, r(0, 0, 300, 300), false},
       {r(16, 72, 224, 170), {r(12, 12, 200, 146)}, 0, 2, std::nullopt}},
      {"a screen of astronomical size still holds at most twelve cells",
       {20, 200, kBottomTile, kBottomBar, DockEdge::bottom, r(0, 0, 1e300, 1e300), false},
       {r(8, 72, 2534, 170), rowsFromTop(12, 12, 12, 170, 200, 146), 11, 9, std::nullopt}},
      {"a count beyond any panel overflows",
       {std::numeric_limits<std::int64_t>::max(), 200, kBottomTile, kBottomBar, DockEdge::bottom,
        kScreen, false},
       {r(8, 72, 1274, 326), rowsFromTop(12, 6, 12, 326, 200, 146), 11,
        std::numeric_limits<std::int64_t>::max() - 11, std::nullopt}},
  };
  // On a side dock a column holds (900 - 16 - 24 + 10) / 131, rounded down to 6, so eight windows
  // make columns of six and two. The media strip lies at the bottom and widens the panel to 216 +
  // 24 = 240. A single cell of 100 is then centred at (240 - 100) / 2 = 70 and sits above the
  // strip at 12 + 34 + 10 = 56.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Layout> layout = compute(c.arguments);
    // Ends the test on failure, because the lines below read the optional.
    ASSERT_TRUE(layout.has_value());
    EXPECT_EQ(layout->panelFrame, c.expected.panelFrame);
    EXPECT_EQ(layout->cells, c.expected.cells);
    EXPECT_EQ(layout->shownWindows, c.expected.shownWindows);
    EXPECT_EQ(layout->overflow, c.expected.overflow);
    EXPECT_EQ(layout->mediaBar, c.expected.mediaBar);
  }
}

TEST(WindowPreviewLayout, NoPanelWhenNothingFits) {
  // A layout that works, from which most cases change a single input. Checking it first makes sure
  // that the changed input is what removes the panel.
  const Arguments fits{3, 200, kBottomTile, kBottomBar, DockEdge::bottom, kScreen, false};
  ASSERT_TRUE(compute(fits).has_value());
  struct Case {
    std::string name;
    Arguments arguments;
  };
  const auto with = [&](auto change) {
    // Changes a copy, so fits stays intact for the next case.
    Arguments a = fits;
    change(a);
    return a;
  };
  // A side dock on a narrow screen: room for a 100-point cell, not for the 240-point media strip.
  const Arguments narrowSide{1, 100, kLeftTile, kLeftBar, DockEdge::left, r(0, 0, 280, 900), false};
  // The panel starts at 72 and has to end by 280 - 8 = 272, so it can be 200 wide: enough for 100
  // + 24, but not for the strip.
  ASSERT_TRUE(compute(narrowSide).has_value());
  // Several limits sit just past what fits. A width of 230 leaves 230 - 16 - 24 = 190 for a cell
  // of 200, and a height of 240 leaves 240 - 72 - 8 - 24 = 136 for one of 146. In the last case
  // each input is finite, but 1.7e308 + 1.7e308 exceeds the largest double, so checking the inputs
  // alone would not be enough.
  const std::vector<Case> cases = {
      {"no windows", with([](Arguments& a) { a.windowCount = 0; })},
      {"a negative count", with([](Arguments& a) { a.windowCount = -3; })},
      {"the most negative count",
       with([](Arguments& a) { a.windowCount = std::numeric_limits<std::int64_t>::min(); })},
      {"a zero thumbnail width", with([](Arguments& a) { a.thumbnailWidth = 0; })},
      {"a negative thumbnail width", with([](Arguments& a) { a.thumbnailWidth = -200; })},
      {"an infinite thumbnail width", with([](Arguments& a) { a.thumbnailWidth = inf; })},
      {"a thumbnail width that is not a number",
       with([](Arguments& a) { a.thumbnailWidth = nan; })},
      {"a thumbnail width of 1e300", with([](Arguments& a) { a.thumbnailWidth = 1e300; })},
      {"a screen exactly twice the inset wide",
       with([](Arguments& a) { a.screen = r(0, 0, 16, 900); })},
      {"a screen narrower than twice the inset",
       with([](Arguments& a) { a.screen = r(0, 0, 10, 900); })},
      {"a screen exactly twice the inset high",
       with([](Arguments& a) { a.screen = r(0, 0, 1440, 16); })},
      {"no cell fits along the dock", with([](Arguments& a) { a.screen = r(0, 0, 230, 900); })},
      {"no line fits away from the dock",
       with([](Arguments& a) { a.screen = r(0, 0, 1440, 240); })},
      {"a bar reaching past the screen leaves no room",
       with([](Arguments& a) { a.bar = r(200, 0, 1040, 2000); })},
      {"the media strip on a side dock narrower than it",
       [&] {
         Arguments a = narrowSide;
         a.mediaBar = true;
         return a;
       }()},
      {"a tile that is not a number", with([](Arguments& a) { a.tile = r(nan, 4, 56, 56); })},
      {"an infinite tile", with([](Arguments& a) { a.tile = r(600, 4, inf, 56); })},
      {"an infinite bar", with([](Arguments& a) { a.bar = r(-inf, 0, 1040, 64); })},
      {"a bar height that is not a number",
       with([](Arguments& a) { a.bar = r(200, 0, 1040, nan); })},
      {"a screen of infinite width", with([](Arguments& a) { a.screen = r(0, 0, inf, 900); })},
      {"the null rectangle as the screen", with([](Arguments& a) { a.screen = Rect::null(); })},
      {"finite rectangles whose centre or far side overflow to infinity",
       {3, 160, r(1380, 1.7e308, 56, 1.7e308), r(1376, 1e308, 64, 500), DockEdge::right,
        r(0, 1e308, 1440, 1.7e308), false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool media : {false, true}) {
      Arguments a = c.arguments;
      // Keeps the strip on for the case that sets it itself; the others run once without it and
      // once with it.
      a.mediaBar = a.mediaBar || media;
      EXPECT_EQ(compute(a), std::nullopt) << "media strip " << media;
    }
  }
}

TEST(WindowPreviewLayout, RectanglesWithNegativeSizesCountAsTheirStandardForm) {
  const auto plain =
      Layout::compute(3, 200, kBottomTile, kBottomBar, DockEdge::bottom, kScreen, false);
  // The same three rectangles, given from the opposite corner: 656 - 56 = 600 and 60 - 56 = 4 lead
  // back to the tile.
  const auto flipped = Layout::compute(3, 200, r(656, 60, -56, -56), r(1240, 64, -1040, -64),
                                       DockEdge::bottom, r(1440, 900, -1440, -900), false);
  // Two empty results would also compare equal, so the plain layout has to exist first.
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(flipped, plain);
}

}  // namespace
}  // namespace vidoduro
