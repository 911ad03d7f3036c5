/*
 * Checks how a dock's real placement on a screen is drawn on a scaled-down map. The placement is
 * computed in AppKit screen space, mapped to map space, and then the bar and its tiles are
 * enlarged together if the icons would be too small to see. The tests first cover that enlargement
 * with placements made directly, including the bounds that limit and shift it. Later ones start
 * from a dock configuration and its settings, which adds the working area, the rows and the pins.
 * The final ones feed extreme sizes and require finite rectangles.
 */
#include <gtest/gtest.h>

#include <limits>

#include "VidoDuro/Displays/MapDockLayout.hpp"
#include "VidoDuro/Settings/DockSettings.hpp"

namespace vidoduro {
namespace {

// AppKit screen space: one display with a 25-point menu bar. At 1/8 scale a 48-point icon is
// drawn 6 map points across.
const Rect screen = Rect::make(0, 0, 1440, 900);
// AppKit's y grows upwards, so the menu bar takes its 25 points off the height and the origin
// stays at 0.
const Rect visible = Rect::make(0, 0, 1440, 875);
// The map is 1440 / 8 by 900 / 8 points, so the screen fills it exactly.
const ArrangementMap eighth({MapScreen{"A", screen}}, Size{180, 112.5}, 0, 1);
const std::vector<TileSlot> fiveIcons(5, TileSlot::icon);

// When item slots are given, the flag before them is set as well, so the dock uses its own items
// instead of the shared ones. The sizes passed here are not what the layouts use; those come from
// the settings document.
DockConfig dockOn(DockEdge edge, std::optional<DockLayout> items = std::nullopt,
                  std::string display = "A") {
  return DockConfig(Uuid::random(), std::move(display), edge, DockAlignment::center, true,
                    items.has_value(), std::move(items), false, 48, std::nullopt, std::nullopt,
                    std::nullopt, RunningAppMonitorScope::allDisplays, false, std::nullopt,
                    std::nullopt);
}

DockSettings documentWith(std::vector<DockConfig> docks, double iconSize = 48) {
  DockSettings settings;
  settings.iconSize = iconSize;
  settings.spacing = 0.1;
  settings.edgeMargin = 4;
  settings.docks = std::move(docks);
  return settings;
}

// Every tile is pinned, so the placement keeps them all and tile counts can be compared with the
// slots directly.
DockPlacement placed(DockEdge edge, const std::vector<TileSlot>& slots, double iconSize = 48) {
  return DockPlacement::compute(visible, edge, DockAlignment::center, slots,
                                std::vector<bool>(slots.size(), true),
                                DockMetrics(iconSize, 4, 0.1, 0.3, 1, std::nullopt, false),
                                std::nullopt, std::nullopt, std::nullopt, std::nullopt);
}

// Mapping and scaling leave small rounding errors, so components are compared one by one with a
// tolerance, and the trace prints both rectangles in full.
void expectNear(const Rect& actual, const Rect& expected) {
  SCOPED_TRACE(testing::Message() << "actual " << actual << ", expected " << expected);
  EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-9);
  EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-9);
  EXPECT_NEAR(actual.size.width, expected.size.width, 1e-9);
  EXPECT_NEAR(actual.size.height, expected.size.height, 1e-9);
}

bool allFinite(const MapDockLayout& layout) {
  if (!layout.bar().isFinite()) return false;
  for (const Rect& r : layout.tiles()) {
    if (!r.isFinite()) return false;
  }
  return true;
}

// The anchor stays where it is and every distance from it is multiplied by k. A bar scaled about
// its outer side therefore grows only inwards and to both ends.
Rect scaledAbout(const Rect& r, Point anchor, double k) {
  return Rect::make((r.minX() - anchor.x) * k + anchor.x, (r.minY() - anchor.y) * k + anchor.y,
                    r.width() * k, r.height() * k);
}

TEST(MapDockLayout, LargeTilesAreMappedAsTheyAre) {
  // A 48-point icon is drawn 24 points across here, which is above minimumDrawnIcon, so no
  // enlargement applies.
  const ArrangementMap half({MapScreen{"A", screen}}, Size{720, 450}, 0, 1);  // 24-point tiles
  const DockPlacement p = placed(DockEdge::bottom, fiveIcons);
  const MapDockLayout layout(half, p, DockEdge::bottom, fiveIcons, std::nullopt);
  EXPECT_EQ(layout.placement(), p);
  expectNear(layout.bar(), half.rect(p.barFrame));
  ASSERT_EQ(layout.tiles().size(), 5u);
  // The expected tiles are built independently: the one-dimensional layout is turned into
  // rectangles within the bar, moved by the bar's screen origin and only then mapped. Mapping
  // before the offset would go wrong, because the map flips y.
  const std::vector<AxisRect> axis =
      DockGeometry::layout(fiveIcons, p.metrics, std::nullopt, 0, std::nullopt);
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const Rect inBar = axis[i].viewRect(DockEdge::bottom, p.barFrame.size);
    expectNear(layout.tiles()[i], half.rect(inBar.offsetBy(p.barFrame.minX(), p.barFrame.minY())));
    EXPECT_NEAR(layout.tiles()[i].size.width, 24, 1e-9);
    EXPECT_TRUE(layout.bar().contains(layout.tiles()[i]));
  }
}

TEST(MapDockLayout, TinyTilesAreEnlargedAboutTheOuterSide) {
  struct Case {
    DockEdge edge;
    Point (*anchor)(const Rect&);
  };
  // The anchor is the middle of the side that faces the screen edge. Map space has y growing
  // downwards, so for a bottom dock that side is maxY and for a top dock minY.
  const Case cases[] = {
      {DockEdge::bottom,
       [](const Rect& b) {
         return Point{b.midX(), b.maxY()};
       }},
      {DockEdge::top,
       [](const Rect& b) {
         return Point{b.midX(), b.minY()};
       }},
      {DockEdge::left,
       [](const Rect& b) {
         return Point{b.minX(), b.midY()};
       }},
      {DockEdge::right,
       [](const Rect& b) {
         return Point{b.maxX(), b.midY()};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(caseName(c.edge));
    const DockPlacement p = placed(c.edge, fiveIcons);
    const MapDockLayout plain(eighth, p, c.edge, fiveIcons, std::nullopt);
    const Rect drawn = eighth.rect(p.barFrame);
    const Point anchor = c.anchor(drawn);
    // At 1/8 scale icons are 6 points across, and a factor of 2 brings them to the minimum.
    expectNear(plain.bar(), scaledAbout(drawn, anchor, 2));
    ASSERT_EQ(plain.tiles().size(), 5u);
    EXPECT_NEAR(plain.tiles()[0].size.width, MapDockLayout::minimumDrawnIcon, 1e-9);
    EXPECT_NEAR(plain.tiles()[0].size.height, MapDockLayout::minimumDrawnIcon, 1e-9);
    // The small outset absorbs rounding where tiles and bar are scaled separately.
    for (const Rect& tile : plain.tiles())
      EXPECT_TRUE(plain.bar().insetBy(-1e-9, -1e-9).contains(tile)) << tile;
  }
}

TEST(MapDockLayout, BoundsLimitAndShiftTheEnlargement) {
  const DockPlacement p = placed(DockEdge::bottom, fiveIcons);
  const Rect drawn = eighth.rect(p.barFrame);
  const double length = drawn.width(), depth = drawn.height();
  const Point anchor{drawn.midX(), drawn.maxY()};

  // 1.5 bar lengths long and deep enough: enlarged by 1.5, already inside.
  const Rect centred = Rect::make(drawn.midX() - 0.75 * length, 0, 1.5 * length, 10 * depth);
  expectNear(MapDockLayout(eighth, p, DockEdge::bottom, fiveIcons, centred).bar(),
             scaledAbout(drawn, anchor, 1.5));

  // The same length starting at the bar's own start: shifted right by a quarter length.
  const Rect fromStart = Rect::make(drawn.minX(), 0, 1.5 * length, 10 * depth);
  const MapDockLayout shifted(eighth, p, DockEdge::bottom, fiveIcons, fromStart);
  expectNear(shifted.bar(), scaledAbout(drawn, anchor, 1.5).offsetBy(0.25 * length, 0));
  const MapDockLayout inPlace(eighth, p, DockEdge::bottom, fiveIcons, centred);
  expectNear(shifted.tiles()[0], inPlace.tiles()[0].offsetBy(0.25 * length, 0));

  // Shallow bounds: at most a third of them across, never below 1.
  const Rect shallow = Rect::make(0, 0, 10 * length, 4.5 * depth);
  EXPECT_NEAR(MapDockLayout(eighth, p, DockEdge::bottom, fiveIcons, shallow).bar().height(),
              1.5 * depth, 1e-9);
  // A third of one depth would shrink the bar, so the factor stays at 1. The bar also stays at its
  // edge although these bounds lie at the top of the map: shifting happens only along the edge.
  const Rect flat = Rect::make(0, 0, 10 * length, depth);
  expectNear(MapDockLayout(eighth, p, DockEdge::bottom, fiveIcons, flat).bar(), drawn);
}

TEST(MapDockLayout, TilesWithoutSizeAreNotEnlarged) {
  // Without tiles there is no icon size to judge by, so the bar is drawn at its mapped size.
  const DockPlacement p = placed(DockEdge::bottom, {});
  const MapDockLayout layout(eighth, p, DockEdge::bottom, {}, std::nullopt);
  EXPECT_TRUE(layout.tiles().empty());
  expectNear(layout.bar(), eighth.rect(p.barFrame));
  // Slots that do not match the kept indices are skipped, never read out of range.
  DockPlacement odd = placed(DockEdge::bottom, fiveIcons);
  // Of these indices into five slots only 0 and 4 exist; 7 and -1 must be dropped before they are
  // used to read a slot.
  odd.keptIndices = {0, 7, -1, 4};
  EXPECT_EQ(MapDockLayout(eighth, odd, DockEdge::bottom, fiveIcons, std::nullopt).tiles().size(),
            2u);
}

TEST(MapDockLayout, FromAConfigurationThroughTheDocumentsArea) {
  const DockConfig dock = dockOn(DockEdge::bottom);
  const DockSettings settings = documentWith({dock});
  const MapDockLayout layout(eighth, screen, visible, dock, settings, fiveIcons, std::nullopt,
                             std::nullopt);
  // This constructor is expected to do three steps: take the dock's area from the settings,
  // compute a placement with all tiles kept, and use the display's own map rectangle as bounds.
  const Rect area = DockPlacement::area(screen, visible, dock, settings);
  const DockPlacement expected = DockPlacement::compute(
      area, DockEdge::bottom, DockAlignment::center, fiveIcons, std::vector<bool>(5, true),
      DockMetrics(48, 4, 0.1, 0.3, 1, std::nullopt, true), std::nullopt, std::nullopt, std::nullopt,
      std::nullopt);
  EXPECT_EQ(layout.placement(), expected);
  EXPECT_EQ(layout,
            MapDockLayout(eighth, expected, DockEdge::bottom, fiveIcons, eighth.rect(screen)));
  // Building it again from the same input must give an equal layout.
  EXPECT_EQ(layout, MapDockLayout(eighth, screen, visible, dock, settings, fiveIcons, std::nullopt,
                                  std::nullopt));
}

TEST(MapDockLayout, TheTemplateFollowsTheDock) {
  struct Case {
    DockEdge edge;
    std::optional<std::int64_t> rows;
    std::int64_t expectedRows;
    bool firstRowInside;
  };
  // Row counts are held between 1 and 4, so 9 becomes 4 and -2 becomes 1, and an unset count means
  // one row. The first row lies on the inner side for bottom and right docks, but not for top and
  // left ones.
  const Case cases[] = {
      {DockEdge::bottom, std::nullopt, 1, true},
      {DockEdge::right, 1, 1, true},
      {DockEdge::top, 3, 3, false},
      {DockEdge::left, 9, 4, false},
      {DockEdge::bottom, -2, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << caseName(c.edge) << " rows " << c.rows.value_or(0));
    DockConfig dock = dockOn(c.edge);
    dock.rows = c.rows;
    const DockSettings settings = documentWith({dock}, 40);
    const MapDockLayout layout(eighth, screen, visible, dock, settings,
                               std::vector<TileSlot>(12, TileSlot::icon), std::nullopt,
                               std::nullopt);
    EXPECT_EQ(layout.placement().metrics.rows, c.expectedRows);
    EXPECT_EQ(layout.placement().metrics.firstRowInside, c.firstRowInside);
    // The document's size of 40 is used, although the dock itself was built with 48.
    EXPECT_EQ(layout.placement().metrics.iconSize, 40);
    EXPECT_EQ(layout.tiles().size(), 12u);
  }
}

TEST(MapDockLayout, WithoutPinsEveryTileStaysOnTheMap) {
  const DockConfig dock = dockOn(DockEdge::bottom);
  const DockSettings settings = documentWith({dock}, 128);
  const std::vector<TileSlot> many(200, TileSlot::icon);
  const Rect smallScreen = Rect::make(0, 0, 800, 600), smallVisible = Rect::make(0, 0, 800, 575);
  const ArrangementMap map({MapScreen{"A", smallScreen}}, Size{200, 150}, 0, 1);
  // Without a pin list no tile may be dropped, however little room there is: 200 icons of 128
  // points do not fit an 800-point screen. An explicit list of unpinned tiles does allow dropping.
  const MapDockLayout all(map, smallScreen, smallVisible, dock, settings, many, std::nullopt,
                          std::nullopt);
  EXPECT_EQ(all.placement().keptIndices.size(), 200u);
  EXPECT_EQ(all.tiles().size(), 200u);
  const MapDockLayout unpinned(map, smallScreen, smallVisible, dock, settings, many,
                               std::vector<bool>(200, false), std::nullopt);
  EXPECT_LT(unpinned.placement().keptIndices.size(), 200u);
  // Tiles are drawn for the kept indices only, so the two counts must agree.
  EXPECT_EQ(unpinned.tiles().size(), unpinned.placement().keptIndices.size());
  // The enlarged bar stays within the display's map rectangle.
  const Rect display = map.rect(smallScreen);
  EXPECT_LE(all.bar().width(), display.width() + 1e-9);
  EXPECT_GE(all.bar().minX(), display.minX() - 1e-9);
  EXPECT_LE(all.bar().maxX(), display.maxX() + 1e-9);
}

TEST(MapDockLayout, AbsurdIconSizesEndAndStayFinite) {
  for (const double size : {1e300, std::numeric_limits<double>::infinity(), 0.0, -5.0}) {
    SCOPED_TRACE(size);
    const DockConfig dock = dockOn(DockEdge::left);
    // The second dock on the bottom edge makes the area calculation deal with the extreme size
    // too, not just the dock being drawn.
    DockSettings settings = documentWith({dock, dockOn(DockEdge::bottom)}, size);
    const MapDockLayout layout(eighth, screen, visible, dock, settings, fiveIcons, std::nullopt,
                               std::nullopt);
    EXPECT_TRUE(allFinite(layout));
    EXPECT_EQ(layout.tiles().size(), 5u);
  }
}

TEST(MapDockLayout, AZeroSizeScreenGivesFiniteRectangles) {
  // A map without screens and without size leaves no usable scale, so this guards against dividing
  // by zero and passing on infinities or not-a-number values.
  const ArrangementMap empty({}, Size{0, 0}, 0, 0.2);
  const DockConfig dock = dockOn(DockEdge::bottom);
  const MapDockLayout layout(empty, Rect::make(0, 0, 0, 0), Rect::make(0, 0, 0, 0), dock,
                             documentWith({dock}), fiveIcons, std::nullopt, std::nullopt);
  EXPECT_TRUE(allFinite(layout));
}

}  // namespace
}  // namespace vidoduro
