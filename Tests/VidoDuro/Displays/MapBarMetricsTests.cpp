/*
 * Covers the sizes and positions of dock bars drawn on a small map of a display, and of the
 * targets for adding a dock. Thickness and margins come from the display's size, the span is what
 * they leave along an edge, and bar and target rectangles are placed inside that span. Map space
 * has y growing downwards, so a bottom bar has the larger y. Most expected values use a 160 x 90
 * display, where a bar is 15.3 thick, and a 40 x 30 one, where the caps for small displays take
 * over.
 */
#include <gtest/gtest.h>

#include <limits>

#include "VidoDuro/Displays/MapBarMetrics.hpp"

namespace vidoduro {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
// As the cases below show, these are the edge margin 4, the menu bar height 6, the distance kept
// from corners 8 and the gap 2 between neighbouring bars.
const MapBarMetrics metrics{4, 6, 8, 2};
const Rect display = Rect::make(0, 0, 160, 90);  // map space
const Rect small = Rect::make(0, 0, 40, 30);

void expectNear(const Rect& actual, const Rect& expected) {
  SCOPED_TRACE(testing::Message() << "actual " << actual << ", expected " << expected);
  EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-9);
  EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-9);
  EXPECT_NEAR(actual.size.width, expected.size.width, 1e-9);
  EXPECT_NEAR(actual.size.height, expected.size.height, 1e-9);
}

MapBar barOn(DockEdge edge, Rect rect, std::string display = "A", bool occupies = true) {
  return MapBar{Uuid::random(), MapSlot{std::move(display), edge}, rect, occupies};
}

TEST(MapBarMetrics, Sizes) {
  // The thickness is 0.17 of the smaller side, here 0.17 x 90, held between 10 and 16 and then
  // capped at a quarter of that side. For the 40 x 30 display the floor of 10 would apply, but the
  // cap of 7.5 wins.
  EXPECT_NEAR(metrics.thickness(display), 15.3, 1e-12);
  EXPECT_NEAR(metrics.depth(DockEdge::bottom, display, false), 19.3, 1e-12);
  EXPECT_EQ(metrics.thickness(small), 7.5);                      // a quarter of the smaller side
  EXPECT_EQ(metrics.thickness(Rect::make(0, 0, 400, 300)), 16);  // at most 16
  EXPECT_EQ(metrics.thickness(Rect::make(0, 0, 60, 50)), 10);    // at least 10
  // An empty or not-a-number side gives 0, which later steps can use as a length.
  EXPECT_EQ(metrics.thickness(Rect::make(0, 0, 0, 90)), 0);
  EXPECT_EQ(metrics.thickness(Rect::make(0, 0, std::nan(""), 90)), 0);

  EXPECT_EQ(metrics.menuBar(display), 6);
  EXPECT_EQ(metrics.menuBar(small), 3.75);  // an eighth of the smaller side
  EXPECT_EQ(metrics.menuBar(Rect::make(0, 0, 0, 0)), 0);
  // The display's size only limits the menu bar from above, so a negative setting passes through.
  EXPECT_EQ((MapBarMetrics{-3, -2, 0, 0}).menuBar(Rect::make(0, 0, 0, 0)), -2);

  EXPECT_EQ(metrics.marginFor(DockEdge::top, display, true), 10);  // below the menu bar
  EXPECT_EQ(metrics.marginFor(DockEdge::top, display, false), 4);
  EXPECT_EQ(metrics.marginFor(DockEdge::bottom, display, true), 4);
  // Only the top edge adds the menu bar. On the small display the margin itself is capped at 30 /
  // 8 = 3.75.
  EXPECT_EQ(metrics.marginFor(DockEdge::left, small, true), 3.75);

  EXPECT_EQ(MapBarMetrics::ends(DockEdge::bottom),
            (MapBarMetrics::Ends{DockEdge::left, DockEdge::right}));
  EXPECT_EQ(MapBarMetrics::ends(DockEdge::right),
            (MapBarMetrics::Ends{DockEdge::top, DockEdge::bottom}));
}

TEST(MapBarMetrics, SpanKeepsClearOfCornersMenuBarAndBlockedEdges) {
  struct Case {
    const char* name;
    DockEdge edge;
    bool isMain;
    std::set<DockEdge> blocked;
    double lower, length;
  };
  // A free end keeps 8 points from the corner. A blocked end keeps clear of the bar there: 4 +
  // 15.3 + 2 = 21.3. On the main display the menu bar adds 6 at the top of a side edge, so a
  // blocked top gives 27.3 and leaves 90 - 27.3 - 8 = 54.7. Only the two edges at the ends of a
  // span matter, not the opposite one.
  const Case cases[] = {
      {"free bottom", DockEdge::bottom, false, {}, 8, 144},
      {"bottom, left blocked", DockEdge::bottom, false, {DockEdge::left}, 21.3, 130.7},
      {"bottom, both blocked",
       DockEdge::bottom,
       false,
       {DockEdge::left, DockEdge::right},
       21.3,
       117.4},
      {"bottom ignores top", DockEdge::bottom, false, {DockEdge::top}, 8, 144},
      {"left on the main display", DockEdge::left, true, {}, 14, 68},
      {"left, top blocked on the main display", DockEdge::left, true, {DockEdge::top}, 27.3, 54.7},
      {"right, bottom blocked", DockEdge::right, false, {DockEdge::bottom}, 8, 60.7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MapBarMetrics::Span span = metrics.span(c.edge, display, c.isMain, c.blocked);
    EXPECT_NEAR(span.lower, c.lower, 1e-9);
    EXPECT_NEAR(span.length, c.length, 1e-9);
  }
  // A display too small for its corner distances gives an empty span, not a negative length.
  EXPECT_EQ(metrics.span(DockEdge::left, Rect::make(0, 0, 10, 0), false, {}).length, 0);
}

TEST(MapBarMetrics, BarRect) {
  struct Case {
    const char* name;
    DockEdge edge;
    DockAlignment alignment;
    double fraction;
    bool isMain;
    std::set<DockEdge> occupied;
    Rect expected;
  };
  const double t = 15.3, minimum = 4.4 * 15.3;
  // The fraction is of the display's whole edge, not of the span: a half of 160 is 80. The result
  // is then kept between 4.4 thicknesses and the span, so 2 gives 144 and -1 gives 67.32, while a
  // fraction that is not finite counts as a half. Occupied side edges shorten a bottom bar, but a
  // side bar ignores occupied bottom and top edges, so just one of two bars meeting at a corner
  // gives way.
  const Case cases[] = {
      {"half, centred",
       DockEdge::bottom,
       DockAlignment::center,
       0.5,
       false,
       {},
       Rect::make(40, 70.7, 80, t)},
      {"start", DockEdge::bottom, DockAlignment::start, 0.5, false, {}, Rect::make(8, 70.7, 80, t)},
      {"end", DockEdge::bottom, DockAlignment::end, 0.5, false, {}, Rect::make(72, 70.7, 80, t)},
      {"fraction 2: the whole span",
       DockEdge::bottom,
       DockAlignment::start,
       2,
       false,
       {},
       Rect::make(8, 70.7, 144, t)},
      {"fraction -1: the minimum",
       DockEdge::bottom,
       DockAlignment::start,
       -1,
       false,
       {},
       Rect::make(8, 70.7, minimum, t)},
      {"infinite fraction: a half",
       DockEdge::bottom,
       DockAlignment::start,
       inf,
       false,
       {},
       Rect::make(8, 70.7, 80, t)},
      {"fraction not a number: a half",
       DockEdge::bottom,
       DockAlignment::start,
       std::nan(""),
       false,
       {},
       Rect::make(8, 70.7, 80, t)},
      {"after a left bar",
       DockEdge::bottom,
       DockAlignment::start,
       0.5,
       false,
       {DockEdge::left},
       Rect::make(21.3, 70.7, 80, t)},
      {"a left bar ignores the bottom",
       DockEdge::left,
       DockAlignment::start,
       0,
       false,
       {DockEdge::bottom, DockEdge::top},
       Rect::make(4, 8, t, minimum)},
      {"top of the main display",
       DockEdge::top,
       DockAlignment::start,
       0.5,
       true,
       {},
       Rect::make(8, 10, 80, t)},
      {"right end on the main display",
       DockEdge::right,
       DockAlignment::end,
       1,
       true,
       {},
       Rect::make(160 - 4 - t, 14, t, 68)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectNear(metrics.barRect(display, c.edge, c.alignment, c.fraction, c.isMain, c.occupied),
               c.expected);
  }
  // The minimum length is capped by the span: 4.4 x 7.5 = 33 on a span of 13.5.
  expectNear(metrics.barRect(small, DockEdge::bottom, DockAlignment::start, 0, false,
                             {DockEdge::left, DockEdge::right}),
             Rect::make(13.25, 18.75, 13.5, 7.5));
}

TEST(MapBarMetrics, AddTargetRect) {
  // The target takes 42 % of the edge, 0.42 x 160 = 67.2, centred in a span that treats both
  // neighbouring edges as blocked. On the small display that span is only 13.5, so the target
  // fills it.
  expectNear(*metrics.addTargetRect(display, DockEdge::bottom, false),
             Rect::make(46.4, 70.7, 67.2, 15.3));
  expectNear(*metrics.addTargetRect(small, DockEdge::bottom, false),
             Rect::make(13.25, 18.75, 13.5, 7.5));
  EXPECT_EQ(metrics.addTargetRect(small, DockEdge::left, false),
            std::nullopt);  // span 3.5 < 1.6 x 7.5
  EXPECT_EQ(metrics.addTargetRect(small, DockEdge::right, false), std::nullopt);
  // The span would be long enough here, but a bar of 5 points is too thin for a target.
  EXPECT_EQ(metrics.addTargetRect(Rect::make(0, 0, 100, 20), DockEdge::bottom, false),
            std::nullopt);  // T = 5
  EXPECT_EQ(metrics.addTargetRect(Rect::make(0, 0, 0, 0), DockEdge::bottom, false), std::nullopt);
  EXPECT_EQ(metrics.addTargetRect(Rect::make(0, 0, inf, inf), DockEdge::bottom, false),
            std::nullopt);
  // Three thicknesses where 42 % of the edge is shorter: T = 0.17 x 59, span 70 - 2 x (4 + T + 2).
  const std::optional<Rect> r =
      metrics.addTargetRect(Rect::make(0, 0, 70, 59), DockEdge::bottom, false);
  // The optional must hold a value before it is dereferenced below, so this check ends the test on
  // failure.
  ASSERT_TRUE(r);
  const double t = 0.17 * 59;
  // T is 10.03, so three thicknesses are 30.09 against 29.4 for 42 % of the edge, and the longer
  // one is used.
  expectNear(*r, Rect::make(6 + t + (70 - 2 * (6 + t) - 3 * t) / 2, 59 - 4 - t, 3 * t, t));
}

TEST(MapBarMetrics, AddTargetsSkipOccupiedEdgesAndNeverOverlap) {
  const std::vector<MapBar> none;
  // The order bottom, top, left, right is part of the contract, since an earlier target keeps its
  // place when two conflict.
  const std::vector<MapAddTarget> all = metrics.addTargets("A", display, false, none, 0);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0].slot, (MapSlot{"A", DockEdge::bottom}));
  EXPECT_EQ(all[1].slot, (MapSlot{"A", DockEdge::top}));
  EXPECT_EQ(all[2].slot, (MapSlot{"A", DockEdge::left}));
  EXPECT_EQ(all[3].slot, (MapSlot{"A", DockEdge::right}));
  EXPECT_EQ(all[0].rect, *metrics.addTargetRect(display, DockEdge::bottom, false));

  const MapBar bottomBar =
      barOn(DockEdge::bottom,
            metrics.barRect(display, DockEdge::bottom, DockAlignment::center, 1, false, {}));
  const std::vector<MapAddTarget> withBar = metrics.addTargets("A", display, false, {bottomBar}, 2);
  EXPECT_EQ(withBar.size(), 3u);
  for (const MapAddTarget& t : withBar) {
    EXPECT_NE(t.slot.edge, DockEdge::bottom);
    // The last argument of addTargets is the clearance: growing a target by 2 on every side must
    // still not touch the bar.
    EXPECT_FALSE(t.rect.insetBy(-2, -2).intersects(bottomBar.rect)) << t.rect;
  }
  // A bar of another display blocks only by overlapping.
  const MapBar elsewhere = barOn(DockEdge::bottom, Rect::make(500, 500, 10, 10), "B");
  EXPECT_EQ(metrics.addTargets("A", display, false, {elsewhere}, 0), all);

  // On a small display, with a large clearance, later targets give way to earlier ones.
  const std::vector<MapAddTarget> crowded =
      metrics.addTargets("A", Rect::make(0, 0, 60, 50), false, none, 20);
  for (std::size_t i = 0; i < crowded.size(); ++i) {
    for (std::size_t j = i + 1; j < crowded.size(); ++j) {
      EXPECT_FALSE(crowded[i].rect.intersects(crowded[j].rect));
      EXPECT_FALSE(crowded[j].rect.insetBy(-20, -20).intersects(crowded[i].rect));
    }
  }
  EXPECT_LT(crowded.size(),
            metrics.addTargets("A", Rect::make(0, 0, 60, 50), false, none, 0).size());
  EXPECT_TRUE(metrics.addTargets("A", Rect::make(0, 0, 0, 0), false, none, 0).empty());
}

}  // namespace
}  // namespace vidoduro
