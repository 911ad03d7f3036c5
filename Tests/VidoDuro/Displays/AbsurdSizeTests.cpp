// Sizes of 0, negative, huge and infinite: every planner returns, with finite numbers whenever the
// frames it is given are finite, and never NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "VidoDuro/Displays/DockGrid.hpp"
#include "VidoDuro/Displays/DockPlacement.hpp"
#include "VidoDuro/Displays/Magnification.hpp"

namespace vidoduro {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
// No NaN is in the list, so one found in a result was made by the arithmetic itself, by inf - inf
// or 0 * inf for example.
const double absurd[] = {0, -5, -1e300, 1e300, inf, -inf};
const Rect visible = Rect::make(0, 25, 1440, 875);

bool finite(const Rect& r) {
  return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
         std::isfinite(r.size.height);
}
// Weaker than finite: an infinite coordinate passes, which suits frames that are infinite to begin
// with.
bool notNaN(const Rect& r) {
  return !std::isnan(r.origin.x) && !std::isnan(r.origin.y) && !std::isnan(r.size.width) && !std::isnan(r.size.height);
}

// The tab strip frame and the magnified size are optional, so they are checked only when the
// placement has them. The edge must be the one the placement was computed for.
void expectFinite(const DockPlacement& p, DockEdge edge) {
  EXPECT_TRUE(finite(p.barFrame)) << p.barFrame;
  EXPECT_TRUE(finite(p.windowFrame)) << p.windowFrame;
  EXPECT_TRUE(finite(p.expandedWindowFrame(edge))) << p.expandedWindowFrame(edge);
  if (p.tabStripFrame) {
    EXPECT_TRUE(finite(*p.tabStripFrame));
  }
  EXPECT_TRUE(std::isfinite(p.metrics.iconSize));
  EXPECT_TRUE(std::isfinite(p.metrics.thickness()));
  EXPECT_TRUE(std::isfinite(p.growth));
  EXPECT_TRUE(std::isfinite(p.extraDepth));
  if (p.magnifiedSize) {
    EXPECT_TRUE(std::isfinite(*p.magnifiedSize));
  }
  EXPECT_TRUE(std::isfinite(p.footprint(edge).depth));
}

// Looks at fewer values than expectFinite: the tab strip, the magnified size, the thickness and
// the footprint are left out.
void expectNoNaN(const DockPlacement& p, DockEdge edge) {
  EXPECT_TRUE(notNaN(p.barFrame)) << p.barFrame;
  EXPECT_TRUE(notNaN(p.windowFrame)) << p.windowFrame;
  EXPECT_TRUE(notNaN(p.expandedWindowFrame(edge)));
  EXPECT_FALSE(std::isnan(p.metrics.iconSize));
  EXPECT_FALSE(std::isnan(p.growth));
  EXPECT_FALSE(std::isnan(p.extraDepth));
}

// Gives 46 slots: 40 icons, with a separator after those at i = 3, 10, 17, 24, 31 and 38. At 48
// points in one row the icons alone need 1920, more than the 1440 of visible, so they have to
// shrink to fit.
std::vector<TileSlot> mixedSlots() {
  std::vector<TileSlot> slots;
  for (int i = 0; i < 40; ++i) {
    slots.push_back(TileSlot::icon);
    if (i % 7 == 3) slots.push_back(TileSlot::separator);
  }
  return slots;
}

TEST(AbsurdSizes, FittedIconSizeStaysWholeAndBounded) {
  const auto slots = mixedSlots();
  const DockMetrics m(48, 4, 0.1, 0.25, 1, std::nullopt, false);
  for (double x : absurd) {
    SCOPED_TRACE(x);
    const double fromDesired = DockGeometry::fittedIconSize(x, slots, 1400, m);
    EXPECT_GE(fromDesired, 16);
    // An x of 16 or less, negative infinity included, must give exactly 16, as both bounds are
    // then 16. For 1e300 and infinity the bound is the 1400 available.
    EXPECT_LE(fromDesired, x > 16 ? 1400.0 : 16.0);
    // Here x is the room instead: with too little the size stops at 16, and endless room must not
    // push it past the 64 asked for.
    const double fromAvailable = DockGeometry::fittedIconSize(64, slots, x, m);
    EXPECT_GE(fromAvailable, 16);
    EXPECT_LE(fromAvailable, 64);
    // NaN is not equal to itself, so comparing a call with its own repeat fails if the result is
    // NaN.
    EXPECT_EQ(DockGeometry::fittedIconSize(x, slots, x, m), DockGeometry::fittedIconSize(x, slots, x, m));
  }
}

TEST(AbsurdSizes, PlacementOnAFiniteFrameIsFinite) {
  const auto slots = mixedSlots();
  // A flexible spacer takes up spare length, a path that mixedSlots does not reach.
  const std::vector<TileSlot> flexible{TileSlot::icon, TileSlot::flexibleSpacer, TileSlot::icon};
  for (double x : absurd) {
    for (DockEdge edge : allCases<DockEdge>()) {
      SCOPED_TRACE(testing::Message() << x << " " << caseName(edge));
      // The two metrics keep the absurd values apart: sized has x in its first two arguments,
      // factors has it in the next two and in iconLengthFactor, with an ordinary 48 point icon.
      DockMetrics sized(x, x, 0.1, 0.25, 3, std::nullopt, false);
      DockMetrics factors(48, 4, x, x, 1, std::nullopt, false);
      factors.iconLengthFactor = x;
      for (const DockMetrics& m : {sized, factors}) {
        for (const auto& s : {slots, flexible}) {
          // The three calls share out the optional arguments: a tab strip alone, a float alone,
          // then both with a zone, each under another alignment.
          expectFinite(DockPlacement::compute(visible, edge, DockAlignment::center, s, {}, m, x,
                                              DockGeometry::TabStripMetrics{x, x}, std::nullopt, std::nullopt),
                       edge);
          expectFinite(DockPlacement::compute(visible, edge, DockAlignment::end, s, {}, m, x, std::nullopt,
                                              DockFloat(x, x), std::nullopt),
                       edge);
          expectFinite(DockPlacement::compute(visible, edge, DockAlignment::start, s, {}, m, x,
                                              DockGeometry::TabStripMetrics{40, 300}, DockFloat(0.3, 0.7),
                                              DockZone(Rect::make(x, x, x, x))),
                       edge);
        }
      }
      // Frames that are themselves absurd: no NaN anywhere.
      for (const Rect& frame : {Rect::make(0, 0, x, x), Rect::make(x, x, 100, 100), Rect::make(x, x, x, x)}) {
        // Infinite frames may give infinite coordinates, so only NaN is ruled out from here on.
        expectNoNaN(DockPlacement::compute(frame, edge, DockAlignment::center, slots, {}, sized, 96.0, std::nullopt,
                                           DockFloat(0.5, 0.5), std::nullopt),
                    edge);
        expectNoNaN(DockPlacement::compute(frame, edge, DockAlignment::center, slots, {}, factors, 96.0,
                                           DockGeometry::TabStripMetrics{40, 300}, std::nullopt,
                                           DockZone(Rect::make(0.1, 0.1, 0.5, 0.5))),
                    edge);
        EXPECT_TRUE(notNaN(DockPlacement::parkedWindowFrame(frame, edge, x)));
      }
      // With a finite frame even an infinite last argument must leave the parked window at finite
      // coordinates.
      EXPECT_TRUE(finite(DockPlacement::parkedWindowFrame(visible, edge, x)));
    }
  }
}

TEST(AbsurdSizes, ArrangementsAndScales) {
  const std::vector<TileSlot> slots{TileSlot::icon, TileSlot::icon, TileSlot::flexibleSpacer, TileSlot::icon};
  const DockMetrics bar(48, 4, 0.1, 0.25, 1, std::nullopt, false);
  const DockMetrics grid(48, 4, 0.1, 0.25, 2, std::nullopt, false);
  for (double x : absurd) {
    SCOPED_TRACE(x);
    for (const DockMetrics& m : {bar, grid}) {
      // The argument mixes put x in different places, and the last one has icons only, so that it
      // runs without a flexible spacer. Infinite lengths are accepted.
      for (const auto& a :
           {DockGeometry::arrangement(slots, m, x, x, x, 0, std::nullopt, 2, x, x),
            DockGeometry::arrangement(slots, m, 60.0, x, 1, 0, 500.0, x, std::nullopt, 400.0),
            DockGeometry::arrangement(slots, m, x, 96, x, 0, x, 2, x, x),
            DockGeometry::arrangement({TileSlot::icon, TileSlot::icon}, m, x, 96, 1, 0, std::nullopt, 2, x, x)}) {
        EXPECT_FALSE(std::isnan(a.barStart));
        EXPECT_FALSE(std::isnan(a.barLength));
        for (const AxisRect& r : a.rects) {
          EXPECT_FALSE(std::isnan(r.start));
          EXPECT_FALSE(std::isnan(r.length));
          EXPECT_FALSE(std::isnan(r.depth));
          EXPECT_FALSE(std::isnan(r.thickness));
        }
      }
    }
    for (double s : DockGeometry::scales(slots, bar, x, x, x, x)) EXPECT_FALSE(std::isnan(s));
    const auto focus = DockGeometry::flexibleFocus(slots, bar, x, x, 96, 1);
    EXPECT_FALSE(std::isnan(focus.focus));
    // The focus found is also mapped through its own image, since a number that is fine by itself
    // could still map to NaN.
    EXPECT_FALSE(std::isnan(focus.image(focus.focus)));
    EXPECT_FALSE(std::isnan(DockGeometry::maxMagnificationGrowth(slots, bar, x, x)));
    EXPECT_FALSE(std::isnan(DockGeometry::flexibleMagnificationLimit(slots, bar, x)));
  }
}

TEST(AbsurdSizes, GridRowsOfAnInfiniteIconSize) {
  // Lengths may be infinite with such metrics, but the row at the edge still sits at the padding.
  for (bool inside : {false, true}) {
    const DockMetrics m(inf, 4, 0.1, 0.25, 2, std::nullopt, inside);
    const auto rects = DockGrid::layout(std::vector<TileSlot>(4, TileSlot::icon), m, 0);
    ASSERT_EQ(rects.size(), 4u);
    for (const AxisRect& r : rects) EXPECT_FALSE(std::isnan(r.depth));
    // Four icons in two rows: indices 0 and 1 share a row, 2 and 3 the other. The last metrics
    // argument decides which row is at the edge. That row is zero steps away, and 0 times an
    // infinite step would be NaN.
    EXPECT_EQ(rects[inside ? 2 : 0].depth, m.padding());
  }
}

TEST(AbsurdSizes, TabStripAreaAndHousing) {
  for (double x : absurd) {
    SCOPED_TRACE(x);
    const DockGeometry::TabStripSizes sizes{x, x, x, x, x, x, x};
    for (DockEdge edge : allCases<DockEdge>()) {
      const auto layout = DockGeometry::tabStripLayout({x, 80, x}, 1, edge, {x, x}, sizes);
      // A strip of three tabs must give a layout whatever the sizes are. The assertion also stops
      // the test before an empty result is dereferenced.
      ASSERT_TRUE(layout);
      EXPECT_TRUE(std::isfinite(layout->metrics.depth));
      EXPECT_TRUE(std::isfinite(layout->metrics.length));
      for (double w : layout->widths) EXPECT_TRUE(std::isfinite(w));
    }
    DockConfig bottom(Uuid::random(), "A", DockEdge::bottom, DockAlignment::center, true, false, std::nullopt, false,
                      48, std::nullopt, std::nullopt, std::nullopt, RunningAppMonitorScope::allDisplays, false,
                      std::nullopt, std::nullopt);
    DockAreaSettings settings;
    // Carries the id of the dock being planned, so the settings hold that dock as well as its
    // neighbours.
    DockAreaSettings::Dock self;
    self.id = bottom.id;
    self.displayUUID = "A";
    self.hasFlexibleSpacer = true;
    settings.docks.push_back(self);
    // Two docks on the left edge of the same display, one with a single row and one with three,
    // whose size, spacing and margin are all x.
    for (std::int64_t rows : {1, 3}) {
      DockAreaSettings::Dock side;
      side.id = Uuid::random();
      side.displayUUID = "A";
      side.edge = DockEdge::left;
      side.rows = rows;
      side.iconSize = x;
      side.spacingFactor = x;
      side.edgeMargin = x;
      settings.docks.push_back(side);
    }
    // The screen is finite, so the area must be too, although the neighbours and the callback
    // supply x.
    const Rect area = DockPlacement::area(Rect::make(0, 0, 1440, 900), Rect::make(0, 0, 1440, 875), bottom, settings,
                                          [x](const Uuid&) { return x; });
    EXPECT_TRUE(finite(area)) << area;
    EXPECT_TRUE(notNaN(DockPlacement::area(Rect::make(0, 0, x, x), Rect::make(0, 0, x, x), bottom, settings)));
    const auto housing = DisplayCameraHousing::make(Rect::make(0, 0, x, x), x, Rect::make(0, 0, x, x),
                                                    Rect::make(x, 0, x, x));
    // A housing may be refused for such input, which is accepted; one that is returned must have a
    // finite frame.
    if (housing) {
      EXPECT_TRUE(finite(housing->frame));
    }
  }
}

}  // namespace
}  // namespace vidoduro
