/*
 * Works out tab strips as rows, columns or pop-ups from tab widths, the selected index, the dock
 * edge and the available space. The tests share one set of sizes, and the expected lengths and
 * thicknesses are sums over it, so changing a size means reworking those numbers. An empty
 * optional means that there is no strip to lay out.
 */
#include "VidoDuro/Displays/TabStripLayout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vidoduro {
namespace {

using DockGeometry::TabStripLayout;
using Form = DockGeometry::TabStripLayout::Form;

// Five tabs 450 wide in all come to 450 + 4 x 4 between them + 2 x 6 padding = 478, with a
// thickness of 22 + 2 x 6 + 8 = 42.
const DockGeometry::TabStripSizes sizes{22, 4, 6, 8, 28, 40, 160};

// A lone tab gives no layout, nor does a selection outside 0 to count - 1.
TEST(TabStripLayout, NoLayoutWithoutAChoice) {
  EXPECT_EQ(DockGeometry::tabStripLayout({80}, 0, DockEdge::bottom, {500, 100}, sizes), std::nullopt);
  EXPECT_EQ(DockGeometry::tabStripLayout({80, 90}, -1, DockEdge::bottom, {500, 100}, sizes), std::nullopt);
  EXPECT_EQ(DockGeometry::tabStripLayout({80, 90}, 2, DockEdge::left, {500, 100}, sizes), std::nullopt);
}

TEST(TabStripLayout, Rows) {
  const std::vector<double> widths{80, 120, 60, 100, 90};
  struct Case {
    std::vector<double> widths;
    std::int64_t selected;
    double available;
    TabStripLayout expected;
  };
  // A row that overflows also needs 4 + 28 at its end. With 300 available, tabs 0 and 1 take 80 +
  // 4 + 120 + 12 + 32 = 248 and tab 2 would make it 312; selected tab 3 then replaces tab 1,
  // giving 228.
  const Case cases[] = {
      {widths, 3, 478, {Form::row, {0, 1, 2, 3, 4}, widths, false, {42, 478}}},  // fits exactly
      {widths, 3, 300, {Form::row, {0, 3}, {80, 100}, true, {42, 228}}},        // tab 1 gives way to 3
      {widths, 1, 300, {Form::row, {0, 1}, {80, 120}, true, {42, 248}}},
      {{500, 600}, 1, 300, {Form::row, {1}, {256}, true, {42, 300}}},  // alone and narrowed
      {{10, -5, std::nan("")}, 0, 1000, {Form::row, {0, 1, 2}, {40, 40, 40}, false, {42, 140}}},
      {{80, 300, 60}, 2, 200, {Form::row, {0, 2}, {80, 60}, true, {42, 188}}},  // a skipped tab, later ones tried
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.available);
    EXPECT_EQ(DockGeometry::tabStripLayout(c.widths, c.selected, DockEdge::bottom, {c.available, 0}, sizes),
              c.expected);
  }
  EXPECT_EQ(DockGeometry::tabStripLayout(widths, 3, DockEdge::top, {478, 0}, sizes), cases[0].expected);
}

TEST(TabStripLayout, ColumnsAndPopUps) {
  const std::vector<double> widths{80, 120, 60};
  // The widest tab sets every width: 120 + 12 + 8 = 140 across and 3 x 22 + 2 x 4 + 12 = 86 along.
  EXPECT_EQ(DockGeometry::tabStripLayout(widths, 0, DockEdge::left, {200, 400}, sizes),
            (TabStripLayout{Form::column, {0, 1, 2}, {120, 120, 120}, false, {140, 86}}));
  // Padding leaves 100 - 12 = 88, too narrow for the 120 of a column.
  EXPECT_EQ(DockGeometry::tabStripLayout(widths, 0, DockEdge::right, {100, 400}, sizes),
            (TabStripLayout{Form::popUp, {}, {88}, false, {108, 34}}));
  EXPECT_EQ(DockGeometry::tabStripLayout(widths, 0, DockEdge::left, {10, 400}, sizes),
            (TabStripLayout{Form::popUp, {}, {0}, false, {20, 34}}));
  // One less than the 86 that the column needs.
  EXPECT_EQ(DockGeometry::tabStripLayout(widths, 0, DockEdge::left, {200, 85}, sizes)->form, Form::popUp);
}

TEST(TabStripLayout, UnusableMeasuresCountAsZero) {
  DockGeometry::TabStripSizes odd = sizes;
  odd.padding = -6;
  odd.gap = -8;
  odd.controlHeight = std::numeric_limits<double>::infinity();
  const auto layout = DockGeometry::tabStripLayout({80, 120}, 0, DockEdge::bottom, {1000, 0}, odd);
  ASSERT_TRUE(layout);
  // With padding, gap and control height at zero, 80 + 4 + 120 = 204 remains.
  EXPECT_EQ(layout->metrics, (DockGeometry::TabStripMetrics{0, 204}));
  const auto none = DockGeometry::tabStripLayout({80, 120}, 0, DockEdge::bottom, {std::nan(""), 0}, sizes);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->overflow);
  EXPECT_EQ(none->shown, (std::vector<std::int64_t>{0}));
  EXPECT_EQ(none->widths, (std::vector<double>{40}));
}

}  // namespace
}  // namespace vidoduro
