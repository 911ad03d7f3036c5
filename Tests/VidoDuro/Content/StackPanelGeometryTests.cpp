/*
 * Pins down in exact numbers where a panel or a fan of icons goes beside a Dock tile on the
 * bottom, top, left and right edges. Coordinates grow upwards, so a tile at the bottom gets its
 * panel at a larger y. The function panel yields one frame and a notch position, fanCapacity tells
 * how many rows fit, and fan lays out the rows it is asked for without holding itself to that
 * capacity. The last tests cover empty, non-finite and huge input, where the answers must stay
 * finite and bounded.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "VidoDuro/Content/StackPanelGeometry.hpp"

namespace vidoduro {
namespace {

namespace G = StackPanelGeometry;
using E = DockEdge;

const Rect screen = Rect::make(0, 0, 1000, 800);  // inset by the margin: 8...992 by 8...792

TEST(StackPanel, PlacementOnEachEdge) {
  struct Case {
    const char* name;
    Rect anchor;
    E edge;
    Size content;
    Rect visible;
    double cornerRadius;
    Rect frame;
    double notch;
  };
  // The panel starts 8 points from the tile, is centred on it, then pushed inside the inset
  // screen. In the first case the tile centre is 970, so the frame would start at 820 but is held
  // at 992 - 300 = 692. The notch is the tile centre measured from the frame's start, 970 - 692 =
  // 278. It stays at least the corner radius plus 10 from either end: with radius 30 the notch at
  // 32 moves to 40. A side of 40 is shorter than twice 22, so the notch falls back to the middle.
  const Case cases[] = {
      {"bottom, pushed left from the right edge, notch kept clear of the corner",
       Rect::make(950, 0, 40, 40),
       E::bottom,
       {300, 200},
       screen,
       12,
       Rect::make(692, 48, 300, 200),
       278},
      {"bottom, centred",
       Rect::make(480, 0, 40, 40),
       E::bottom,
       {300, 200},
       screen,
       12,
       Rect::make(350, 48, 300, 200),
       150},
      {"bottom, 40 long: notch in the middle",
       Rect::make(950, 0, 40, 40),
       E::bottom,
       {40, 100},
       screen,
       12,
       Rect::make(950, 48, 40, 100),
       20},
      {"bottom, 40 long at the left",
       Rect::make(0, 0, 10, 40),
       E::bottom,
       {40, 100},
       screen,
       12,
       Rect::make(8, 48, 40, 100),
       20},
      {"bottom, no room: depth 0, still gap from the tile",
       Rect::make(100, 790, 40, 40),
       E::bottom,
       {200, 200},
       screen,
       12,
       Rect::make(20, 838, 200, 0),
       100},
      {"bottom, taller than the room",
       Rect::make(480, 0, 40, 40),
       E::bottom,
       {100, 5000},
       screen,
       12,
       Rect::make(450, 48, 100, 744),
       50},
      {"bottom, half rounds away from zero",
       Rect::make(130.5, 0, 40, 40),
       E::bottom,
       {100, 100},
       screen,
       0,
       Rect::make(101, 48, 100, 100),
       49.5},
      {"bottom, negative half rounds away from zero",
       Rect::make(-70.5, 0, 40, 40),
       E::bottom,
       {100, 100},
       Rect::make(-1000, 0, 2000, 800),
       0,
       Rect::make(-101, 48, 100, 100),
       50.5},
      {"top",
       Rect::make(480, 760, 40, 40),
       E::top,
       {200, 300},
       screen,
       12,
       Rect::make(400, 452, 200, 300),
       100},
      {"left",
       Rect::make(0, 380, 40, 40),
       E::left,
       {250, 500},
       screen,
       12,
       Rect::make(48, 150, 250, 500),
       250},
      {"right, pushed up from the bottom",
       Rect::make(960, 20, 40, 40),
       E::right,
       {250, 500},
       screen,
       12,
       Rect::make(702, 8, 250, 500),
       32},
      {"right, larger corners",
       Rect::make(960, 20, 40, 40),
       E::right,
       {250, 500},
       screen,
       30,
       Rect::make(702, 8, 250, 500),
       40},
      {"negative content counts as empty",
       Rect::make(480, 0, 40, 40),
       E::bottom,
       {-50, -50},
       screen,
       12,
       Rect::make(500, 48, 0, 0),
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const G::Placement placement = G::panel(c.anchor, c.edge, c.content, c.visible, c.cornerRadius);
    // Frames are compared exactly because their origins are rounded to whole points: 100.5 becomes
    // 101. The notch is measured from the rounded origin, so it keeps the fraction, 150.5 - 101 =
    // 49.5.
    EXPECT_EQ(placement.frame, c.frame);
    EXPECT_DOUBLE_EQ(placement.notch, c.notch);
  }
}

TEST(StackFan, CapacityOnEachEdge) {
  struct Case {
    const char* name;
    Rect anchor;
    E edge;
    Rect visible;
    std::int64_t expected;
  };
  // A row takes 58 points. In the first case room runs from 484 + 8 = 492 to 792, and 300 / 58
  // gives 5 whole rows; the result stops at 12 however much room there is. On the left and right
  // the first row is centred on the tile instead of beyond it: from 400, seven centres reach 748,
  // and an eighth at 806 would leave the screen.
  const Case cases[] = {
      {"bottom, 300 points of room", Rect::make(480, 444, 40, 40), E::bottom, screen, 5},
      {"bottom, 10 000 points", Rect::make(480, 0, 40, 40), E::bottom,
       Rect::make(0, 0, 1000, 10056), 12},
      {"bottom, negative room", Rect::make(480, 900, 40, 40), E::bottom, screen, 0},
      {"bottom, exactly one row", Rect::make(480, 686, 40, 40), E::bottom, screen, 1},
      {"bottom, just short of one row", Rect::make(480, 686.5, 40, 40), E::bottom, screen, 0},
      {"top", Rect::make(480, 308, 40, 40), E::top, screen, 5},
      {"left", Rect::make(0, 380, 40, 40), E::left, screen, 7},
      {"right, near the top", Rect::make(960, 740, 40, 40), E::right, screen, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(G::fanCapacity(c.anchor, c.edge, c.visible), c.expected);
  }
}

TEST(StackFan, OneEntryOnEachEdge) {
  struct Case {
    const char* name;
    Rect anchor;
    E edge;
    Rect icon;
    Rect row;
    bool labelsOnLeft;
  };
  // A row is 276 long and includes its 48-point icon, so the label side decides which end the icon
  // takes. With labels on the left the row ends at the icon's right edge, 524 - 276 = 248. For the
  // tile centred at 100 that would give 124 - 276 = -152, outside the screen, so the labels go
  // right.
  const Case cases[] = {
      {"bottom, ample room: bends right, labels left", Rect::make(480, 0, 40, 40), E::bottom,
       Rect::make(476, 53, 48, 48), Rect::make(248, 53, 276, 48), true},
      {"bottom near the left edge: bends left, labels right", Rect::make(80, 0, 40, 40), E::bottom,
       Rect::make(76, 53, 48, 48), Rect::make(76, 53, 276, 48), false},
      {"top", Rect::make(480, 760, 40, 40), E::top, Rect::make(476, 699, 48, 48),
       Rect::make(248, 699, 276, 48), true},
      {"left", Rect::make(0, 380, 40, 40), E::left, Rect::make(48, 376, 48, 48),
       Rect::make(48, 376, 276, 48), false},
      {"right", Rect::make(960, 380, 40, 40), E::right, Rect::make(904, 376, 48, 48),
       Rect::make(676, 376, 276, 48), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const G::Fan fan = G::fan(c.anchor, c.edge, 1, screen);
    // With a single entry the fan's frame is that row itself.
    EXPECT_EQ(fan, (G::Fan{{c.row}, {c.icon}, c.labelsOnLeft, c.row}));
  }
  // The icon's centre lies on the tile's centre line, gap plus half a row pitch above its top.
  const Rect icon = G::fan(Rect::make(480, 0, 40, 40), E::bottom, 1, screen).icons[0];
  EXPECT_EQ(icon.midX(), 500);
  EXPECT_EQ(icon.midY(), 40 + 37);
}

TEST(StackFan, RowsBendAlongTheCircle) {
  // Sideways offset follows a circle of radius 900: 900 - sqrt(900² - d²), where d is the distance
  // from the first row. For d = 58 it is about 1.87, so the icon spans 477.87 to 525.87. Rounding
  // outwards gives 477 to 526, which is why later icons are 49 wide and the first stays 48.
  const G::Fan bottom = G::fan(Rect::make(480, 0, 40, 40), E::bottom, 3, screen);
  EXPECT_EQ(bottom.icons,
            (std::vector<Rect>{Rect::make(476, 53, 48, 48), Rect::make(477, 111, 49, 48),
                               Rect::make(483, 169, 49, 48)}));
  EXPECT_EQ(bottom.rows,
            (std::vector<Rect>{Rect::make(248, 53, 276, 48), Rect::make(249, 111, 277, 48),
                               Rect::make(255, 169, 277, 48)}));
  EXPECT_TRUE(bottom.labelsOnLeft);
  // The frame is the union of the rows: x from 248 to 532 and y from 53 to 217.
  EXPECT_EQ(bottom.frame, Rect::make(248, 53, 284, 164));

  const G::Fan left = G::fan(Rect::make(0, 380, 40, 40), E::left, 2, screen);
  EXPECT_EQ(left.icons[1], Rect::make(49, 434, 49, 48));  // upwards on a tie
  // The tile centre is 620, with more room below than above, so the second row goes down by one
  // pitch of 58; 24 is half an icon.
  const G::Fan down = G::fan(Rect::make(960, 600, 40, 40), E::right, 2, screen);
  EXPECT_EQ(down.icons[1].origin.y, 620 - 58 - 24);

  // From row 16 on the offset is the whole radius.
  const G::Fan tall = G::fan(Rect::make(0, 0, 40, 40), E::left, 18, Rect::make(0, 0, 5000, 5000));
  // ASSERT stops the test here if icons are missing, since the indexing below would run past the
  // end. Index 16 lies 16 * 58 = 928 from the first row, beyond the radius of 900, where the
  // square root would have a negative argument. Index 15, at 870, is still on the curve. 72 is the
  // first icon's centre: 40 + 8 + 24.
  ASSERT_EQ(tall.icons.size(), 18u);
  EXPECT_EQ(tall.icons[16].origin.x, 72 + 900 - 24);
  EXPECT_EQ(tall.icons[17].origin.x, 72 + 900 - 24);
  EXPECT_LT(tall.icons[15].origin.x, 72 + 900 - 24);
}

TEST(StackFan, IconsStayInsideTheInsetFrame) {
  // Five rows are requested although the height of 200 holds fewer. The third would span 169 to
  // 217, past the inset limit of 192, so it and the later ones are all held at 144.
  const G::Fan fan = G::fan(Rect::make(480, 0, 40, 40), E::bottom, 5, Rect::make(0, 0, 1000, 200));
  ASSERT_EQ(fan.icons.size(), 5u);
  EXPECT_EQ(fan.icons[1].origin.y, 111);
  EXPECT_EQ(fan.icons[2].origin.y, 144);  // 192 - 48: pushed back, overlapping its neighbour
  EXPECT_EQ(fan.icons[4].origin.y, 144);
  for (const Rect& row : fan.rows) EXPECT_LE(row.maxY(), 192);
}

TEST(StackFan, NoEntries) {
  struct Case {
    Rect anchor;
    E edge;
    bool labelsOnLeft;
  };
  const Case cases[] = {{Rect::make(960, 380, 40, 40), E::right, true},
                        {Rect::make(0, 380, 40, 40), E::left, false},
                        {Rect::make(480, 0, 40, 40), E::bottom, true},
                        {Rect::make(80, 0, 40, 40), E::bottom, false}};
  // The label side is still worked out when there is nothing to show, from the edge and, at the
  // bottom, from the room beside the tile. The smallest 64-bit count guards against arithmetic
  // that overflows on negative numbers.
  for (const Case& c : cases) {
    for (const std::int64_t count :
         {std::int64_t{0}, std::int64_t{-3}, std::numeric_limits<std::int64_t>::min()}) {
      SCOPED_TRACE(std::string(caseName(c.edge)) + " " + std::to_string(count));
      EXPECT_EQ(G::fan(c.anchor, c.edge, count, screen), (G::Fan{{}, {}, c.labelsOnLeft, Rect{}}));
    }
  }
}

TEST(StackPanelBadInput, RefusedWithFiniteAnswers) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Rect tile = Rect::make(480, 0, 40, 40);
  // Each rectangle spoils one component. The size limit lies between 1e9, accepted further down,
  // and 2e9, refused here, so finite but enormous values are refused like NaN and infinity.
  const Rect bad[] = {Rect::make(nan, 0, 40, 40), Rect::make(0, inf, 40, 40),
                      Rect::make(0, 0, -inf, 40), Rect::make(1e300, 0, 40, 40),
                      Rect::make(0, 0, 40, 2e9)};
  for (const Rect& rect : bad) {
    SCOPED_TRACE(::testing::PrintToString(rect));
    // Every bad rectangle is tried once as the tile and once as the visible area, on all edges.
    // Comparing with an empty Rect also catches a leaked NaN, which never compares equal.
    for (const E edge : allCases<DockEdge>()) {
      EXPECT_EQ(G::panel(rect, edge, {100, 100}, screen, 12), (G::Placement{Rect{}, 0}));
      EXPECT_EQ(G::panel(tile, edge, {100, 100}, rect, 12), (G::Placement{Rect{}, 0}));
      EXPECT_EQ(G::fanCapacity(rect, edge, screen), 0);
      EXPECT_EQ(G::fanCapacity(tile, edge, rect), 0);
      EXPECT_TRUE(G::fan(rect, edge, 5, screen).rows.empty());
      EXPECT_TRUE(G::fan(tile, edge, 5, rect).icons.empty());
    }
  }
  EXPECT_EQ(G::panel(tile, E::bottom, {nan, 100}, screen, 12), (G::Placement{Rect{}, 0}));
  EXPECT_EQ(G::panel(tile, E::bottom, {100, 100}, screen, inf), (G::Placement{Rect{}, 0}));
  // The largest inputs still accepted give finite answers.
  const Rect far = Rect::make(-1e9, -1e9, 1e9, 1e9);
  // The visible area has a negative size here, which is accepted as long as its numbers are within
  // the limit.
  const G::Placement placement =
      G::panel(far, E::right, {1e9, 1e9}, Rect::make(1e9, 1e9, -1e9, -1e9), 1e9);
  EXPECT_TRUE(placement.frame.isFinite());
  EXPECT_TRUE(std::isfinite(placement.notch));
  const G::Fan fan = G::fan(far, E::left, 3, far);
  for (const Rect& row : fan.rows) EXPECT_TRUE(row.isFinite());
  EXPECT_TRUE(fan.frame.isFinite());
}

TEST(StackPanelBadInput, HugeCountIsCapped) {
  // The count is cut to maximumFanCount, so a huge request cannot size the vectors. That limit is
  // higher than the 12 of fanCapacity, as the fan of 18 above shows; a caller that needs rows that
  // fit has to ask fanCapacity first.
  const G::Fan fan = G::fan(Rect::make(480, 0, 40, 40), E::bottom,
                            std::numeric_limits<std::int64_t>::max(), screen);
  EXPECT_EQ(fan.rows.size(), static_cast<std::size_t>(G::maximumFanCount));
  EXPECT_EQ(fan.icons.size(), static_cast<std::size_t>(G::maximumFanCount));
}

}  // namespace
}  // namespace vidoduro
