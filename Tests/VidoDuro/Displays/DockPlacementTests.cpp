#include "VidoDuro/Displays/DockPlacement.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vidoduro {
namespace {

const Rect visible = Rect::make(0, 25, 1440, 875);  // AppKit screen space
const std::vector<TileSlot> tenIcons(10, TileSlot::icon);

DockMetrics wanted(double iconSize = 48, double margin = 4, std::int64_t rows = 1) {
  return DockMetrics(iconSize, margin, 0.1, 0.25, rows, std::nullopt, false);
}

DockPlacement place(const Rect& v, DockEdge edge, DockAlignment alignment, const std::vector<TileSlot>& slots,
                    const DockMetrics& metrics, std::optional<double> magnified = std::nullopt,
                    std::optional<DockGeometry::TabStripMetrics> strip = std::nullopt,
                    std::optional<DockFloat> floating = std::nullopt, std::optional<DockZone> zone = std::nullopt,
                    std::vector<bool> pinned = {}) {
  if (pinned.empty()) pinned.assign(slots.size(), false);
  return DockPlacement::compute(v, edge, alignment, slots, pinned, metrics, magnified, strip, floating, zone);
}

TEST(DockPlacementCompute, EveryEdgeAndAlignment) {
  // Ten 48-point icons: content 539, thickness 62, margin 4; magnified to 96 with growth 130.
  struct Case {
    DockEdge edge;
    DockAlignment alignment;
    Rect bar, window, expanded;
    double lower, upper;
  };
  const Case cases[] = {
      {DockEdge::bottom, DockAlignment::center, Rect::make(451, 29, 539, 62), Rect::make(451, 25, 539, 66),
       Rect::make(321, 25, 799, 114), 130, 130},
      {DockEdge::bottom, DockAlignment::start, Rect::make(12, 29, 539, 62), Rect::make(12, 25, 539, 66),
       Rect::make(0, 25, 681, 114), 12, 130},
      {DockEdge::bottom, DockAlignment::end, Rect::make(889, 29, 539, 62), Rect::make(889, 25, 539, 66),
       Rect::make(759, 25, 681, 114), 130, 12},
      {DockEdge::top, DockAlignment::center, Rect::make(451, 834, 539, 62), Rect::make(451, 834, 539, 66),
       Rect::make(321, 786, 799, 114), 130, 130},
      {DockEdge::top, DockAlignment::start, Rect::make(12, 834, 539, 62), Rect::make(12, 834, 539, 66),
       Rect::make(0, 786, 681, 114), 12, 130},
      {DockEdge::left, DockAlignment::start, Rect::make(4, 349, 62, 539), Rect::make(0, 349, 66, 539),
       Rect::make(0, 219, 114, 681), 130, 12},
      {DockEdge::left, DockAlignment::center, Rect::make(4, 193, 62, 539), Rect::make(0, 193, 66, 539),
       Rect::make(0, 63, 114, 799), 130, 130},
      {DockEdge::left, DockAlignment::end, Rect::make(4, 37, 62, 539), Rect::make(0, 37, 66, 539),
       Rect::make(0, 25, 114, 681), 12, 130},
      {DockEdge::right, DockAlignment::end, Rect::make(1374, 37, 62, 539), Rect::make(1374, 37, 66, 539),
       Rect::make(1326, 25, 114, 681), 12, 130},
      {DockEdge::top, DockAlignment::end, Rect::make(889, 834, 539, 62), Rect::make(889, 834, 539, 66),
       Rect::make(759, 786, 681, 114), 130, 12},
      {DockEdge::right, DockAlignment::start, Rect::make(1374, 349, 62, 539), Rect::make(1374, 349, 66, 539),
       Rect::make(1326, 219, 114, 681), 130, 12},
      {DockEdge::right, DockAlignment::center, Rect::make(1374, 193, 62, 539), Rect::make(1374, 193, 66, 539),
       Rect::make(1326, 63, 114, 799), 130, 130},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << caseName(c.edge) << " " << caseName(c.alignment));
    const DockPlacement p = place(visible, c.edge, c.alignment, tenIcons, wanted(), 96.0);
    EXPECT_EQ(p.keptIndices.size(), 10u);
    EXPECT_EQ(p.metrics.iconSize, 48);
    EXPECT_EQ(p.metrics.edgeMargin, 4);
    EXPECT_EQ(p.barFrame, c.bar);
    EXPECT_EQ(p.windowFrame, c.window);
    EXPECT_EQ(p.magnifiedSize, 96);
    EXPECT_EQ(p.growth, 130);
    EXPECT_EQ(p.extraDepth, 48);
    EXPECT_EQ(p.growthAtLowerEnd, c.lower);
    EXPECT_EQ(p.growthAtUpperEnd, c.upper);
    EXPECT_EQ(p.expandedWindowFrame(c.edge), c.expanded);
    EXPECT_FALSE(p.isFloating);
    EXPECT_FALSE(p.tabStripFrame);
    // Equal inputs, equal results.
    EXPECT_EQ(place(visible, c.edge, c.alignment, tenIcons, wanted(), 96.0), p);
  }
}

TEST(DockPlacementCompute, DropsUnpinnedTilesFromTheEnd) {
  const Rect narrow = Rect::make(0, 0, 600, 800);  // 576 points for tiles of 18 at icon size 16
  const std::vector<TileSlot> many(100, TileSlot::icon);
  const DockPlacement p = place(narrow, DockEdge::bottom, DockAlignment::center, many, wanted());
  ASSERT_EQ(p.keptIndices.size(), 31u);
  EXPECT_EQ(p.keptIndices.front(), 0);
  EXPECT_EQ(p.keptIndices.back(), 30);
  EXPECT_EQ(p.metrics.iconSize, 16);

  std::vector<bool> evenPinned(100);
  for (std::size_t i = 0; i < 100; ++i) evenPinned[i] = i % 2 == 0;
  const DockPlacement pinned =
      place(narrow, DockEdge::bottom, DockAlignment::center, many, wanted(), {}, {}, {}, {}, evenPinned);
  ASSERT_EQ(pinned.keptIndices.size(), 50u);
  EXPECT_EQ(pinned.keptIndices[1], 2);

  // Slots without a pinned entry are pinned: the bar is capped at the frame and starts at its lower end.
  const DockPlacement shortList = place(narrow, DockEdge::bottom, DockAlignment::center, many, wanted(), {}, {}, {},
                                        {}, std::vector<bool>(10, false));
  EXPECT_EQ(shortList.keptIndices.size(), 90u);
  EXPECT_EQ(shortList.keptIndices.front(), 10);
  EXPECT_EQ(shortList.barFrame.size.width, 600);
  EXPECT_EQ(shortList.barFrame.origin.x, 0);

  // A grid is measured row by row while dropping.
  const DockPlacement grid = place(narrow, DockEdge::bottom, DockAlignment::center, many, wanted(48, 4, 2));
  EXPECT_EQ(grid.keptIndices.size(), 62u);  // two rows of 31
  EXPECT_EQ(grid.metrics.rows, 2);
}

TEST(DockPlacementCompute, IconSizeByLengthAndDepth) {
  struct Case {
    Rect frame;
    std::vector<TileSlot> slots;
    double desired, margin, expectedSize, expectedMargin;
  };
  const Case cases[] = {
      {visible, tenIcons, 64.7, 4, 64, 4},
      {visible, tenIcons, 15, 4, 16, 4},
      {Rect::make(0, 0, 1440, 900), {TileSlot::icon}, 512, 4, 272, 4},  // 272 + 2 x 42 + 4 = 360
      {Rect::make(0, 0, 1440, 900), {TileSlot::icon}, 1e300, 4, 272, 4},  // the same, without walking down
      {Rect::make(0, 0, 1440, 900), {TileSlot::icon}, HUGE_VAL, 4, 16, 4},  // not finite: the minimum
      {Rect::make(0, 0, 1440, 900), {TileSlot::icon}, std::nan(""), 4, 16, 4},
      {Rect::make(0, 0, 1000, 300), tenIcons, 48, 40, 48, 30},          // a tenth of the depth
      {Rect::make(0, 0, 1000, 300), tenIcons, 48, -3, 48, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desired);
    const DockPlacement p = place(c.frame, DockEdge::bottom, DockAlignment::center, c.slots, wanted(c.desired, c.margin));
    EXPECT_EQ(p.metrics.iconSize, c.expectedSize);
    EXPECT_EQ(p.metrics.edgeMargin, c.expectedMargin);
    EXPECT_EQ(p.barFrame.origin.y, c.frame.minY() + c.expectedMargin);
  }
}

TEST(DockPlacementCompute, StretchedBarFillsTheEdgeWithoutGrowth) {
  const std::vector<TileSlot> slots{TileSlot::icon, TileSlot::flexibleSpacer, TileSlot::icon};
  const DockPlacement p = place(visible, DockEdge::bottom, DockAlignment::center, slots, wanted(), 96.0);
  EXPECT_EQ(p.barFrame, Rect::make(12, 29, 1416, 62));
  EXPECT_EQ(p.magnifiedSize, 96);
  EXPECT_EQ(p.extraDepth, 48);
  EXPECT_EQ(p.growth, 0);
  EXPECT_FALSE(p.growthAtLowerEnd);
  EXPECT_FALSE(p.growthAtUpperEnd);
  EXPECT_EQ(p.expandedWindowFrame(DockEdge::bottom), Rect::make(12, 25, 1416, 114));
  // The frame is taken exactly as given: a width with a fraction is not recomputed from the edges
  // (382.48 + 1769.3 - 382.48 is not 1769.3 in floating point).
  const DockPlacement fractional =
      place(Rect::make(382.48, 0, 1769.3, 800), DockEdge::bottom, DockAlignment::start, slots, wanted());
  EXPECT_EQ(fractional.barFrame.size.width, 1769.3 - 24);
}

TEST(DockPlacementCompute, NoMagnificationAtOrBelowTheIconSize) {
  // A wanted size that is not finite counts as no wish at all.
  for (double m : {48.0, 30.0, std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    const DockPlacement p = place(visible, DockEdge::bottom, DockAlignment::center, tenIcons, wanted(), m);
    EXPECT_FALSE(p.magnifiedSize);
    EXPECT_EQ(p.growth, 0);
    EXPECT_EQ(p.extraDepth, 0);
    EXPECT_EQ(p.expandedWindowFrame(DockEdge::bottom), p.windowFrame);
  }
}

TEST(DockPlacementCompute, TabStripBesideTheBar) {
  const DockPlacement p = place(visible, DockEdge::bottom, DockAlignment::center, tenIcons, wanted(), 96.0,
                                DockGeometry::TabStripMetrics{42, 300});
  ASSERT_TRUE(p.tabStripFrame);
  EXPECT_EQ(*p.tabStripFrame, Rect::make(571, 91, 300, 42));  // 570.5 rounds away from zero
  EXPECT_EQ(p.windowFrame, Rect::make(451, 25, 539, 108));
  EXPECT_EQ(p.expandedWindowFrame(DockEdge::bottom), Rect::make(321, 25, 799, 114));
  EXPECT_EQ(p.restingBarWindowFrame(DockEdge::bottom), Rect::make(451, 25, 539, 66));
  const DockPlacement bare = p.reservingNoTabStrip(DockEdge::bottom);
  EXPECT_FALSE(bare.tabStripFrame);
  EXPECT_EQ(bare.windowFrame, Rect::make(451, 25, 539, 66));
  EXPECT_EQ(p.restingPointerRegions(DockEdge::bottom),
            (std::vector<Rect>{Rect::make(451, 25, 539, 66), Rect::make(571, 91, 300, 42)}));
  EXPECT_EQ(bare.restingPointerRegions(DockEdge::bottom), (std::vector<Rect>{bare.windowFrame}));
  EXPECT_EQ(p.footprint(DockEdge::bottom), (DockGeometry::Footprint{DockEdge::bottom, 108}));

  const DockPlacement left = place(visible, DockEdge::right, DockAlignment::center, tenIcons, wanted(), std::nullopt,
                                   DockGeometry::TabStripMetrics{100, 200});
  ASSERT_TRUE(left.tabStripFrame);
  EXPECT_EQ(*left.tabStripFrame, Rect::make(1274, 363, 100, 200));  // midY 462.5 - 100 rounds to 363
  EXPECT_EQ(left.footprint(DockEdge::right).depth, 166);

  for (const auto& strip : {DockGeometry::TabStripMetrics{0, 300}, DockGeometry::TabStripMetrics{42, -1},
                            DockGeometry::TabStripMetrics{INFINITY, 300}}) {
    EXPECT_EQ(place(visible, DockEdge::bottom, DockAlignment::center, tenIcons, wanted(), 96.0, strip),
              place(visible, DockEdge::bottom, DockAlignment::center, tenIcons, wanted(), 96.0));
  }
  // No room beside the bar: the strip is left out.
  const DockPlacement flat = place(Rect::make(0, 0, 1440, 30), DockEdge::bottom, DockAlignment::center, tenIcons,
                                   wanted(), std::nullopt, DockGeometry::TabStripMetrics{42, 300});
  EXPECT_FALSE(flat.tabStripFrame);
}

TEST(DockPlacementCompute, TabStripOnEveryEdge) {
  // The strip stands on the bar's inner side, centred on it (midpoints rounded away from zero) and
  // inside the frame; the expanded window keeps it and grows the bar away from the edge.
  struct Case {
    DockEdge edge;
    DockGeometry::TabStripMetrics strip;
    Rect stripFrame, window, expanded;
    double footprint;
  };
  const Case cases[] = {
      {DockEdge::bottom, {42, 300}, Rect::make(571, 91, 300, 42), Rect::make(451, 25, 539, 108),
       Rect::make(321, 25, 799, 114), 108},
      {DockEdge::top, {42, 300}, Rect::make(571, 792, 300, 42), Rect::make(451, 792, 539, 108),
       Rect::make(321, 786, 799, 114), 108},
      {DockEdge::left, {100, 200}, Rect::make(66, 363, 100, 200), Rect::make(0, 193, 166, 539),
       Rect::make(0, 63, 166, 799), 166},
      {DockEdge::right, {100, 200}, Rect::make(1274, 363, 100, 200), Rect::make(1274, 193, 166, 539),
       Rect::make(1274, 63, 166, 799), 166},
      // Longer than the frame: capped at its length and kept inside it.
      {DockEdge::bottom, {42, 2000}, Rect::make(0, 91, 1440, 42), Rect::make(0, 25, 1440, 108),
       Rect::make(0, 25, 1440, 114), 108},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << caseName(c.edge) << " " << c.strip.length);
    const DockPlacement p = place(visible, c.edge, DockAlignment::center, tenIcons, wanted(), 96.0, c.strip);
    ASSERT_TRUE(p.tabStripFrame);
    EXPECT_EQ(*p.tabStripFrame, c.stripFrame);
    EXPECT_EQ(p.windowFrame, c.window);
    EXPECT_EQ(p.expandedWindowFrame(c.edge), c.expanded);
    EXPECT_EQ(p.footprint(c.edge).depth, c.footprint);
    EXPECT_EQ(p.reservingNoTabStrip(c.edge).windowFrame, p.restingBarWindowFrame(c.edge));
  }
}

TEST(DockPlacementCompute, BarAsLongAsTheFrameHasNoRoomToGrow) {
  // Pinned tiles that overfill the edge: the bar is capped at the frame, so the length allows no
  // magnified size above the icon size and the expanded window is the window itself.
  const std::vector<TileSlot> many(100, TileSlot::icon);
  const DockPlacement p = DockPlacement::compute(Rect::make(0, 0, 600, 800), DockEdge::bottom, DockAlignment::start,
                                                 many, {}, wanted(), 96.0, std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(p.keptIndices.size(), 100u);
  EXPECT_EQ(p.barFrame, Rect::make(0, 4, 600, 28));
  EXPECT_FALSE(p.magnifiedSize);
  EXPECT_EQ(p.expandedWindowFrame(DockEdge::bottom), p.windowFrame);
}

TEST(DockPlacementCompute, FloatingBars) {
  const DockPlacement low = place(visible, DockEdge::bottom, DockAlignment::center, tenIcons, wanted(), 96.0, {},
                                  DockFloat(0, 0));
  EXPECT_TRUE(low.isFloating);
  EXPECT_EQ(low.metrics.edgeMargin, 0);
  EXPECT_EQ(low.barFrame, Rect::make(130, 25, 539, 62));
  EXPECT_EQ(low.expandedWindowFrame(DockEdge::bottom).minX(), 0);
  EXPECT_FALSE(low.growthAtLowerEnd);
  EXPECT_EQ(low.footprint(DockEdge::bottom).depth, 0);
  const DockPlacement high = place(visible, DockEdge::bottom, DockAlignment::center, tenIcons, wanted(), 96.0, {},
                                   DockFloat(1, 1));
  EXPECT_EQ(high.barFrame, Rect::make(771, 790, 539, 62));
  const Rect u = high.expandedWindowFrame(DockEdge::bottom).unionWith(high.windowFrame);
  EXPECT_EQ(u.maxX(), 1440);
  EXPECT_EQ(u.maxY(), 900);

  // A floating bar lowers its magnification until its expanded window fits along the frame.
  const DockPlacement narrow = place(Rect::make(0, 0, 700, 800), DockEdge::bottom, DockAlignment::center, tenIcons,
                                     wanted(), 96.0, {}, DockFloat(0.5, 0.5));
  EXPECT_EQ(narrow.magnifiedSize, 77);
  EXPECT_EQ(narrow.growth, 80);
  EXPECT_EQ(place(Rect::make(0, 0, 700, 800), DockEdge::bottom, DockAlignment::center, tenIcons, wanted(), 1e300, {},
                  DockFloat(0.5, 0.5))
                .magnifiedSize,
            77);
}

TEST(DockPlacementCompute, ZoneSmallerThanTheBarIsScaledIntoIt) {
  const Rect frame = Rect::make(0, 0, 1000, 1000);
  const std::vector<TileSlot> five(5, TileSlot::icon);
  const DockPlacement p = place(frame, DockEdge::bottom, DockAlignment::center, five, wanted(), std::nullopt, {}, {},
                                DockZone(Rect::make(0.1, 0.1, 0.04, 0.04)));
  EXPECT_TRUE(p.isFloating);
  EXPECT_NEAR(p.barFrame.origin.x, 100, 1e-9);
  EXPECT_NEAR(p.barFrame.origin.y, 114.4, 1e-9);
  EXPECT_NEAR(p.barFrame.size.width, 40, 1e-9);
  EXPECT_NEAR(p.barFrame.size.height, 11.2, 1e-9);
  EXPECT_NEAR(p.metrics.iconSize, 6.4, 1e-9);
  EXPECT_NEAR(p.metrics.layoutScale(), 0.4, 1e-9);
  EXPECT_EQ(p.metrics.edgeMargin, 0);
  EXPECT_EQ(p.keptIndices.size(), 5u);
  // A roomy zone keeps the size; the expanded window (-18...516 wide, 100...210 high) is centred in it.
  const DockPlacement roomy = place(frame, DockEdge::bottom, DockAlignment::start, five, wanted(), 96.0, {}, {},
                                    DockZone(Rect::make(0.1, 0.1, 0.8, 0.5)));
  EXPECT_EQ(roomy.metrics.iconSize, 48);
  EXPECT_EQ(roomy.barFrame, Rect::make(363, 295, 274, 62));
  EXPECT_EQ(roomy.magnifiedSize, 96);
  EXPECT_FALSE(roomy.growthAtLowerEnd);
}

}  // namespace
}  // namespace vidoduro

namespace vidoduro {
namespace {

// Dropping as the rule states it: measure all kept slots at icon size 16 after every single drop.
std::vector<std::int64_t> walkedKept(const std::vector<TileSlot>& slots, const std::vector<bool>& pinned,
                                     DockMetrics smallest, double available) {
  std::vector<std::int64_t> kept;
  for (std::size_t i = 0; i < slots.size(); ++i) kept.push_back(static_cast<std::int64_t>(i));
  for (;;) {
    std::vector<TileSlot> keptSlots;
    for (std::int64_t i : kept) keptSlots.push_back(slots[static_cast<std::size_t>(i)]);
    if (DockGeometry::contentLength(keptSlots, smallest) <= available) return kept;
    auto it = std::find_if(kept.rbegin(), kept.rend(), [&](std::int64_t i) {
      return static_cast<std::size_t>(i) < pinned.size() && !pinned[static_cast<std::size_t>(i)];
    });
    if (it == kept.rend()) return kept;
    kept.erase(std::next(it).base());
  }
}

TEST(DockPlacementCompute, DroppingMatchesTheOneByOneRule) {
  std::vector<TileSlot> slots;
  std::vector<bool> pinned;
  for (int i = 0; i < 240; ++i) {
    const int k = (i * 5) % 17;
    slots.push_back(k == 0 ? TileSlot::separator : k == 3 ? TileSlot::smallSpacer : k == 8 ? TileSlot::largeSpacer
                                                                                          : TileSlot::icon);
    pinned.push_back(i % 9 == 0);
  }
  pinned.resize(200);  // the last 40 have no entry: pinned
  for (std::int64_t rows : {1, 2, 4}) {
    for (std::optional<std::int64_t> columns : {std::optional<std::int64_t>{}, std::optional<std::int64_t>{12}}) {
      for (double lengthFactor : {1.0, 1.37}) {
        for (double width : {300.0, 777.0, 1440.0, 5000.0}) {
          SCOPED_TRACE(testing::Message() << rows << " rows, factor " << lengthFactor << ", width " << width);
          DockMetrics m(48, 4, 0.1, 0.25, rows, columns, false);
          m.iconLengthFactor = lengthFactor;
          const Rect frame = Rect::make(0, 0, width, 900);
          const DockPlacement p = DockPlacement::compute(frame, DockEdge::bottom, DockAlignment::center, slots, pinned,
                                                         m, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
          EXPECT_EQ(p.keptIndices, walkedKept(slots, pinned, m.withIconSize(16), width - 24));
        }
      }
    }
  }
}

}  // namespace
}  // namespace vidoduro

namespace vidoduro {
namespace {

TEST(DockPlacementCompute, HugeFloatingMagnificationIsLoweredToTheLargestThatFits) {
  // On a vast frame the wanted size is lowered over hundreds of millions of points; the answer is
  // still the largest whole size whose expanded window fits along the frame.
  const Rect vast = Rect::make(0, 0, 1e9, 1e9);
  const DockPlacement p = DockPlacement::compute(vast, DockEdge::bottom, DockAlignment::center, tenIcons,
                                                 std::vector<bool>(10, false), wanted(), 1e300, std::nullopt,
                                                 DockFloat(0.5, 0.5), std::nullopt);
  ASSERT_TRUE(p.magnifiedSize);
  const double k = 1 / std::sin(std::numbers::pi / 8);
  const auto fits = [&](double z) { return 539 + 2 * (std::ceil((z - 48) * k) + 4) <= 1e9 + 0.001; };
  EXPECT_TRUE(fits(*p.magnifiedSize));
  EXPECT_FALSE(fits(*p.magnifiedSize + 1));
  EXPECT_EQ(*p.magnifiedSize, std::floor(*p.magnifiedSize));
  EXPECT_EQ(p.growth, std::ceil((*p.magnifiedSize - 48) * k) + 4);
}

}  // namespace
}  // namespace vidoduro

namespace vidoduro {

// Readable failures: the placement's frames and sizes.
void PrintTo(const DockPlacement& p, std::ostream* out) {
  *out << "{kept " << p.keptIndices.size() << ", icon " << p.metrics.iconSize << ", rows " << p.metrics.rows
       << ", bar " << p.barFrame << ", window " << p.windowFrame << ", magnified "
       << (p.magnifiedSize ? *p.magnifiedSize : -1) << ", growth " << p.growth << ", floating " << p.isFloating << "}";
}

namespace {

TEST(DockPlacementCompute, GridUsesTheRowsItFills) {
  DockMetrics m = wanted();
  m.rows = 3;
  m.columns = 6;
  const DockPlacement p = place(visible, DockEdge::bottom, DockAlignment::center, tenIcons, m, 96.0);
  EXPECT_EQ(p.metrics.rows, 2);  // six per row leaves two rows for ten tiles
  EXPECT_TRUE(p.metrics.keepsGrid);
  EXPECT_EQ(p.metrics.thickness(), 2 * 48 + 5 + 14);
  EXPECT_EQ(p.barFrame.size.width, 6 * 48 + 5 * 5 + 14);
  EXPECT_EQ(p.barFrame.size.height, 115);
  EXPECT_EQ(p.magnifiedSize, 96);
  // A grid never stretches, flexible spacers or not.
  std::vector<TileSlot> slots = tenIcons;
  slots[4] = TileSlot::flexibleSpacer;
  const DockPlacement flexible = place(visible, DockEdge::bottom, DockAlignment::center, slots, m, 96.0);
  EXPECT_LT(flexible.barFrame.size.width, 1416);
  EXPECT_GT(flexible.growth, 0);
}

}  // namespace
}  // namespace vidoduro

namespace vidoduro {
namespace {

TEST(DockPlacementCompute, ZonedBarFloatsWithinItsZone) {
  // Zone (100, 100, 800, 500) of a 1000-point frame; five 48-point icons magnified to 96 (growth
  // 130): the expanded window (534 x 110) is scaled by 1, centred in the zone, then moved to the
  // float point within the zone, not within the frame.
  const Rect frame = Rect::make(0, 0, 1000, 1000);
  const std::vector<TileSlot> five(5, TileSlot::icon);
  const DockZone zone(Rect::make(0.1, 0.1, 0.8, 0.5));
  struct Case {
    std::optional<double> magnified;
    DockFloat floating;
    Rect bar, expanded;
  };
  const Case cases[] = {
      {std::nullopt, DockFloat(0, 0), Rect::make(100, 100, 274, 62), Rect::make(100, 100, 274, 62)},
      {std::nullopt, DockFloat(1, 1), Rect::make(626, 538, 274, 62), Rect::make(626, 538, 274, 62)},
      {96.0, DockFloat(0, 0), Rect::make(230, 100, 274, 62), Rect::make(100, 100, 534, 110)},
      {96.0, DockFloat(1, 1), Rect::make(496, 490, 274, 62), Rect::make(366, 490, 534, 110)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.floating.x << " magnified " << c.magnified.has_value());
    const DockPlacement p = place(frame, DockEdge::bottom, DockAlignment::center, five, wanted(), c.magnified, {},
                                  c.floating, zone);
    EXPECT_TRUE(p.isFloating);
    EXPECT_EQ(p.metrics.iconSize, 48);
    EXPECT_EQ(p.metrics.edgeMargin, 0);
    EXPECT_EQ(p.barFrame, c.bar);
    EXPECT_EQ(p.windowFrame, c.bar);
    EXPECT_EQ(p.expandedWindowFrame(DockEdge::bottom), c.expanded);
    EXPECT_FALSE(p.growthAtLowerEnd);
    EXPECT_FALSE(p.growthAtUpperEnd);
    EXPECT_EQ(p.growth, c.magnified ? 130 : 0);
  }
}

TEST(DockPlacementCompute, ZoneOnASideEdgeSwapsLengthAndDepth) {
  // A 40 x 40 zone at (100, 100) on a left edge: the working frame grows upwards to the minimum
  // length (five icons at 16: 100 + 24) and keeps its width (the minimum depth 28 is less); the
  // bar (28 x 100 at y 112) is then scaled by 0.4 into the zone.
  const std::vector<TileSlot> five(5, TileSlot::icon);
  const DockPlacement p = place(Rect::make(0, 0, 1000, 1000), DockEdge::left, DockAlignment::center, five, wanted(),
                                std::nullopt, {}, {}, DockZone(Rect::make(0.1, 0.1, 0.04, 0.04)));
  EXPECT_TRUE(p.isFloating);
  EXPECT_NEAR(p.barFrame.origin.x, 114.4, 1e-9);
  EXPECT_NEAR(p.barFrame.origin.y, 100, 1e-9);
  EXPECT_NEAR(p.barFrame.size.width, 11.2, 1e-9);
  EXPECT_NEAR(p.barFrame.size.height, 40, 1e-9);
  EXPECT_NEAR(p.metrics.iconSize, 6.4, 1e-9);
  EXPECT_NEAR(p.metrics.layoutScale(), 0.4, 1e-9);
}

TEST(DockPlacementCompute, FloatingOnSideEdges) {
  // Ten icons on (0, 25, 1440, 875), magnified to 96 (growth 130 along y, 48 across, away from
  // the edge): the expanded window goes into the frame's corners.
  struct Case {
    DockEdge edge;
    DockFloat floating;
    Rect bar, expanded;
  };
  const Case cases[] = {
      {DockEdge::left, DockFloat(0, 0), Rect::make(0, 155, 62, 539), Rect::make(0, 25, 110, 799)},
      {DockEdge::left, DockFloat(1, 1), Rect::make(1330, 231, 62, 539), Rect::make(1330, 101, 110, 799)},
      {DockEdge::right, DockFloat(0, 0), Rect::make(48, 155, 62, 539), Rect::make(0, 25, 110, 799)},
      {DockEdge::right, DockFloat(1, 1), Rect::make(1378, 231, 62, 539), Rect::make(1330, 101, 110, 799)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << caseName(c.edge) << " " << c.floating.x);
    const DockPlacement p =
        place(visible, c.edge, DockAlignment::center, tenIcons, wanted(), 96.0, {}, c.floating);
    EXPECT_TRUE(p.isFloating);
    EXPECT_EQ(p.magnifiedSize, 96);
    EXPECT_EQ(p.growth, 130);
    EXPECT_EQ(p.barFrame, c.bar);
    EXPECT_EQ(p.expandedWindowFrame(c.edge), c.expanded);
  }
  // Along y the expanded window must fit the frame's height: 539 + 2 x 80 <= 700 at 77, not at 78.
  const DockPlacement tight = place(Rect::make(0, 0, 800, 700), DockEdge::left, DockAlignment::center, tenIcons,
                                    wanted(), 96.0, {}, DockFloat(0.5, 0.5));
  EXPECT_EQ(tight.magnifiedSize, 77);
  EXPECT_EQ(tight.growth, 80);
}

TEST(DockPlacementCompute, MagnificationLimitedByTheRoomAcross) {
  // A frame 150 deep: the icon size falls to 42 (56 + 4 <= 60), and the magnified bar may take 80 %
  // of the depth: 120 + 42 - 4 - 56 = 102.
  const DockPlacement p = place(Rect::make(0, 0, 1440, 150), DockEdge::bottom, DockAlignment::center, tenIcons,
                                wanted(), 200.0);
  EXPECT_EQ(p.metrics.iconSize, 42);
  EXPECT_EQ(p.barFrame, Rect::make(485, 4, 470, 56));
  EXPECT_EQ(p.windowFrame, Rect::make(485, 0, 470, 60));
  EXPECT_EQ(p.magnifiedSize, 102);
  EXPECT_EQ(p.extraDepth, 60);
  EXPECT_EQ(p.growth, 161);  // ceil(60 x 2.6131259) + 4
  EXPECT_EQ(p.growthAtLowerEnd, 161);
  EXPECT_EQ(p.growthAtUpperEnd, 161);
  EXPECT_EQ(p.expandedWindowFrame(DockEdge::bottom), Rect::make(324, 0, 792, 120));
}

TEST(DockPlacementCompute, StretchedMagnificationLimitedByTheFlexibleSpacers) {
  // Twelve icons around one flexible spacer on a frame 734 wide: content 674, stretched to 710, so
  // the spacer is 60 long and absorbs the growth of 48 + (36 - 4) / 2.6131259 = 60.2 at most.
  std::vector<TileSlot> slots(6, TileSlot::icon);
  slots.push_back(TileSlot::flexibleSpacer);
  slots.insert(slots.end(), 6, TileSlot::icon);
  const DockPlacement p = place(Rect::make(0, 0, 734, 800), DockEdge::bottom, DockAlignment::center, slots, wanted(),
                                96.0);
  EXPECT_EQ(p.metrics.iconSize, 48);
  EXPECT_EQ(p.barFrame, Rect::make(12, 4, 710, 62));
  EXPECT_EQ(p.magnifiedSize, 60);
  EXPECT_EQ(p.extraDepth, 12);
  EXPECT_EQ(p.growth, 0);
  EXPECT_FALSE(p.growthAtLowerEnd);
  EXPECT_FALSE(p.growthAtUpperEnd);
}

}  // namespace
}  // namespace vidoduro

namespace vidoduro {
namespace {

TEST(DockPlacementCompute, HugeFramesGiveTheLargestSizeThatFits) {
  // On a frame 1e300 points wide and deep the icon size is lowered (by search, not point by point)
  // to the largest that fits along the edge and then across it.
  const Rect vast = Rect::make(0, 0, 1e300, 1e300);
  const DockPlacement p = place(vast, DockEdge::bottom, DockAlignment::center, {TileSlot::icon}, wanted(1e300), 1e300);
  const double s = p.metrics.iconSize;
  ASSERT_TRUE(std::isfinite(s));
  const auto thicknessAt = [&](double c) { return wanted(c).thickness(); };
  EXPECT_LE(thicknessAt(s) + 4, 0.4 * 1e300);
  EXPECT_GT(thicknessAt(std::nextafter(s, HUGE_VAL)) + 4, 0.4 * 1e300);
  EXPECT_TRUE(std::isfinite(p.growth));
  EXPECT_TRUE(std::isfinite(p.expandedWindowFrame(DockEdge::bottom).size.width));
}

TEST(DockPlacementEquality, RectanglesCompareAsAreas) {
  const DockPlacement p = place(visible, DockEdge::bottom, DockAlignment::center, tenIcons, wanted(), 96.0);
  DockPlacement flipped = p;
  // The same bar given by its opposite corner and negative sizes.
  flipped.barFrame = Rect::make(p.barFrame.maxX(), p.barFrame.maxY(), -p.barFrame.size.width, -p.barFrame.size.height);
  EXPECT_EQ(flipped, p);
  flipped.barFrame.size.width -= 1;
  EXPECT_NE(flipped, p);
  DockPlacement withStrip = p;
  withStrip.tabStripFrame = Rect::make(0, 0, 10, 10);
  EXPECT_NE(withStrip, p);
  DockPlacement moved = p;
  moved.growth += 1;
  EXPECT_NE(moved, p);

  const DisplayCameraHousing housing{Rect::make(660, 950, 192, 32)};
  EXPECT_EQ(housing, (DisplayCameraHousing{Rect::make(852, 982, -192, -32)}));
  EXPECT_NE(housing, (DisplayCameraHousing{Rect::make(660, 950, 192, 31)}));
}

}  // namespace
}  // namespace vidoduro

namespace vidoduro {
namespace {

TEST(PlacementFrames, RestingFramesOnEveryEdge) {
  // Ten 48-point icons, margin 4, centred: the resting bar window reaches from the bar across the
  // margin to the display edge; with a tab strip the pointer regions are that window and the strip.
  struct Case {
    DockEdge edge;
    DockGeometry::TabStripMetrics strip;
    Rect resting, stripFrame;
    double footprintWithout;
  };
  const Case cases[] = {
      {DockEdge::bottom, {42, 300}, Rect::make(451, 25, 539, 66), Rect::make(571, 91, 300, 42), 66},
      {DockEdge::top, {42, 300}, Rect::make(451, 834, 539, 66), Rect::make(571, 792, 300, 42), 66},
      {DockEdge::left, {100, 200}, Rect::make(0, 193, 66, 539), Rect::make(66, 363, 100, 200), 66},
      {DockEdge::right, {100, 200}, Rect::make(1374, 193, 66, 539), Rect::make(1274, 363, 100, 200), 66},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(caseName(c.edge));
    const DockPlacement bare = place(visible, c.edge, DockAlignment::center, tenIcons, wanted());
    EXPECT_EQ(bare.restingBarWindowFrame(c.edge), c.resting);
    EXPECT_EQ(bare.windowFrame, c.resting);
    EXPECT_EQ(bare.restingPointerRegions(c.edge), std::vector<Rect>{c.resting});
    EXPECT_EQ(bare.footprint(c.edge), (DockGeometry::Footprint{c.edge, c.footprintWithout}));
    EXPECT_EQ(bare.reservingNoTabStrip(c.edge), bare);

    const DockPlacement withStrip = place(visible, c.edge, DockAlignment::center, tenIcons, wanted(), std::nullopt,
                                          c.strip);
    EXPECT_EQ(withStrip.restingBarWindowFrame(c.edge), c.resting);
    EXPECT_EQ(withStrip.restingPointerRegions(c.edge), (std::vector<Rect>{c.resting, c.stripFrame}));
    const DockPlacement stripped = withStrip.reservingNoTabStrip(c.edge);
    EXPECT_EQ(stripped.windowFrame, c.resting);
    EXPECT_FALSE(stripped.tabStripFrame);
    EXPECT_EQ(stripped.barFrame, withStrip.barFrame);
    EXPECT_EQ(stripped.metrics, withStrip.metrics);
  }
}

}  // namespace
}  // namespace vidoduro
