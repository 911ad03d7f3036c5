/*
 * Checks how much of a display a dock may use and where its bar ends up.
 * DisplayCameraHousing::make derives the housing rectangle from the screen and the two areas
 * beside it, and DockPlacement::area then takes the config, the DockAreaSettings and that housing
 * to produce the area. DockPlacement::alignment must be asked separately, and both results go into
 * DockPlacement::compute to give the bar frame. The remaining tests cover the parked window frame,
 * moving a floating dock, building settings entries and the stored text of CameraHousingMode.
 * Expected numbers mostly come from 48-point icons, whose bar is 62 thick.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "VidoDuro/Displays/DockPlacement.hpp"

namespace vidoduro {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
// In this space y grows upwards, so the two 32-point strips starting at y 950 lie along the top of
// the screen and end at 982.
const Rect screen = Rect::make(0, 0, 1512, 982);  // AppKit screen space
const Rect leftArea = Rect::make(0, 950, 660, 32);
const Rect rightArea = Rect::make(852, 950, 660, 32);

// Each call draws a new random id; a test that needs the same dock in another state copies the
// config and changes a field instead.
DockConfig dockOn(DockEdge edge, DockAlignment alignment = DockAlignment::center, std::string display = "A") {
  return DockConfig(Uuid::random(), std::move(display), edge, alignment, true, false, std::nullopt, false, 48,
                    std::nullopt, std::nullopt, std::nullopt, RunningAppMonitorScope::allDisplays, false, std::nullopt,
                    std::nullopt);
}

// Builds the settings entry by hand so that a test can set the flexible spacer flag, the rows and
// even an infinite icon size without a layout. With the defaults the dock is 48 + 2 x 7 = 62
// thick, plus the edge margin of 4.
DockAreaSettings::Dock entry(const DockConfig& c, bool flexible, double iconSize = 48,
                             std::optional<std::int64_t> rows = std::nullopt) {
  DockAreaSettings::Dock d;
  d.id = c.id;
  d.displayUUID = c.displayUUID;
  d.enabled = c.enabled;
  d.edge = c.edge;
  // The zoned side dock tested below is expected to take no room, so isFloating() has to be true
  // for a zone as well as for a float point.
  d.floatsOrZoned = c.isFloating();
  d.rows = rows;
  d.iconSize = iconSize;
  d.spacingFactor = 0.1;
  d.edgeMargin = 4;
  d.hasFlexibleSpacer = flexible;
  return d;
}

// The housing is the gap between the two areas: from 660 to 852, so 192 wide, and as high as the
// top inset. The rejected inputs change one argument each, so a failure points at a single
// condition.
TEST(CameraHousing, FoundOnlyWhenEverythingAgrees) {
  const auto housing = DisplayCameraHousing::make(screen, 32, leftArea, rightArea);
  ASSERT_TRUE(housing);
  EXPECT_EQ(housing->frame, Rect::make(660, 950, 192, 32));
  EXPECT_FALSE(DisplayCameraHousing::make(screen, 32, leftArea, Rect::make(852, 950, 659, 32)));  // ends at 1511
  // The inset has to equal the height of the areas: 31 against 32 is already a mismatch.
  EXPECT_FALSE(DisplayCameraHousing::make(screen, 31, leftArea, rightArea));
  EXPECT_FALSE(DisplayCameraHousing::make(screen, 32, std::nullopt, rightArea));
  // This area still ends at 1512 like the valid one, so only its start at 600, left of 660, can
  // cause the rejection.
  EXPECT_FALSE(DisplayCameraHousing::make(screen, 32, leftArea, Rect::make(600, 950, 912, 32)));  // overlapping
  EXPECT_FALSE(DisplayCameraHousing::make(screen, inf, leftArea, rightArea));
  EXPECT_FALSE(DisplayCameraHousing::make(screen, 982, leftArea, rightArea));
  EXPECT_FALSE(DisplayCameraHousing::make(Rect::make(0, 0, inf, 982), 32, leftArea, rightArea));
  EXPECT_FALSE(DisplayCameraHousing::make(screen, 32, Rect::make(0, 950, 660, std::nan("")), rightArea));
}

TEST(CameraHousing, ApplyingShowAndHide) {
  const DisplayCameraHousing housing{Rect::make(660, 950, 192, 32)};
  struct Case {
    Rect area;
    CameraHousingMode mode;
    DockAlignment alignment;
    Rect expected;
  };
  // With `show` the area is trimmed to be symmetric about the housing centre, 756: from 100 the
  // shorter half is 656, giving a width of 1312. An area that starts at 900 does not contain the
  // centre and stays as it is. With `hide` one side remains and the top is cut at 950. Centre
  // alignment takes the left side when both are 660 wide, and an area starting at 700 has nothing
  // left of the housing, so even start alignment gets the right side.
  const Case cases[] = {
      {Rect::make(0, 0, 1512, 950), CameraHousingMode::show, DockAlignment::start, Rect::make(0, 0, 1512, 950)},
      {Rect::make(100, 0, 1412, 950), CameraHousingMode::show, DockAlignment::start, Rect::make(100, 0, 1312, 950)},
      {Rect::make(700, 0, 812, 950), CameraHousingMode::show, DockAlignment::end, Rect::make(700, 0, 112, 950)},
      {Rect::make(900, 0, 600, 950), CameraHousingMode::show, DockAlignment::end, Rect::make(900, 0, 600, 950)},
      {Rect::make(0, 0, 1512, 982), CameraHousingMode::hide, DockAlignment::start, Rect::make(0, 0, 660, 950)},
      {Rect::make(0, 0, 1512, 950), CameraHousingMode::hide, DockAlignment::end, Rect::make(852, 0, 660, 950)},
      {Rect::make(0, 0, 1512, 950), CameraHousingMode::hide, DockAlignment::center, Rect::make(0, 0, 660, 950)},
      {Rect::make(700, 0, 812, 950), CameraHousingMode::hide, DockAlignment::start, Rect::make(852, 0, 660, 950)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.area << " " << caseName(c.mode) << " " << caseName(c.alignment));
    EXPECT_EQ(housing.applying(c.area, c.mode, c.alignment), c.expected);
  }
  // With unequal sides, centre alignment picks the wider one: 600 points on the left against 1512
  // - 792 = 720 on the right.
  const DisplayCameraHousing offCentre{Rect::make(600, 950, 192, 32)};
  EXPECT_EQ(offCentre.applying(Rect::make(0, 0, 1512, 950), CameraHousingMode::hide, DockAlignment::center),
            Rect::make(792, 0, 720, 950));
  // The area starts at 960, above the housing's lower edge at 950, so the height must stop at 0
  // instead of becoming -10.
  EXPECT_EQ(housing.applying(Rect::make(0, 960, 1512, 22), CameraHousingMode::hide, DockAlignment::start).size.height,
            0);
}

TEST(DockArea, SideDocksNarrowOnlyWithFlexibleSpacers) {
  const Rect frame = Rect::make(0, 0, 1440, 900);
  const Rect vis = Rect::make(0, 70, 1440, 805);
  // The bar area keeps the full frame down to y 0 and takes just its top from the visible rect: 70
  // + 805 = 875.
  const Rect barArea = Rect::make(0, 0, 1440, 875);
  DockConfig bottom = dockOn(DockEdge::bottom);
  DockConfig left = dockOn(DockEdge::left);
  DockConfig right = dockOn(DockEdge::right);
  DockConfig other = dockOn(DockEdge::left, DockAlignment::center, "B");

  DockAreaSettings plain{{entry(bottom, false), entry(left, false)}, CameraHousingMode::show};
  EXPECT_EQ(DockPlacement::area(frame, vis, bottom, plain), barArea);

  DockAreaSettings flexible{{entry(bottom, true), entry(left, false), entry(other, false)}, CameraHousingMode::show};
  // The left dock takes 62 + 4 for its thickness and margin and a further 4, so the area starts at
  // 70. The left dock on display B adds nothing, or the start would be 140.
  EXPECT_EQ(DockPlacement::area(frame, vis, bottom, flexible), Rect::make(70, 0, 1370, 875));
  // The side dock's content alone is enough, and its tab strip adds to its depth.
  DockAreaSettings theirs{{entry(bottom, false), entry(right, true)}, CameraHousingMode::show};
  // A right dock lowers the width and leaves the origin at 0: 70 plus the strip's 10 gives 1440 -
  // 80 = 1360.
  EXPECT_EQ(DockPlacement::area(frame, vis, bottom, theirs, [](const Uuid&) { return 10.0; }),
            Rect::make(0, 0, 1360, 875));
  // A strip depth that is negative infinity counts as 0, which leaves the plain 70.
  EXPECT_EQ(DockPlacement::area(frame, vis, bottom, theirs, [](const Uuid&) { return -inf; }),
            Rect::make(0, 0, 1370, 875));

  // Disabled, floating or zoned side docks take nothing; left docks and floating docks get the bar area.
  DockConfig disabled = left;
  disabled.enabled = false;
  DockConfig floating = left;
  floating.floating = DockFloat(0.1, 0.5);
  DockConfig zoned = left;
  zoned.zone = DockZone(Rect::make(0, 0.2, 0.1, 0.6));
  // Both entries have a flexible spacer here, so an unchanged bar area can only come from the side
  // dock's own state.
  for (const DockConfig& side : {disabled, floating, zoned}) {
    DockAreaSettings s{{entry(bottom, true), entry(side, true)}, CameraHousingMode::show};
    EXPECT_EQ(DockPlacement::area(frame, vis, bottom, s), barArea);
  }
  // Narrowing works in one direction: the bottom dock gives way to side docks, while a left dock
  // is not shortened by the bottom one.
  EXPECT_EQ(DockPlacement::area(frame, vis, left, flexible), barArea);
  DockConfig floatingBottom = bottom;
  floatingBottom.floating = DockFloat(0.5, 0.1);
  EXPECT_EQ(DockPlacement::area(frame, vis, floatingBottom, flexible), barArea);

  // Several rows: the side dock's icon size is lowered until it takes at most 40 % of the width.
  DockAreaSettings rows{{entry(bottom, true), entry(left, false, 300, 3)}, CameraHousingMode::show};
  const Rect r = DockPlacement::area(Rect::make(0, 0, 1000, 900), Rect::make(0, 0, 1000, 875), bottom, rows);
  // From 300 down: 113 needs 3 x 113 + 2 x 11 + 2 x 18 + 4 = 401 > 400; 112 needs 392 + 4 and fits.
  EXPECT_EQ(r.origin.x, 3 * 112 + 2 * 11 + 2 * 17 + 4 + 4);
  // From a huge size the same answer, found without walking down point by point.
  DockAreaSettings huge{{entry(bottom, true), entry(left, false, 1e300, 3)}, CameraHousingMode::show};
  EXPECT_EQ(DockPlacement::area(Rect::make(0, 0, 1000, 900), Rect::make(0, 0, 1000, 875), bottom, huge).origin.x, 400);
  // One row of an infinite size takes a third of the width.
  DockAreaSettings wide{{entry(bottom, true), entry(left, false, INFINITY)}, CameraHousingMode::show};
  EXPECT_EQ(DockPlacement::area(Rect::make(0, 0, 1200, 900), Rect::make(0, 0, 1200, 875), bottom, wide).origin.x, 400);
}

// With `show` the area is already symmetric about the housing, so its size stays and the alignment
// alone changes to center. With `hide`, or without a housing, the dock's own alignment stands.
TEST(DockArea, TopDockAroundTheCameraHousing) {
  const auto housing = DisplayCameraHousing::make(screen, 32, leftArea, rightArea);
  DockConfig top = dockOn(DockEdge::top, DockAlignment::start);
  DockAreaSettings hide{{entry(top, false)}, CameraHousingMode::hide};
  const Rect vis = Rect::make(0, 0, 1512, 950);
  EXPECT_EQ(DockPlacement::area(screen, vis, top, hide, nullptr, housing), Rect::make(0, 0, 660, 950));
  DockAreaSettings show{{entry(top, false)}, CameraHousingMode::show};
  EXPECT_EQ(DockPlacement::area(screen, vis, top, show, nullptr, housing), Rect::make(0, 0, 1512, 950));
  EXPECT_EQ(DockPlacement::alignment(top, CameraHousingMode::show, housing), DockAlignment::center);
  EXPECT_EQ(DockPlacement::alignment(top, CameraHousingMode::hide, housing), DockAlignment::start);
  EXPECT_EQ(DockPlacement::alignment(top, CameraHousingMode::show, std::nullopt), DockAlignment::start);
  EXPECT_EQ(DockPlacement::alignment(top, show, housing), DockAlignment::center);
  EXPECT_EQ(DockPlacement::alignment(top, hide, housing), DockAlignment::start);
  // A floating or zoned top dock keeps its own alignment.
  DockConfig floatingTop = top;
  floatingTop.floating = DockFloat(0.5, 0.9);
  EXPECT_EQ(DockPlacement::alignment(floatingTop, show, housing), DockAlignment::start);
  DockConfig zonedTop = top;
  zonedTop.zone = DockZone(Rect::make(0, 0.8, 0.5, 0.2));
  EXPECT_EQ(DockPlacement::alignment(zonedTop, show, housing), DockAlignment::start);
  // A zone also exempts the dock from `hide`: it keeps the whole width where the unzoned one gets
  // 660.
  EXPECT_EQ(DockPlacement::area(screen, vis, zonedTop, hide, nullptr, housing), Rect::make(0, 0, 1512, 950));
  DockConfig bottom = dockOn(DockEdge::bottom, DockAlignment::end);
  EXPECT_EQ(DockPlacement::alignment(bottom, CameraHousingMode::show, housing), DockAlignment::end);
}

// A parked window is a strip of 2 points plus the margin along its edge, so a margin of 3 gives 5.
// Negative and infinite margins count as 0. At the top and right the strip is measured back from
// the far side: 900 - 2 = 898 and 1440 - 3 = 1437.
TEST(PlacementFrames, ParkedWindowFrame) {
  const Rect v = Rect::make(0, 25, 1440, 875);
  EXPECT_EQ(DockPlacement::parkedWindowFrame(v, DockEdge::bottom, 3), Rect::make(0, 25, 1440, 5));
  EXPECT_EQ(DockPlacement::parkedWindowFrame(v, DockEdge::bottom, inf), Rect::make(0, 25, 1440, 2));
  EXPECT_EQ(DockPlacement::parkedWindowFrame(v, DockEdge::top, -4), Rect::make(0, 898, 1440, 2));
  EXPECT_EQ(DockPlacement::parkedWindowFrame(v, DockEdge::left, 0), Rect::make(0, 25, 2, 875));
  EXPECT_EQ(DockPlacement::parkedWindowFrame(v, DockEdge::right, 1), Rect::make(1437, 25, 3, 875));
  // The strip may take at most half the depth, so 2 + 5 = 7 becomes 1.5; with no depth at all it
  // still keeps 1 point.
  EXPECT_EQ(DockPlacement::parkedWindowFrame(Rect::make(0, 0, 100, 3), DockEdge::bottom, 5),
            Rect::make(0, 0, 100, 1.5));
  EXPECT_EQ(DockPlacement::parkedWindowFrame(Rect::make(0, 0, 100, 0), DockEdge::bottom, 5),
            Rect::make(0, 0, 100, 1));
}

TEST(PlacementFrames, MoveFloating) {
  const Rect v = Rect::make(0, 0, 1000, 800);
  DockConfig plain = dockOn(DockEdge::bottom);
  // The float point is the moved bar centre as a fraction of the frame: (500 + 100) / 1000 = 0.6
  // and (125 + 75) / 800 = 0.25. No zone is created for a dock that had none.
  DockPlacement::moveFloating(plain, Rect::make(400, 100, 200, 50), Point{100, 75}, v);
  ASSERT_TRUE(plain.floating);
  EXPECT_EQ(*plain.floating, DockFloat(0.6, 0.25));
  EXPECT_FALSE(plain.zone);

  DockConfig zoned = dockOn(DockEdge::bottom);
  zoned.zone = DockZone(Rect::make(0.6, 0.1, 0.3, 0.2));
  // Bar centre (850, 150) in the zone (600...900, 80...240) moved 500 to the right: the zone stops
  // at x = 0.7 and the bar centre lands beyond its right edge.
  DockPlacement::moveFloating(zoned, Rect::make(750, 125, 200, 50), Point{500, 0}, v);
  ASSERT_TRUE(zoned.zone);
  // The zone is 0.3 wide, so 0.7 is the furthest start that keeps it inside the frame. The float
  // point is then relative to the moved zone, where a centre at 1350 lies past the right edge at
  // 1000 and is limited to 1.
  EXPECT_NEAR(zoned.zone->rect.origin.x, 0.7, 1e-12);
  EXPECT_NEAR(zoned.zone->rect.origin.y, 0.1, 1e-12);
  ASSERT_TRUE(zoned.floating);
  EXPECT_EQ(zoned.floating->x, 1);
  EXPECT_NEAR(zoned.floating->y, (150.0 - 80) / 160, 1e-12);

  DockConfig flat = dockOn(DockEdge::bottom);
  // A frame without size gives no fraction to divide by, so the float point falls back to the
  // middle.
  DockPlacement::moveFloating(flat, Rect::make(0, 0, 10, 10), Point{1, 1}, Rect::make(0, 0, 0, 0));
  EXPECT_EQ(*flat.floating, DockFloat(0.5, 0.5));
}

}  // namespace
}  // namespace vidoduro

namespace vidoduro {
namespace {

// The id, edge and rows come from the config, the sizes from the appearance, and the spacer flag
// from the layout passed in. Only a flexible spacer sets that flag; a large one does not.
TEST(DockArea, EntriesReadTheShownList) {
  DockConfig c = dockOn(DockEdge::left);
  c.rows = 3;
  EffectiveDockAppearance appearance;
  appearance.iconSize = 40;
  appearance.spacing = 0.2;
  appearance.edgeMargin = 6;
  DockLayout shown;
  shown.items.push_back(DockItem{.id = Uuid::random(), .kind = DockItemKind::app});
  DockAreaSettings::Dock d = DockAreaSettings::Dock::of(c, appearance, shown);
  EXPECT_EQ(d.id, c.id);
  EXPECT_EQ(d.edge, DockEdge::left);
  EXPECT_EQ(d.rows, 3);
  EXPECT_EQ(d.iconSize, 40);
  EXPECT_EQ(d.spacingFactor, 0.2);
  EXPECT_EQ(d.edgeMargin, 6);
  EXPECT_FALSE(d.hasFlexibleSpacer);
  shown.items.push_back(DockItem{.id = Uuid::random(), .kind = DockItemKind::spacer, .spacerSize = SpacerSize::large});
  EXPECT_FALSE(DockAreaSettings::Dock::of(c, appearance, shown).hasFlexibleSpacer);
  shown.items.push_back(
      DockItem{.id = Uuid::random(), .kind = DockItemKind::spacer, .spacerSize = SpacerSize::flexible});
  EXPECT_TRUE(DockAreaSettings::Dock::of(c, appearance, shown).hasFlexibleSpacer);
  c.zone = DockZone(Rect::make(0, 0, 0.5, 0.5));
  EXPECT_TRUE(DockAreaSettings::Dock::of(c, appearance, shown).floatsOrZoned);
}

}  // namespace
}  // namespace vidoduro

namespace vidoduro {
namespace {

// Names match exactly: another case, a leading space or an empty text gives nullopt, and in JSON a
// DecodingError. Renaming a case would therefore make stored values unreadable.
TEST(CameraHousing, ModeIsStoredByItsRawText) {
  EXPECT_EQ(caseName(CameraHousingMode::show), "show");
  EXPECT_EQ(caseName(CameraHousingMode::hide), "hide");
  EXPECT_EQ(allCases<CameraHousingMode>()[0], CameraHousingMode::show);
  EXPECT_EQ(fromName<CameraHousingMode>("hide"), CameraHousingMode::hide);
  for (const char* other : {"Show", "HIDE", "", "shown", " show"}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(fromName<CameraHousingMode>(other), std::nullopt);
  }
  EXPECT_EQ(json::encodeToString(CameraHousingMode::hide), "\"hide\"");
  EXPECT_EQ(json::decode<CameraHousingMode>(std::string_view("\"show\"")), CameraHousingMode::show);
  EXPECT_THROW(json::decode<CameraHousingMode>(std::string_view("\"Hide\"")), DecodingError);
}

}  // namespace
}  // namespace vidoduro

namespace vidoduro {
namespace {

TEST(DockArea, TopDockPlacedAroundTheCameraHousing) {
  // The area and alignment of a top dock on a display with a housing at 660...852, then the
  // placement of ten 48-point icons (539 long) in that area: centred on the housing with `show`,
  // on the side the alignment picks with `hide`, never under the housing.
  const auto housing = DisplayCameraHousing::make(screen, 32, leftArea, rightArea);
  ASSERT_TRUE(housing);
  const Rect vis = Rect::make(0, 0, 1512, 950);
  struct Case {
    CameraHousingMode mode;
    DockAlignment alignment;
    Rect area;
    DockAlignment used;
    Rect bar;
  };
  // The bar is 10 x 48 + 9 x 5 + 14 = 539 long and its y is 950 - 4 - 62 = 884. Centred it starts
  // at 486.5, rounded to 487, or at 60.5, rounded to 61, in the left part. At the ends it keeps 12
  // points free: 852 + 660 - 12 - 539 = 961.
  const Case cases[] = {
      {CameraHousingMode::show, DockAlignment::start, Rect::make(0, 0, 1512, 950), DockAlignment::center,
       Rect::make(487, 884, 539, 62)},
      {CameraHousingMode::show, DockAlignment::end, Rect::make(0, 0, 1512, 950), DockAlignment::center,
       Rect::make(487, 884, 539, 62)},
      {CameraHousingMode::hide, DockAlignment::start, Rect::make(0, 0, 660, 950), DockAlignment::start,
       Rect::make(12, 884, 539, 62)},
      {CameraHousingMode::hide, DockAlignment::center, Rect::make(0, 0, 660, 950), DockAlignment::center,
       Rect::make(61, 884, 539, 62)},
      {CameraHousingMode::hide, DockAlignment::end, Rect::make(852, 0, 660, 950), DockAlignment::end,
       Rect::make(961, 884, 539, 62)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << caseName(c.mode) << " " << caseName(c.alignment));
    const DockConfig top = dockOn(DockEdge::top, c.alignment);
    const DockAreaSettings settings{{entry(top, false)}, c.mode};
    const Rect area = DockPlacement::area(screen, vis, top, settings, nullptr, housing);
    EXPECT_EQ(area, c.area);
    const DockAlignment used = DockPlacement::alignment(top, settings, housing);
    EXPECT_EQ(used, c.used);
    const DockPlacement p = DockPlacement::compute(area, DockEdge::top, used, std::vector<TileSlot>(10, TileSlot::icon),
                                                   {}, DockMetrics(48, 4, 0.1, 0.25, 1, std::nullopt, false),
                                                   std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(p.barFrame, c.bar);
    if (c.mode == CameraHousingMode::hide) {
      // The bar ends at 946, below the housing at 950, so the plain frames could never meet.
      // Growing the housing by 100 up and down makes this a test of the horizontal ranges alone.
      // With `show` the bar does span that range, so the check is limited to `hide`.
      EXPECT_FALSE(p.barFrame.intersects(housing->frame.insetBy(0, -100)));
    }
  }
}

}  // namespace
}  // namespace vidoduro
